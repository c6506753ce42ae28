#include "FlashTool.h"

#include "BurnixLanguage.h"
#include "BurnixSettings.h"
#include "DataMath.h"
#include "Flasher.h"
#include "Programmer.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace FlashTool {

namespace {

bool isTerminal(FILE *stream)
{
#ifdef Q_OS_UNIX
    return isatty(fileno(stream));
#else
    Q_UNUSED(stream);
    return false;
#endif
}

// Burnix as a command-line session: the settings, language and core of the
// folder given with --dir, with every status message printed as it is shown.
class Session
{
public:
    explicit Session(const FlashOptions &options, bool admin = false)
    {
        const QString folder = QDir(options.dir).absolutePath();
        const QString iniPath = QDir(folder).filePath(QStringLiteral("Burnix.ini"));
        BurnixSettings::useCodePageOf(iniPath);
        BurnixSettings settings = BurnixSettings::read(iniPath, folder);
        settings.Admin = settings.Admin || admin;
        flasher = std::make_unique<Flasher>(settings);
        const BurnixLanguageResult language =
            BurnixLanguage::LanguageSearch(folder, settings.Language, flasher->texts());
        if (language.status == BurnixLanguageResult::Status::FileMissing)
            err << flasher->texts()[BurnixText::ResFileMiss] << Qt::endl;
        else if (language.versionMismatch)
            err << flasher->texts()[BurnixText::ResFileInva] << Qt::endl;
    }

    // Prints each status message on its own line as it is shown.
    void echoMessages()
    {
        QObject::connect(flasher.get(), &Flasher::message, [this](const QString &text, bool) {
            endProgressLine();
            out << text << Qt::endl;
        });
    }

    // On a terminal, keeps one line with the two percentages up to date.
    void showProgress()
    {
        if (!isTerminal(stdout))
            return;
        QObject::connect(flasher.get(), &Flasher::changed, [this] {
            const Flasher &f = *flasher;
            if (!f.downloadBarVisible() && !f.programBarVisible())
                return;
            const QString line = QStringLiteral("\r%1 %2%  %3 %4%")
                                     .arg(f.texts()[BurnixText::TranFirmware])
                                     .arg(f.downloadPercent(), 3)
                                     .arg(f.texts()[BurnixText::Flashtxt])
                                     .arg(f.programBarVisible() ? f.programPercent() : 0, 3);
            if (line != m_progressLine) {
                m_progressLine = line;
                out << line << Qt::flush;
            }
        });
    }

    void endProgressLine()
    {
        if (!m_progressLine.isEmpty()) {
            out << Qt::endl;
            m_progressLine.clear();
        }
    }

    // Loads the firmware as the window does; errors the window would show in its
    // error box become the message here.
    bool load(const QString &target, QString *error)
    {
        try {
            flasher->setFirmwareFile(target);
        } catch (const std::exception &e) { // the conversion and file errors carry their message as UTF-8
            *error = QString::fromUtf8(e.what());
            return false;
        }
        return flasher->FirmwareFileIntact();
    }

    // Runs one operation of the programmer to its end.
    bool run(const std::function<void()> &start, Programmer::Operation until)
    {
        bool ended = false;
        bool ok = false;
        QEventLoop loop;
        const auto connection = QObject::connect(programmer.get(), &Programmer::operationEnded, &loop,
                                                 [&](Programmer::Operation op, bool success) {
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

    bool search(const QStringList &ports)
    {
        programmer = std::make_unique<Programmer>(*flasher);
        QStringList found = ports;
        if (found.isEmpty())
            programmer->GetComPortNames(found);
        // The search tries exactly the ports listed here, so it always comes to an end.
        programmer->setPortLister([found] { return found; });
        if (found.isEmpty()) {
            // The window says nothing here; a script wants a reason.
            err << flasher->texts()[BurnixText::NoFound] + flasher->texts()[BurnixText::Equipment]
                << Qt::endl;
            return false;
        }
        return run([this] { programmer->RBB_ConnComClick(); }, Programmer::Operation::Search);
    }

    QTextStream out{stdout};
    QTextStream err{stderr};
    std::unique_ptr<Flasher> flasher;
    std::unique_ptr<Programmer> programmer;

private:
    QString m_progressLine;
};

} // namespace

int inspect(const FlashOptions &options)
{
    Session s(options, /*admin=*/true);
    QString error;
    const bool ok = s.load(options.target, &error);
    const Flasher &f = *s.flasher;
    const QString message = error.isEmpty() ? f.lastMessage() : error;
    if (!options.json) {
        (ok ? s.out : s.err) << message << Qt::endl;
        return ok ? 0 : 1;
    }
    QJsonObject o;
    o.insert(QStringLiteral("ok"), ok);
    o.insert(QStringLiteral("message"), message);
    if (!f.resolvedPath().isEmpty())
        o.insert(QStringLiteral("path"), f.resolvedPath());
    o.insert(QStringLiteral("lines"), f.lastLoad().lines);
    o.insert(QStringLiteral("blocks"), f.firmware().builtBlocks());
    o.insert(QStringLiteral("check_code"), QString::fromLatin1(f.firmware().LibCheckCode()));
    o.insert(QStringLiteral("initial_code"), QString::fromLatin1(s.flasher->identifier().OldIdHex));
    o.insert(QStringLiteral("new_id"), QString::fromLatin1(s.flasher->identifier().NewIdHex));
    QJsonArray crc;
    for (int i = 0; i < FirmwareLayout::kBlockCount; ++i)
        crc.append(QString::fromLatin1(f.firmware().block(i).CrcHex));
    o.insert(QStringLiteral("block_crc"), crc);
    s.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    return ok ? 0 : 1;
}

int ports(const FlashOptions &options)
{
    Session s(options);
    Programmer programmer(*s.flasher);
    QStringList list;
    programmer.GetComPortNames(list);
    for (const QString &port : list)
        s.out << port << Qt::endl;
    return 0;
}

int connect(const FlashOptions &options)
{
    Session s(options);
    s.echoMessages();
    return s.search(options.ports) ? 0 : 1;
}

int flash(const FlashOptions &options)
{
    Session s(options);
    s.echoMessages();
    s.showProgress();
    QString error;
    if (!s.load(options.target, &error)) {
        if (!error.isEmpty())
            s.err << error << Qt::endl;
        return 1;
    }
    if (!s.search(options.ports))
        return 1;

    Flasher &f = *s.flasher;
    f.setUidHex(!options.decimal);
    if (!options.id.isEmpty())
        f.setUidText(options.id);
    QTextStream in(stdin);
    for (int sensor = 1; sensor <= options.count; ++sensor) {
        if (sensor > 1 && isTerminal(stdin) && isTerminal(stdout)) {
            s.out << QStringLiteral("[%1/%2] Enter: next sensor").arg(sensor).arg(options.count) << Qt::flush;
            in.readLine();
        }
        const bool ok = s.run([&] { s.programmer->startDownload(true); }, Programmer::Operation::Program);
        s.endProgressLine();
        if (!ok)
            return 1;
    }
    return 0;
}

} // namespace FlashTool
