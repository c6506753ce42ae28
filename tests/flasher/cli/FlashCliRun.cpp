#include "FlashCliRun.h"

#include "flasher/core/Firmware.h"
#include "tests/support/flasher/FirmwareFiles.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace FlashCliTest {

const QString kNotFound = QStringLiteral("未发现TPMS刷机设备 ");
const QString kDeviceHex = QStringLiteral("313233343536373839414243");

namespace {

QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

// Starts the tool and waits for its end, killing it when the guard runs out.
void runToEnd(QProcess &process, const QStringList &args, ToolRun &run)
{
    process.setProcessEnvironment(toolEnvironment());
    process.start(QStringLiteral(TPMS_FLASH_PATH), args);
    if (!process.waitForStarted(kGuardMs))
        return;
    process.closeWriteChannel();
    run.finished = process.waitForFinished(kGuardMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(kGuardMs);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.err = QString::fromUtf8(process.readAllStandardError());
}

} // namespace

ToolRun runFlash(const QStringList &args, const QString &workDir)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    ToolRun run;
    runToEnd(process, args, run);
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

ToolRun runFlashOnTerminal(const QStringList &args)
{
    ToolRun run;
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return run;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    termios raw{};
    tcgetattr(terminal, &raw);
    cfmakeraw(&raw); // no CR put before each LF
    tcsetattr(terminal, TCSANOW, &raw);

    // Read while the tool runs, so a full terminal never holds it up; the read
    // fails once the tool's end closed the terminal's last other end.
    QByteArray bytes;
    std::thread reader([master, &bytes] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                bytes.append(buffer, n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    });
    QProcess process;
    process.setChildProcessModifier([terminal] { ::dup2(terminal, STDOUT_FILENO); });
    runToEnd(process, args, run);
    ::close(terminal);
    reader.join();
    ::close(master);
    run.out = QString::fromUtf8(bytes);
    return run;
}

QString describe(const ToolRun &run)
{
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(run.exitCode).arg(run.out, run.err);
}

QByteArray makeImage()
{
    return TestSupport::randomImage(42);
}

QString checkCode(const QByteArray &image)
{
    unsigned sum = 0;
    for (char c : image)
        sum += quint8(c);
    return QStringLiteral("%1%2")
        .arg(sum & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((sum >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

void FlashCli::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(
        TestSupport::writeFile(m_dir.filePath(QStringLiteral("Burnix.ini")), "[System]\r\nInterval=500\r\n"));
}

QString FlashCli::writeGoodFirmware() const
{
    const QString file = path(QStringLiteral("fw.tphe"));
    return TestSupport::writeFile(file, FirmwareText::tpheText(makeImage())) ? file : QString();
}

} // namespace FlashCliTest
