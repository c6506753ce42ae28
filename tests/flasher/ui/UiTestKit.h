#pragma once

#include "tests/support/widgets/WindowTests.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TMainForm;

// What the window tests share: a private runtime folder (so the single-instance
// socket never meets a running Burnix), a throw-away program folder laid out like
// the shipped one, valid firmware files, and the error box caught instead of shown.
namespace UiTestKit {

// Sets XDG_RUNTIME_DIR to a private folder and the offscreen platform when none is
// chosen; call before the application object exists.
void prepareEnvironment();

// A program folder: Burnix.ini, Carvio.ini, language files and Firmware/ beside
// a (never started) executable.
class ProgramFolder
{
public:
    ProgramFolder();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    QString settingsPath() const { return filePath(QStringLiteral("Burnix.ini")); }
    QString firmwarePath(const QString &name) const { return filePath(QStringLiteral("Firmware/") + name); }

    // Writes `text` as UTF-8 to a file of the folder.
    void write(const QString &name, const QByteArray &text) const;
    // Burnix.ini holding `lines` under [System].
    void writeSettings(const QStringList &lines) const;
    // A valid firmware of 352 data lines and an end line in Firmware/, with the
    // sensor's initial code; returns its full path.
    QString writeFirmware(const QString &name, quint32 initialCode, quint32 seed = 1) const;

    std::unique_ptr<TMainForm> makeForm() const;

private:
    QTemporaryDir m_dir;
};

using ErrorBoxSpy = TestSupport::ErrorBoxSpy;

// Base of the window tests that work per test function in a fresh program
// folder: the error box is caught and the folder made before each function,
// both dropped with the window after it. A test class with an init() or
// cleanup() of its own calls the one here.
class FormTest : public QObject
{
    Q_OBJECT
public:
    FormTest();
    ~FormTest() override;

protected slots:
    void init();
    void cleanup();

protected:
    // cleanup() that also fails the test function when an error box showed.
    void cleanupExpectingNoErrorBox();

    QLabel *label(const char *name) const;
    QLineEdit *edit(const char *name) const;
    QPushButton *button(const char *name) const;

    std::unique_ptr<ErrorBoxSpy> m_spy;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<TMainForm> m_form;
};

// The caption a control shows: label, button, check box, group box or edit.
QString caption(const QWidget *w);
// Whether a label's text is drawn in red.
bool isRed(QLabel *label);

template <typename T> T *child(const QWidget *form, const char *name)
{
    T *w = form->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace UiTestKit

// QTEST_MAIN with the environment above.
#define TPMS_UI_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        UiTestKit::prepareEnvironment();                                                                     \
        QApplication app(argc, argv);                                                                        \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
