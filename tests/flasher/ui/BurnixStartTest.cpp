// Burnix itself, the built executable, started as Carvio or a shop starts it:
// what its command line can do, and the signals that end it.

#include "flasher/ui/SingleInstance.h"
#include "tests/support/TestFiles.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "tests/support/widgets/WindowTests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The engine of a loaded machine takes its time; the waits end as soon as the
// awaited thing happens.
constexpr int kWait = 60000;

const QString kKey = QStringLiteral("Burnix");
// The copy's file name: a program's on this system.
const QString kProgram = QStringLiteral("Burnix") + QLatin1String(TestSupport::kProgramSuffix);

} // namespace

class BurnixStartTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void argumentsAreNoToolkitOptions_data();
    void argumentsAreNoToolkitOptions();
    void aSignalEndsIt_data();
    void aSignalEndsIt();
    void startsAtTheSameMoment();
    void startWhileTheFirstIsBusy();

private:
    // Starts the copy of Burnix in the test's folder.
    void start(const QStringList &arguments);
    // Burnix answers on its channel: it runs and has an event loop going.
    bool answers();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_burnix;
};

void BurnixStartTest::init()
{
    // A folder of its own, so that what Burnix writes on closing stays there.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(QStringLiteral(TPMS_BURNIX_PATH), m_dir->filePath(kProgram)));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Firmware")));
    m_burnix = std::make_unique<QProcess>();
    m_burnix->setProcessChannelMode(QProcess::ForwardedChannels);
}

void BurnixStartTest::cleanup()
{
    if (m_burnix->state() != QProcess::NotRunning) {
        m_burnix->kill();
        m_burnix->waitForFinished(kWait);
    }
    m_burnix.reset();
    m_dir.reset();
}

void BurnixStartTest::start(const QStringList &arguments)
{
    m_burnix->start(m_dir->filePath(kProgram), arguments);
    QVERIFY(m_burnix->waitForStarted(kWait));
}

bool BurnixStartTest::answers()
{
    return SingleInstance::forward(kKey, std::nullopt, 2000);
}

void BurnixStartTest::argumentsAreNoToolkitOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("vehicle"); // what arrives with the name

    // Each would have been an option of the toolkit: one that loads a plugin
    // from a folder of the cell's choosing, one that serves the window on the
    // network, one that hides it, one that aborts the start, one that mirrors
    // the window, one that waits for a debugger.
    QTest::newRow("plugin path") << QStringList{"-platformpluginpath", "Inject", "-platform", "evil"}
                                 << QString();
    QTest::newRow("platform vnc") << QStringList{"-platform", "vnc"} << QString();
    QTest::newRow("platform offscreen") << QStringList{"-platform", "offscreen", "TPS433B2"} << QString();
    QTest::newRow("platform nosuch") << QStringList{"-platform", "nosuch"} << QString();
    QTest::newRow("reverse") << QStringList{"-reverse"} << QString();
    QTest::newRow("debugger") << QStringList{"-qmljsdebugger=port:5555,block"} << QString();
    // What Carvio hands over: a cell as one argument, the row's vehicle marked after it.
    QTest::newRow("one argument") << QStringList{"-platform nosuch"} << QString();
    QTest::newRow("with vehicle") << QStringList{"-x", "--vehicle=Europe / Audi / A3"}
                                  << QStringLiteral("Europe / Audi / A3");
    QTest::newRow("vehicle with line ends and quotes")
        << QStringList{"TPS433B2", QStringLiteral("--vehicle=中国\n比亚迪, \"唐\"")}
        << QStringLiteral("中国 比亚迪, \"唐\"");
    QTest::newRow("marker first is the name")
        << QStringList{"--vehicle=A", "--vehicle=B"} << QStringLiteral("B");
    QTest::newRow("unmarked second") << QStringList{"TPS433B2", "Europe"} << QString();
}

// Whatever comes first on Burnix's command line is its firmware name: the
// second start hands it to the running window (here the test holds the
// channel) and ends with status 0.
void BurnixStartTest::argumentsAreNoToolkitOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, vehicle);
    SingleInstance running(kKey);
    QCOMPARE(running.start(std::nullopt), SingleInstance::Start::Running);
    std::optional<QString> received;
    QString receivedVehicle;
    int requests = 0;
    connect(&running, &SingleInstance::activationRequested, this,
            [&](const std::optional<QString> &argument, const QString &car) {
                received = argument;
                receivedVehicle = car;
                ++requests;
            });

    start(arguments);
    QTRY_COMPARE_WITH_TIMEOUT(requests, 1, kWait);
    QCOMPARE(received, std::optional<QString>(arguments.constFirst()));
    QCOMPARE(receivedVehicle, vehicle);
    QTRY_COMPARE_WITH_TIMEOUT(m_burnix->state(), QProcess::NotRunning, kWait);
    QCOMPARE(m_burnix->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_burnix->exitCode(), 0);
}

