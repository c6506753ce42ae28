// Runs the real tpms-device binary and talks to it over its pseudo-terminal.

#include "DeviceFrames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn passes it on so that the child
// inherits the test's environment.
extern char **environ;

using namespace deviceframes;
namespace fs = std::filesystem;

namespace {

// Generous: the machine may be busy with other builds and tests.
constexpr int kTimeoutMs = 20000;

// A folder of the test's own, removed with its contents at the end. The path stays empty when the
// folder could not be made, which tests check before using it.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/tpms-device-test-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TempDir()
    {
        // With an error code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

// The stand-in as a child process whose standard output we read.
class DeviceProcess
{
public:
    explicit DeviceProcess(const std::vector<std::string> &args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{TPMS_DEVICE_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        // The pointers lead into the strings of `all`, which must not grow or change from here
        // until the spawn.
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, TPMS_DEVICE_BINARY, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the write end still open here, firstLine would see no end of file when the child
        // ends without printing, and would wait out its timeout.
        close(out[1]);
        m_stdout = out[0];
    }
    ~DeviceProcess()
    {
        if (m_pid > 0) {
            // SIGKILL cannot be ignored, so the blocking waitpid that reaps the child comes to an
            // end.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0)
            close(m_stdout);
    }

    // Reads byte by byte so that nothing after the line end is consumed. End of file or a timeout
    // returns what has come so far, perhaps nothing.
    std::string firstLine()
    {
        std::string line;
        char c;
        while (pollIn(m_stdout) && read(m_stdout, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }

    // Exit status, or -1 when it did not end in time.
    int waitForExit()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (std::chrono::steady_clock::now() < limit) {
            int status = 0;
            // WNOHANG returns 0 while the child runs, so the loop looks again every 10 ms until
            // the limit.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // A reaped process's number may be given to another, so the destructor must not
                // signal it.
                m_pid = -1;
                // Death by a signal is told as shells tell it: SIGKILL, 9, gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }

    // Call this before waitForExit, which gives up m_pid once it has reaped the child.
    void terminate() const { kill(m_pid, SIGTERM); }

    // poll also reports a hang-up or an error as ready, so true does not promise data; the read
    // that follows tells.
    static bool pollIn(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, kTimeoutMs) > 0;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

// The host side of the port, opened like a serial port.
class HostPort
{
public:
    // O_NOCTTY keeps the port from becoming the test's controlling terminal.
    explicit HostPort(const std::string &path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios tio{};
        if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
            // Raw mode turns off echo, line buffering, line-end translation and flow control,
            // which would otherwise change or swallow bytes such as 0x0D and 0x11.
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~HostPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    std::string exchange(const std::string &command, std::size_t replyLength)
    {
        // A failed write comes back as a text that no expected reply matches.
        if (write(m_fd, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
            return "write failed";
        return readBytes(replyLength);
    }

    std::string readBytes(std::size_t count)
    {
        std::string reply;
        char buffer[256];
        while (reply.size() < count && DeviceProcess::pollIn(m_fd)) {
            // A reply may come in pieces. Asking for no more than is missing leaves later bytes
            // for the next call; a timeout returns a short reply.
            const auto n = read(m_fd, buffer, std::min(sizeof buffer, count - reply.size()));
            if (n <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        return reply;
    }

    // True when the other side has gone: end of file or an I/O error instead of data.
    bool hungUp()
    {
        // Silence for the whole timeout counts as still connected.
        if (!DeviceProcess::pollIn(m_fd))
            return false;
        char c;
        return read(m_fd, &c, 1) <= 0;
    }

private:
    int m_fd;
};

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(DeviceEndToEnd, AnswersOverItsPortAndCleansUpOnTerminate)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto link = dir.path() / "port";
    const auto log = dir.path() / "device.log";
    fs::create_symlink("/nonexistent", link); // a stale link from an earlier run is replaced

    DeviceProcess device({"--link", link.string(), "--log", log.string()});
    const std::string path = device.firstLine();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::read_symlink(link).string(), path);

    // The host opens and closes the port several times, as a port search does.
    for (int round = 0; round < 3; ++round) {
        HostPort port(link.string());
        ASSERT_TRUE(port.isOpen()) << round;
        const auto reply = port.exchange(connect(), 26);
        // The 23 bytes are "ACK+Connect", 11, and the 12 characters after it.
        EXPECT_EQ(reply.substr(0, 23), "ACK+Connect123456789ABC") << round;
    }

    HostPort port(path);
    // Bytes 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF pass unchanged in both directions.
    std::string data = ramp(0);
    // The explicit length is needed: without it the text would end at its zero byte.
    data.replace(0, 6, std::string("\r\n\x11\x13\0\xFF", 6));
    const std::string frame = block(0, data);
    const std::string payload = blockPayload(0, data);
    EXPECT_EQ(port.exchange(frame, 15), "ACK+Write32B" + sum8(payload) + "\r\n");

    unsigned sum = 0;
    // Where char is signed, 0xFF would count as -1 without the cast.
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    const std::string checkReply = port.exchange(check(), 16);
    // The six replaced bytes add up to 314 and the rest, 6 to 31, to 481: 795 is 0x31B, sent as 1B
    // 03.
    const std::string lowFirst{static_cast<char>(sum & 0xFF), static_cast<char>(sum >> 8)};
    EXPECT_EQ(checkReply, "ACK+CheckLib" + lowFirst + "\r\n");

    device.terminate();
    EXPECT_EQ(device.waitForExit(), 0);
    // symlink_status looks at the link itself. Following it would also report a link left behind
    // as missing once its target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    // The three connects of the loop come first. The block's frame ends in 1B, the low byte of the
    // sum above, before its line end.
    std::string expectedLog;
    for (int i = 0; i < 3; ++i)
        expectedLog += "AT+Connect 41542B436F6E6E6563740D0A\n";
    expectedLog +=
        "CN+Write32B "
        "434E2B5772697465333242000000000D0A111300FF060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
    expectedLog += "1B0D0A\n";
    expectedLog += "CN+CheckLib 434E2B436865636B4C69620D0A\n";
    EXPECT_EQ(readFile(log), expectedLog);
}

TEST(DeviceEndToEnd, GoesAwayAfterTheGivenCommandsAndLeavesItsImage)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto image = dir.path() / "image.bin";
    // The two exchanges below use up the two commands, so their number must match --exit-after.
    DeviceProcess device({"--exit-after", "2", "--image-out", image.string(), "--split", "7:30"});
    const std::string path = device.firstLine();
    ASSERT_FALSE(path.empty());

    HostPort port(path);
    ASSERT_TRUE(port.isOpen());
    // All 15 bytes are read though 12 are compared; the rest would otherwise begin the next reply.
    EXPECT_EQ(port.exchange(block(2, ramp(9)), 15).substr(0, 12), "ACK+Write32B");
    EXPECT_EQ(port.exchange(connect(), 26).size(), 26u); // the last answer still arrives
    EXPECT_TRUE(port.hungUp());
    EXPECT_EQ(device.waitForExit(), 0);

    // Read only after the exit, when the image file is complete.
    const std::string bytes = readFile(image);
    ASSERT_EQ(bytes.size(), 5632u);
    // Block 2 starts at 2 * 32 = 64; blocks 0 and 1 were not written and stay zero.
    EXPECT_EQ(bytes.substr(64, 32), ramp(9));
    EXPECT_EQ(bytes.substr(0, 64), std::string(64, '\0'));
}

TEST(DeviceEndToEnd, BadOptionExitsTwoWithoutOpeningAPort)
{
    DeviceProcess device({"--refuse-block", "999:1"});
    // The empty line comes from end of file, as the process ends without naming a port.
    EXPECT_EQ(device.firstLine(), "");
    EXPECT_EQ(device.waitForExit(), 2);
}

} // namespace
