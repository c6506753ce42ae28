#include "flasher/cli/FlashSession.h"

#include "common/PlainText.h"
#include "common/ProgramSettings.h"
#include "common/Terminal.h"
#include "flasher/core/BurnixLanguage.h"
#include "flasher/core/BurnixSettings.h"
#include "flasher/core/Flasher.h"

#include <QDir>
#include <QEventLoop>
#include <QRegularExpression>

namespace {

// The serial component's messages hold their Chinese and English halves on two
// lines (split by CR): one line here.
QString oneLine(const QString &message)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(message).replace(breaks, QStringLiteral(" / ")).trimmed();
}

} // namespace

FlashSession::FlashSession(const FlashOptions &options, bool admin) : m_terminal(Terminal::isTerminal(stdout))
{
    const QString folder = QDir(options.dir).absolutePath();
    const QString iniPath = ProgramSettings::settingsPathFor(QDir(folder).filePath(QStringLiteral("Burnix")));
    const ProgramSettings::CodePageSetting codePage = ProgramSettings::useCodePageOf(iniPath);
    BurnixSettings settings = BurnixSettings::read(iniPath, folder);
    settings.Admin = settings.Admin || admin;
    // A journal named on the command line is where the user stands, not in Burnix's folder.
    if (options.journal)
        settings.Journal =
            options.journal->isEmpty() ? QString() : QDir::current().absoluteFilePath(*options.journal);
    m_flasher = std::make_unique<Flasher>(settings);
    const BurnixLanguageResult language =
        BurnixLanguage::LanguageSearch(folder, settings.Language, m_flasher->texts());
    if (language.status == BurnixLanguageResult::Status::FileMissing)
        err << m_flasher->texts()[BurnixText::ResFileMiss] << Qt::endl;
    else if (language.versionMismatch)
        err << m_flasher->texts()[BurnixText::ResFileInva] << Qt::endl;
    if (!codePage.unknown.isEmpty())
        err << m_flasher->texts().format(
                   BurnixText::CodePageTxt,
                   QStringList{PlainText::escaped(codePage.unknown), QString::fromLatin1(codePage.inForce)})
            << Qt::endl;
}

FlashSession::~FlashSession() = default;

void FlashSession::echoMessages()
{
    QObject::connect(m_flasher.get(), &Flasher::message, [this](const QString &text, bool) {
        // The last block's percentage comes with the download's final message:
        // it goes on the line before the message, not on a new line after it.
        followDownload();
        endProgressLine();
        // A message may name a firmware as it was asked for: anything can be in it.
        out << PlainText::escaped(text) << Qt::endl;
    });
}

void FlashSession::showProgress()
{
    if (!m_terminal)
        return;
    m_progressLine.emplace(out, Terminal::takesControlSequences(stdout));
    QObject::connect(m_flasher.get(), &Flasher::changed, [this] { followDownload(); });
    // Each report of the device brings the line back, the first one after the
    // check's message included.
    QObject::connect(m_flasher.get(), &Flasher::programProgress, [this](int percent) {
        m_programPercent = percent;
        drawProgress();
    });
}

// Redraws on a change of the download percentage only: the flasher reports many
// other changes, among them some after a sensor's final message.
void FlashSession::followDownload()
{
    const Flasher &f = *m_flasher;
    // Outside a run the bar still holds the last sensor's percentage.
    if (!m_progressLine || !f.Busy() || !f.downloadBarVisible() || f.downloadPercent() == m_downloadPercent)
        return;
    m_downloadPercent = f.downloadPercent();
    drawProgress();
}

void FlashSession::startProgress()
{
    m_downloadPercent = 0;
    // A new sensor has made no progress until the device says so, whatever
    // the bars held before.
    m_programPercent = 0;
    m_progressRunning = true;
    drawProgress();
}

void FlashSession::stopProgress()
{
    endProgressLine();
    m_progressRunning = false;
}

void FlashSession::drawProgress()
{
    if (!m_progressLine || !m_progressRunning)
        return;
    const BurnixTexts &t = m_flasher->texts();
    m_progressLine->show(QStringLiteral("%1 %2%  %3 %4%")
                             .arg(t[BurnixText::TranFirmware])
                             .arg(m_downloadPercent, 3)
                             .arg(t[BurnixText::Flashtxt])
                             .arg(m_programPercent, 3));
}

void FlashSession::endProgressLine()
{
    if (m_progressLine)
        m_progressLine->end();
}

bool FlashSession::load(const QString &target, QString *error)
{
    if (target.isEmpty()) {
        // The name field starts out empty, so the core sees no change in an
        // empty name and would say nothing at all.
        m_flasher->ShowMsg(m_flasher->texts()[BurnixText::NoFoundFirmware] + QStringLiteral("(empty name)"),
                           true);
        return false;
    }
    try {
        m_flasher->setFirmwareFile(target);
    } catch (const std::exception &e) { // the conversion and file errors carry their message as UTF-8
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return m_flasher->FirmwareFileIntact();
}

bool FlashSession::run(const std::function<void()> &start, Flasher::Operation until)
{
    bool ended = false;
    bool ok = false;
    QEventLoop loop;
    const auto connection = QObject::connect(m_flasher.get(), &Flasher::operationEnded, &loop,
                                             [&](Flasher::Operation op, bool success) {
                                                 // The chain goes on by itself after a good download or
                                                 // check.
                                                 if (op != until && success)
                                                     return;
                                                 ended = true;
                                                 ok = success && op == until;
                                                 loop.quit();
                                             });
    start();
    if (!ended)
        loop.exec();
    QObject::disconnect(connection);
    return ok;
}

bool FlashSession::search(const QStringList &ports)
{
    QObject::connect(m_flasher.get(), &Flasher::portUnusable,
                     [this](const QString &port, const QString &message, const QString &reason) {
                         err << PlainText::escaped(port) << ": " << PlainText::escaped(oneLine(message));
                         if (!reason.isEmpty())
                             err << ": " << reason;
                         err << Qt::endl;
                     });
    QStringList found = ports;
    if (found.isEmpty())
        m_flasher->GetComPortNames(found);
    // The search tries exactly the ports listed here, so it always comes to an end.
    m_flasher->setPortLister([found] { return found; });
    if (found.isEmpty()) {
        // The window says nothing here; a script wants a reason.
        err << m_flasher->texts()[BurnixText::NoFound] + m_flasher->texts()[BurnixText::Equipment]
            << Qt::endl;
        return false;
    }
    return run([this] { m_flasher->RBB_ConnComClick(); }, Flasher::Operation::Search);
}
