// tpms-device: the programming device's stand-in on a pseudo-terminal. The first line of
// its output is the port's path; see --help for the faults it can play.

#include "tools/tpms-device/DeviceOptions.h"
#include "tools/tpms-device/DeviceStandIn.h"
#include "tools/tpms-device/PseudoTerminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Carries stop signals into the poll loop: the handler writes to [1] and run polls [0]. The pipe
// must exist before the handlers are installed.
int g_signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    // The signal may land between a failed call and the check of its errno, so the handler puts
    // the old value back.
    const int saved = errno;
    const char byte = 1;
    // The pipe is non-blocking, so a full one cannot hang the handler. A lost byte does not
    // matter, as one unread byte already stops the loop.
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool installSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    // A write to a closed pipe, such as standard output, then fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Appends whole lines with one write() each, so every line is on disk at once.
class LogFile
{
public:
    // An empty path means no log: m_fd stays -1 and write does nothing. Only a path that was given
    // but could not be opened counts as failed.
    explicit LogFile(const std::string &path)
    {
        if (!path.empty())
            m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    ~LogFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool failed(const std::string &path) const { return !path.empty() && m_fd < 0; }
    void write(const std::string &line) const
    {
        if (m_fd < 0)
            return;
        const std::string text = line + "\n";
        [[maybe_unused]] auto n = ::write(m_fd, text.data(), text.size());
    }

private:
    int m_fd = -1;
};

struct Outgoing
{
    Clock::time_point due;
    std::string bytes;
};

// Pieces waiting for their moment; a later command's replies never overtake an earlier one's.
class OutputQueue
{
public:
    // Turns relative delays into absolute times, each counted from the piece before it. If the
    // last waiting piece is due at 100 ms and a new one with a 20 ms delay is added at 40 ms, it
    // becomes due at 120 ms; with an empty queue it would be 60 ms.
    void add(const std::vector<tpmsdevice::ReplyPiece> &pieces, Clock::time_point now)
    {
        auto due = m_queue.empty() ? now : std::max(now, m_queue.back().due);
        for (const auto &piece : pieces) {
            due += std::chrono::milliseconds(piece.delayMs);
            m_queue.push_back({due, piece.bytes});
        }
    }
    bool empty() const { return m_queue.empty(); }
    std::optional<Clock::time_point> nextDue() const
    {
        return m_queue.empty() ? std::nullopt : std::optional(m_queue.front().due);
    }
    // Writes what is due; false when the port took less than offered (wait for POLLOUT).
    bool writeDue(int fd, Clock::time_point now)
    {
        while (!m_queue.empty() && m_queue.front().due <= now) {
            auto &front = m_queue.front();
            const auto n = ::write(fd, front.bytes.data(), front.bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // The piece stays at the front, so the next call resumes with the same bytes.
                if (errno == EAGAIN)
                    return false;
                std::cerr << "tpms-device: write to the port failed: " << std::strerror(errno) << "\n";
                // Any other error gives up this piece, so the queue still drains and the loop in
                // run can end.
                m_queue.pop_front();
                continue;
            }
            // After a short write only the unsent rest stays at the front. Its time has already
            // passed, so it goes out as soon as the port takes more.
            front.bytes.erase(0, static_cast<std::size_t>(n));
            if (!front.bytes.empty())
                return false;
            m_queue.pop_front();
        }
        return true;
    }

private:
    std::deque<Outgoing> m_queue;
};

// Writes the full image whatever was received; bytes no block has set are zero. A file that cannot
// be opened also ends in false, because the stream stays in its failed state.
bool writeImage(const std::string &path, const tpmsdevice::DeviceStandIn &device)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(device.image().data()),
               static_cast<std::streamsize>(device.image().size()));
    return static_cast<bool>(file);
}

