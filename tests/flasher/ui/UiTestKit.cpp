/*
 * Builds a throw-away program folder on disk, opens the window on it and finds the window's
 * controls by object name. init() makes the error box spy and the folder; a test then writes its
 * files and stores makeForm() in m_form before it calls label(), edit() or button(). Cleanup takes
 * these down in reverse.
 */
#include "UiTestKit.h"

#include "flasher/core/Firmware.h"
#include "flasher/ui/TMainForm.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "widgets/ErrorBox.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace UiTestKit {

void prepareEnvironment()
{
    TestSupport::prepareWindowEnvironment();
}

ProgramFolder::ProgramFolder()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Firmware"));
}

void ProgramFolder::write(const QString &name, const QByteArray &text) const
{
    QFile file(filePath(name));
    // A short write counts as a failure too, and qFatal ends the whole run, so no test goes on
    // with a partial file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

void ProgramFolder::writeSettings(const QStringList &lines) const
{
    write(QStringLiteral("Burnix.ini"),
          ("[System]\r\n" + lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
}

QString ProgramFolder::writeFirmware(const QString &name, quint32 initialCode, quint32 seed) const
{
    write(QStringLiteral("Firmware/") + name,
          FirmwareWriter::tpheText(TestSupport::randomImage(seed, initialCode)));
    return QDir::toNativeSeparators(firmwarePath(name));
}

std::unique_ptr<TMainForm> ProgramFolder::makeForm() const
{
    return std::make_unique<TMainForm>(path(), settingsPath());
}

// Out of line: the window's type is complete only here.
FormTest::FormTest() = default;
FormTest::~FormTest() = default;

void FormTest::init()
{
    m_spy = std::make_unique<ErrorBoxSpy>();
    m_folder = std::make_unique<ProgramFolder>();
}

void FormTest::cleanup()
{
    // The window goes before the folder whose paths it was given, and the spy outlives both.
    m_form.reset();
    m_folder.reset();
    m_spy.reset();
}

void FormTest::cleanupExpectingNoErrorBox()
{
    // Closing the window first lets messages from its destruction count. They are copied because
    // cleanup() drops the spy, and checked last because a failing QVERIFY2 returns at once.
    m_form.reset();
    const QStringList shown = m_spy ? m_spy->messages : QStringList();
    cleanup();
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
}

QLabel *FormTest::label(const char *name) const
{
    return child<QLabel>(m_form.get(), name);
}

QLineEdit *FormTest::edit(const char *name) const
{
    return child<QLineEdit>(m_form.get(), name);
}

QPushButton *FormTest::button(const char *name) const
{
    return child<QPushButton>(m_form.get(), name);
}

QString caption(const QWidget *w)
{
    return TestSupport::caption(w);
}

bool isRed(QLabel *label)
{
    // A label not yet shown may lack its style's palette until it is polished.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole()) == QColor(Qt::red);
}

} // namespace UiTestKit