void BurnixStartTest::aSignalEndsIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("handOver"); // a firmware handed over once Burnix runs; "": none
    QTest::addColumn<int>("signal");

    // A name that reads like a toolkit option: the window opens on it.
    QTest::newRow("window, terminate")
        << QStringList{"-platform", "nosuch"} << QByteArray() << QString() << int(SIGTERM);
    QTest::newRow("window, interrupt") << QStringList{"-reverse"} << QByteArray() << QString() << int(SIGINT);
    // The language file is missing: its error box comes up before the
    // window's event loop runs, and holds the start there.
    QTest::newRow("box at start-up") << QStringList{} << QByteArray("[System]\r\nLanguage=Missing\r\n")
                                     << QString() << int(SIGTERM);
    // A firmware with a hex error: its load ends in the error box.
    QTest::newRow("box in the window")
        << QStringList{} << QByteArray() << QStringLiteral("HEXERR") << int(SIGTERM);
}

// Burnix ends on the signal, as after a click on the close button, whatever
// holds it: no modal box keeps it.
void BurnixStartTest::aSignalEndsIt()
{
#ifndef Q_OS_UNIX
    QSKIP("signals to another process are a POSIX system's");
#else
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(QString, handOver);
    QFETCH(int, signal);
    if (!settings.isEmpty())
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("Burnix.ini")), settings));
    QByteArray bad = TestSupport::joinLines(TestSupport::tpheLines(TestSupport::randomImage(3, 0x0A0B0C0D)));
    bad.replace(43 + 2 + 1, 2, "1G"); // the count of line 2 is not hex
    QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("Firmware/HEXERR.tphe")), bad));

    start(arguments);
    // Burnix listens before its window exists: an answer means its start-up
    // box, or its window, is up and taking events.
    QVERIFY(QTest::qWaitFor([this] { return m_burnix->state() != QProcess::Running || answers(); }, kWait));
    QCOMPARE(m_burnix->state(), QProcess::Running);
    if (!handOver.isEmpty()) {
        // The window takes the request after it answered it; the next request
        // is answered by the box the first one brought up.
        QVERIFY(SingleInstance::forward(kKey, handOver, kWait));
        QVERIFY(answers());
    }
    QCOMPARE(::kill(pid_t(m_burnix->processId()), signal), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_burnix->state(), QProcess::NotRunning, kWait);
    QCOMPARE(m_burnix->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_burnix->exitCode(), 0);
#endif
}

// Burnix started several times at the same moment, as a double-click in a
// busy shop can: one window runs, every other start hands over to it and ends.
void BurnixStartTest::startsAtTheSameMoment()
{
    constexpr int kStarts = 3;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        starts.back()->start(m_dir->filePath(kProgram), QStringList{QStringLiteral("TPS%1").arg(i)});
    }
    const auto ended = [&starts] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto &p) { return p->state() == QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(ended(), kStarts - 1, kWait);
    QVERIFY(answers());
    QCOMPARE(ended(), kStarts - 1);
    for (const auto &p : starts) {
        if (p->state() == QProcess::NotRunning) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        } else {
            p->kill();
            p->waitForFinished(kWait);
        }
    }
}

// A second start while the running Burnix handles no event for longer than a
// start once waited (here it is stopped): the second waits for it, hands
// over when it runs again, and ends; no second window opens meanwhile.
void BurnixStartTest::startWhileTheFirstIsBusy()
{
#ifndef Q_OS_UNIX
    QSKIP("stopping another process is a POSIX system's");
#else
    start({});
    QVERIFY(QTest::qWaitFor([this] { return m_burnix->state() != QProcess::Running || answers(); }, kWait));
    QCOMPARE(m_burnix->state(), QProcess::Running);
    const pid_t first = pid_t(m_burnix->processId());
    QCOMPARE(::kill(first, SIGSTOP), 0);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(m_dir->filePath(kProgram), QStringList{QStringLiteral("TPS433B2")});
    QVERIFY(second.waitForStarted(kWait));
    // Busy: the first handles nothing for a while.
    QTest::qWait(4000);
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(::kill(first, SIGCONT), 0);

    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kWait);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(m_burnix->state(), QProcess::Running);
    QVERIFY(answers());
#endif
}

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QCoreApplication app(argc, argv);
    BurnixStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BurnixStartTest.moc"
