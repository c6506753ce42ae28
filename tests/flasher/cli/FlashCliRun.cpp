/*
 * Runs the real tool as a child process and gathers how it ended and what it wrote, through a pipe
 * or through a pseudo-terminal that a second thread empties meanwhile. It also makes the image
 * behind the test firmware and works out the check code to expect for it. The fixture writes its
 * settings before each test body starts.
 */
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

} // namespace

ToolRun runFlash(const QStringList &args, const QString &workDir)
{
    return TestSupport::runProgram(QStringLiteral(TPMS_FLASH_PATH), args, workDir);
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
    // The tool should hold the terminal only as its standard output: dup2() below makes a copy
    // without this flag, and the originals close at exec.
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
    TestSupport::runToEnd(process, QStringLiteral(TPMS_FLASH_PATH), args, run);
    ::close(terminal);
    // Our own terminal end has to be closed before this, or the read would never fail and the join
    // would wait forever. `bytes` belongs to the reader until the join returns.
    reader.join();
    ::close(master);
    run.out = QString::fromUtf8(bytes);
    return run;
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
    // Bits above the sixteenth are dropped: a sum of 0x1FFCF gives CF, then FF, so "CFFF".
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
    // A null path tells the caller that the file could not be written.
    return TestSupport::writeFile(file, FirmwareWriter::tpheText(makeImage())) ? file : QString();
}

} // namespace FlashCliTest