// Sets up signals, log and port, then loops until a stop signal, the end of the lifetime or the
// device going away. All three lead to the image being written; a setup or poll failure returns 1
// without it.
int run(const tpmsdevice::RunOptions &options)
{
    if (!installSignals()) {
        std::cerr << "tpms-device: cannot install the signal handlers: " << std::strerror(errno) << "\n";
        return 1;
    }
    LogFile log(options.logPath);
    if (log.failed(options.logPath)) {
        std::cerr << "tpms-device: cannot open the log " << options.logPath << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }

    std::unique_ptr<tpmsdevice::PseudoTerminal> pty;
    // Declared after pty so that it is destroyed first: the link is removed while the port it
    // names is still open.
    std::unique_ptr<tpmsdevice::PortLink> link;
    try {
        pty = std::make_unique<tpmsdevice::PseudoTerminal>();
        if (!options.linkPath.empty())
            link = std::make_unique<tpmsdevice::PortLink>(options.linkPath, pty->slavePath());
    } catch (const std::exception &e) {
        std::cerr << "tpms-device: " << e.what() << "\n";
        return 1;
    }
    // Printed once the link exists, so a script that waits for this line can use either path. endl
    // flushes, which matters when the output is a pipe.
    std::cout << pty->slavePath() << std::endl;

    tpmsdevice::DeviceStandIn device(options.device);
    OutputQueue output;
    const auto start = Clock::now();
    const std::optional<Clock::time_point> endOfLife =
        options.lifetimeSeconds > 0 ? std::optional(start + std::chrono::seconds(options.lifetimeSeconds))
                                    : std::nullopt;
    bool blocked = false; // the port refused part of a write: wait until it takes more

    while (true) {
        auto now = Clock::now();
        if (endOfLife && now >= *endOfLife)
            break;
        if (!blocked)
            blocked = !output.writeDue(pty->masterFd(), now);
        // A device that has gone still gets its queued replies written before the loop ends.
        if (device.gone() && output.empty())
            break;

        // While the port refuses bytes, POLLOUT wakes the loop, not the next piece's time.
        int timeoutMs = -1;
        auto wakeAt = blocked ? std::nullopt : output.nextDue();
        if (endOfLife && (!wakeAt || *endOfLife < *wakeAt))
            wakeAt = endOfLife;
        if (wakeAt) {
            // Rounded up because poll counts whole milliseconds: 0.4 ms cut to 0 would make the
            // loop spin until the piece is due. A wait above 60000 ms is cut short, and the next
            // pass works out the rest.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
        }

        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {pty->masterFd(), 0, 0}};
        // Once the device has gone, input is no longer polled; unread bytes would otherwise wake
        // the loop again and again.
        if (!device.gone())
            fds[1].events |= POLLIN;
        if (blocked)
            fds[1].events |= POLLOUT;
        if (::poll(fds, 2, timeoutMs) < 0) {
            // A signal can interrupt poll itself; the next pass then finds the handler's byte in
            // the pipe.
            if (errno == EINTR)
                continue;
            std::cerr << "tpms-device: poll failed: " << std::strerror(errno) << "\n";
            return 1;
        }
        // A stop signal ends the loop at once, and replies still queued are not sent.
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & POLLOUT)
            blocked = false;
        if (fds[1].revents & POLLIN) {
            char buffer[4096];
            const auto n = ::read(pty->masterFd(), buffer, sizeof buffer);
            if (n > 0) {
                const auto result = device.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                for (const auto &line : result.logLines)
                    log.write(line);
                // The clock is read again so that delays count from after the command was handled
                // and logged, not from the start of this pass.
                output.add(result.pieces, Clock::now());
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Not expected while the slave is held open here; never spin on it.
            std::this_thread::sleep_for(50ms);
        }
    }

    if (device.gone()) {
        // Let the host read the last reply before the hang-up discards it. Bytes written
        // to the master reach the slave's queue a moment later, so the queue must stay
        // empty for a while, not just once (bounded wait).
        const auto limit = Clock::now() + 3s;
        auto emptySince = Clock::now();
        // Ends after 150 ms without unread bytes, or after 3 s at the latest. If bytes were last
        // seen at 400 ms, the wait ends at about 550 ms.
        while (Clock::now() < limit && Clock::now() - emptySince < 150ms) {
            std::this_thread::sleep_for(10ms);
            if (pty->unreadByHost() > 0)
                emptySince = Clock::now();
        }
    }
    // The link and the port are still open here and close when run returns, so the image is on its
    // way to disk before the host sees the hang-up.
    if (!options.imagePath.empty() && !writeImage(options.imagePath, device)) {
        std::cerr << "tpms-device: cannot write the image to " << options.imagePath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Exit codes: 2 for a refused command line, 1 for a failure while running, 0 otherwise. The error
// is checked first, so it wins over a request for help.
int main(int argc, char **argv)
{
    const auto commandLine = tpmsdevice::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine.error.empty()) {
        std::cerr << "tpms-device: " << commandLine.error << "\n";
        return 2;
    }
    if (commandLine.helpRequested) {
        std::cout << tpmsdevice::usageText();
        return 0;
    }
    return run(commandLine.options);
}
