#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/types.h>
#endif

// The terminate signals against a small program that takes them as Burnix and
// Carvio do: whatever its main thread is doing, the program ends.
class QuitOnSignalTest : public QObject
{
    Q_OBJECT

private slots:
    void theProgramEnds_data();
    void theProgramEnds();
};

namespace {
// A busy machine may be slow to start the program and to let it end; the waits
// end as soon as it has.
constexpr int kWait = 60000;

#ifdef Q_OS_LINUX
// Whether `signal` sent to the process `pid` still waits to be taken.
bool pending(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}
#endif
} // namespace

void QuitOnSignalTest::theProgramEnds_data()
{
    QTest::addColumn<QString>("mode");  // as the program takes it
    QTest::addColumn<QString>("grace"); // seconds
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("times");     // how often the signal is sent
    QTest::addColumn<bool>("bySignal"); // ends by the signal's own action, not by exiting

    QTest::newRow("waiting, terminate: closes and exits")
        << QStringLiteral("loop") << QStringLiteral("1") << int(SIGTERM) << 1 << false;
    // The grace period runs out and the signal ends the program.
    QTest::newRow("held, terminate") << QStringLiteral("busy") << QStringLiteral("1") << int(SIGTERM) << 1
                                     << true;
    QTest::newRow("held, interrupt") << QStringLiteral("busy") << QStringLiteral("1") << int(SIGINT) << 1
                                     << true;
    QTest::newRow("held, hang-up") << QStringLiteral("busy") << QStringLiteral("1") << int(SIGHUP) << 1
                                   << true;
#ifdef Q_OS_LINUX
    // A second signal does not wait for the grace period (an hour here).
    QTest::newRow("held, terminate twice")
        << QStringLiteral("busy") << QStringLiteral("3600") << int(SIGTERM) << 2 << true;
#endif
}

void QuitOnSignalTest::theProgramEnds()
{
#ifndef Q_OS_UNIX
    QSKIP("signals to another process are a POSIX system's");
#else
    QFETCH(QString, mode);
    QFETCH(QString, grace);
    QFETCH(int, signal);
    QFETCH(int, times);
    QFETCH(bool, bySignal);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TPMS_QUIT_CHILD), {mode, grace});
    QVERIFY2(child.waitForStarted(kWait), qPrintable(child.errorString()));
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("ready\n"), kWait);
    for (int i = 0; i < times; ++i) {
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
#ifdef Q_OS_LINUX
        // The next signal must come after this one was taken, or the two
        // count as one.
        QTRY_VERIFY_WITH_TIMEOUT(!pending(child.processId(), signal), kWait);
#endif
    }

    QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, kWait);
    if (bySignal) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signal);
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
#endif
}

QTEST_GUILESS_MAIN(QuitOnSignalTest)
#include "QuitOnSignalTest.moc"
