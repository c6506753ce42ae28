#pragma once

#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/SheetWriter.h"
#include "viewer/core/UserStore.h"
#include "viewer/ui/FirmwareMenu.h"
#include "viewer/ui/TMDIForm.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What Carvio's window tests share: a temporary folder that stands for Carvio's
// own, the error boxes caught, Burnix's starts recorded instead of run, the
// frame's kept placement cleared, and the frame made on that folder. A test
// class derives from it and calls setUpWindowTest() from its init() and
// tearDownWindowTest() from its cleanup().
class CarvioWindowTest : public QObject
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString folder;
    };

    // What Burnix is started with for a firmware name and its row's vehicle.
    static QStringList handOff(const char *firmware, const char *vehicle)
    {
        return {QString::fromUtf8(firmware), QStringLiteral("--vehicle=") + QString::fromUtf8(vehicle)};
    }

    // Whether the firmware pop-up of `window` (a sheet or the search window)
    // is marked as Burnix's folder was at the last check, and no hand-over
    // waits for one.
    static bool firmwareChecked(const QObject *window)
    {
        const auto *menu = window->findChild<FirmwareMenu *>();
        return menu && menu->checked();
    }

    // A sheet as the catalogue holds it: plain titles, hex-coded cells.
    static QByteArray sheetFile(const QStringList &titles, const QList<QStringList> &rows)
    {
        QByteArray text = SheetFile::headerLine(titles);
        for (const QStringList &row : rows)
            text += SheetFile::dataLine(row);
        return text;
    }

protected:
    void setUpWindowTest()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_spy = std::make_unique<TestSupport::ErrorBoxSpy>();
        m_starts.clear();
        FlasherHandOff::setStarter(
            [this](const QString &program, const QStringList &arguments, const QString &folder) {
                m_starts.push_back({program, arguments, folder});
                return true;
            });
        UserStore::open().clear();
    }

    void tearDownWindowTest()
    {
        m_form.reset();
        FlasherHandOff::setStarter(nullptr);
        // The real box comes back before anything is checked, so that a failure
        // leaves no spy behind to be undone under the next test's.
        const QStringList boxes = m_spy->messages;
        m_spy.reset();
        m_dir.reset();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
    }

    QString settingsPath() const { return m_dir->filePath(QStringLiteral("Carvio.ini")); }
    // Writes a file of the folder, making the folders on its way.
    void write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(TestSupport::writeFile(path, bytes));
    }
    void write(const char *name, const QByteArray &bytes) { write(QString::fromUtf8(name), bytes); }
    // A file of the folder that may be run: a script standing in for Burnix.
    void writeProgram(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(TestSupport::writeProgram(m_dir->filePath(name), bytes));
    }
    // Burnix's file name in the folder (a program's on this system), and the
    // settings line that names it.
    static QString burnixFile()
    {
        return QStringLiteral("Burnix") + QLatin1String(TestSupport::kProgramSuffix);
    }
    static QByteArray burnixExeLine() { return "BurnixExe=" + burnixFile().toUtf8() + "\r\n"; }
    void writeSettings(const QByteArray &bytes) { write(QStringLiteral("Carvio.ini"), bytes); }

    // The frame on the folder, shown and exposed unless `show` is false.
    void makeForm(bool show = true)
    {
        m_form = std::make_unique<TMDIForm>(m_dir->path(), settingsPath());
        if (show) {
            m_form->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        }
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestSupport::ErrorBoxSpy> m_spy;
    std::unique_ptr<TMDIForm> m_form;
    QList<Start> m_starts;
};
