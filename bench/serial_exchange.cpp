// One block exchange with the programming device: the 50-byte "CN+Write32B"
// command out, the 15-byte reply in. Measured through TZorvComm (which waits
// for the line to stay quiet for ReadIntervalTimeout before it delivers) and
// with a bare poll() loop that stops at the 15th byte, on the same device.
// The counter `overhead_beyond_interval_us` is what the component costs on top
// of the bare exchange and its read interval; it should stay below 1000.
#include "flasher/serial/ZorvComm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

// POSIX leaves this declaration to the program; posix_spawn hands it on so that the device process
// inherits the environment.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The device stand-in, started once for the whole run.
class Device
{
public:
    // Starts the device program with its standard output on a pipe and takes the first line it
    // prints as the port path. If no program is named or the pipe or spawn fails, the path stays
    // empty, which both benchmarks test before they open anything.
    Device()
    {
        const char *exe = std::getenv("TPMS_DEVICE");
#ifdef TPMS_DEVICE_PATH
        // The environment variable wins over the path built in.
        if (!exe)
            exe = TPMS_DEVICE_PATH;
#endif
        if (!exe)
            return;
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char *argv[] = {const_cast<char *>(exe), nullptr};
        if (posix_spawn(&m_pid, exe, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // First line: the port path.
        char c;
        pollfd p{out[0], POLLIN, 0};
        // The 10 seconds are the limit for each byte, not for the whole line; end of file or an
        // error ends the loop too.
        while (m_pid > 0 && ::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            m_path += c;
        ::close(out[0]);
    }
    ~Device()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string &path() const
    {
        return m_path;
    }

private:
    // Stays -1 unless the spawn succeeded; the destructor must test it, since kill() with -1
    // signals every process it may reach.
    pid_t m_pid = -1;
    std::string m_path;
};

Device *g_device = nullptr;
// Stays 0 when the bare benchmark did not run, and the comparing counters are then left out.
double g_bareSeconds = 0; // mean bare exchange, when that benchmark ran first

// Builds 11 characters of name, 4 of address, 32 of data, 1 checksum and 2 of line end: 50 bytes.
// The checksum is the low byte of the sum of address and data: 65 + 3568 = 3633, which gives 0x31.
QByteArray blockCommand()
{
    QByteArray cmd("CN+Write32B");
    const unsigned char addr[4] = {0x40, 0x01, 0x00, 0x00}; // block 10
    unsigned sum = 0;
    for (unsigned char b : addr) {
        cmd.append(char(b));
        sum += b;
    }
    for (int i = 0; i < 32; ++i) {
        cmd.append(char(i * 7 + 3));
        sum += unsigned(i * 7 + 3) & 0xFF;
    }
    cmd.append(char(sum & 0xFF));
    cmd.append("\r\n");
    return cmd;
}

constexpr int ReplySize = 15;

void bareExchanges(benchmark::State &state)
{
    if (!g_device || g_device->path().empty()) {
        state.SkipWithError("tpms-device not available");
        return;
    }
    const int fd = ::open(g_device->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        state.SkipWithError("cannot open the device port");
        return;
    }
    // Raw mode matters because the command is binary and ends in CR LF: output processing could
    // alter the line end, and line-wise input would hold back a reply without one. The flush drops
    // bytes left from earlier runs.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);
    const QByteArray cmd = blockCommand();
    char buf[256];
    for (auto _ : state) {
        if (::write(fd, cmd.constData(), size_t(cmd.size())) != cmd.size()) {
            state.SkipWithError("write failed");
            break;
        }
        int got = 0;
        // A reply may arrive in pieces, say 8 bytes and then 7, so the count runs over several
        // reads. Two seconds of silence end the wait.
        while (got < ReplySize) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                got += int(n);
        }
        if (got != ReplySize) {
            state.SkipWithError("no reply");
            break;
        }
    }
    ::close(fd);
}

// Its mean is kept for the ratio counters of the component's runs.
void BM_BarePollExchange(benchmark::State &state)
{
    // The time taken covers opening and setting up the port too, spread over the iterations. The
    // library may call this repeatedly with growing counts; the last call's mean stays.
    const auto start = Clock::now();
    bareExchanges(state);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (state.iterations() > 0)
        g_bareSeconds = seconds / double(state.iterations());
}

void BM_ZorvCommExchange(benchmark::State &state)
{
    if (!g_device || g_device->path().empty()) {
        state.SkipWithError("tpms-device not available");
        return;
    }
    const quint32 interval = quint32(state.range(0));
    TZorvComm comm;
    comm.setOutx_XonXoffFlow(false);
    comm.setInx_XonXoffFlow(false);
    comm.setDtrControl(TDtrControl::DtrDisable);
    comm.setRtsControl(TRtsControl::RtsDisable);
    comm.setBuffInSize(1024);
    comm.setBuffOutSize(1024);
    comm.setCommName(QString::fromStdString(g_device->path()));
    comm.setBaudRate(115200);
    comm.setReadIntervalTimeout(interval);
    try {
        comm.StartComm();
    } catch (const ECommsError &e) {
        state.SkipWithError(e.what());
        return;
    }
    const QByteArray cmd = blockCommand();
    QByteArray reply;
    QEventLoop loop;
    QObject::connect(&comm, &TZorvComm::OnReceiveData, &loop, [&](const QByteArray &b) {
        // Pieces are gathered until the reply is complete; only then does the waiting loop end.
        reply += b;
        if (reply.size() >= ReplySize)
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);

    double total = 0;
    for (auto _ : state) {
        reply.clear();
        const auto start = Clock::now();
        comm.WriteCommData(cmd);
        guard.start(2000);
        loop.exec();
        // Stopped so that a timeout from this round cannot end the next round's loop.
        guard.stop();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (reply.size() != ReplySize) {
            state.SkipWithError("no reply");
            break;
        }
    }
    comm.StopComm();
    if (state.iterations() == 0)
        return;
    const double mean = total / double(state.iterations());
    state.counters["exchange_us"] = mean * 1e6;
    if (g_bareSeconds > 0) {
        state.counters["bare_us"] = g_bareSeconds * 1e6;
        state.counters["ratio"] = mean / g_bareSeconds;
        // The interval is in milliseconds, the means in seconds. With a mean of 5.6 ms, a bare 0.4
        // ms and an interval of 5, the result is 200.
        state.counters["overhead_beyond_interval_us"] = (mean - g_bareSeconds - interval / 1000.0) * 1e6;
    }
}

} // namespace

// Registered first so that its mean exists when the component's runs compare with it.
BENCHMARK(BM_BarePollExchange)->Unit(benchmark::kMicrosecond);
// 5 ms is the flasher's default read interval, 10 the component's setting on its window.
BENCHMARK(BM_ZorvCommExchange)->Arg(5)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Created after the arguments are checked, so a rejected command line starts no process.
    Device device;
    g_device = &device;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_device = nullptr;
    return 0;
}
