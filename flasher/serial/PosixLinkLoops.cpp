// The reader and writer loops of the POSIX port: poll() on the port and on the
// close signal, so stopping never waits for the line.
#include "flasher/serial/PosixLineEvents.h"
#include "flasher/serial/PosixPortState.h"
#include "flasher/serial/ReadTimer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/serial.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace zorv::posix {

namespace {

using Clock = std::chrono::steady_clock;

// poll() with a wait to the microsecond where the system allows it: the read
// interval ends a reply, and rounding it up to whole milliseconds would add
// up to a millisecond to every exchange. A negative wait waits without limit.
int pollFor(pollfd *fds, nfds_t count, Clock::duration wait)
{
#ifdef __linux__
    if (wait < Clock::duration::zero())
        return ::ppoll(fds, count, nullptr, nullptr);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    return ::ppoll(fds, count, &ts, nullptr);
#else
    const int ms =
        wait < Clock::duration::zero()
            ? -1
            : int(std::min<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 1 << 30));
    return ::poll(fds, count, ms);
#endif
}

void postHangup(const NoticeSink &sink)
{
    sink(Notice::RequestHangup, 0, nullptr, 0);
}

// A descriptor closed under the thread is the "invalid handle" case: the loop
// ends without a hang-up notice.
void failed(const NoticeSink &sink, int error)
{
    if (error != EBADF)
        postHangup(sink);
}

// Modem-line and line-error events. The kernel counts them per serial port
// (TIOCGICOUNT); the reader compares the counts every tick. Ports without the
// counters (pseudo-terminals, many USB adapters) give no such events.
class LineWatcher
{
public:
    static constexpr int TickMs = 50;

    explicit LineWatcher(int fd) : m_fd(fd)
    {
        LineCounts first;
        m_active = readCounts(first);
        m_tracker = LineEventTracker(first);
        m_nextTick = Clock::now() + std::chrono::milliseconds(TickMs);
    }

    bool active() const { return m_active; }

    Clock::duration wait(Clock::time_point now) const
    {
        return std::max(m_nextTick - now, Clock::duration::zero());
    }

    // When the tick is due: the events of `mask` seen since the last tick,
    // and for an error event the error flags gathered until now.
    bool check(Clock::time_point now, uint32_t mask, uint32_t &events, uint32_t &errors)
    {
        events = errors = 0;
        if (!m_active || now < m_nextTick)
            return false;
        m_nextTick = now + std::chrono::milliseconds(TickMs);
        LineCounts counts;
        if (!readCounts(counts)) {
            m_active = false;
            return false;
        }
        events = m_tracker.update(counts) & mask;
        // Outside the mask an error event clears nothing: the flags wait.
        if (events & event::Err)
            errors = m_tracker.takeErrors();
        return true;
    }

private:
    bool readCounts(LineCounts &counts) const
    {
#if defined(__linux__) && defined(TIOCGICOUNT)
        serial_icounter_struct c{};
        if (::ioctl(m_fd, TIOCGICOUNT, &c) != 0)
            return false;
        counts.cts = uint32_t(c.cts);
        counts.dsr = uint32_t(c.dsr);
        counts.ring = uint32_t(c.rng);
        counts.dcd = uint32_t(c.dcd);
        counts.rx = uint32_t(c.rx);
        counts.frame = uint32_t(c.frame);
        counts.overrun = uint32_t(c.overrun);
        counts.parity = uint32_t(c.parity);
        counts.brk = uint32_t(c.brk);
        counts.bufOverrun = uint32_t(c.buf_overrun);
        return true;
#else
        (void)counts;
        return false;
#endif
    }

    int m_fd;
    bool m_active = false;
    Clock::time_point m_nextTick;
    LineEventTracker m_tracker;
};

// Posts what an event wait reports; false ends the reader.
bool handleCommEvent(const NoticeSink &sink, uint32_t events, uint32_t errors)
{
    bool result = false;
    if (events & event::Err) {
        if (!sink(Notice::ReceiveError, errors, nullptr, 0)) {
            postHangup(sink);
            return false;
        }
        result = true;
    }
    const uint32_t modemEvent = events & event::AllModemBits;
    if (modemEvent != 0) {
        if (!sink(Notice::ModemStateChange, modemEvent, nullptr, 0)) {
            postHangup(sink);
            return false;
        }
        result = true;
    }
    if (!result)
        postHangup(sink);
    return result;
}

enum class ReadEnd { Complete, Closed, Failed };

// One read of up to ReadBufferSize bytes by the time-out rules, watching the
// line events meanwhile.
ReadEnd readOnce(PortState &s, const NoticeSink &sink, LineWatcher &watcher, char *buffer, std::size_t &count)
{
    count = 0;
    ReadTimer timer(s.timeouts(), ReadBufferSize, Clock::now());
    for (;;) {
        Clock::time_point now = Clock::now();
        Clock::duration wait = timer.wait(now);
        if (watcher.active()) {
            const Clock::duration tick = watcher.wait(now);
            wait = wait < Clock::duration::zero() ? tick : std::min(wait, tick);
        }
        pollfd fds[2] = {{s.closeRead, POLLIN, 0}, {s.fd, POLLIN, 0}};
        const int r = pollFor(fds, 2, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            postHangup(sink);
            return ReadEnd::Failed;
        }
        if (fds[0].revents != 0)
            return ReadEnd::Closed;
        now = Clock::now();
        if (watcher.active()) {
            uint32_t events = 0, errors = 0;
            if (watcher.check(now, s.eventMask.load(), events, errors) && events != 0 &&
                !handleCommEvent(sink, events, errors))
                return ReadEnd::Failed;
        }
        if (fds[1].revents != 0) {
            const ssize_t n = ::read(s.fd, buffer + count, ReadBufferSize - count);
            const bool lineTrouble = (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            if (n < 0 && (errno == EAGAIN || errno == EINTR) && !lineTrouble) {
                // nothing after all
            } else if (n <= 0) {
                // End of file or an I/O error: the device or the other end of
                // the line is gone. Report it once and stop reading.
                failed(sink, n < 0 ? errno : EIO);
                return ReadEnd::Failed;
            } else {
                std::size_t got = std::size_t(n);
                if (s.ignoreNull.load()) {
                    char *begin = buffer + count;
                    got = std::size_t(std::remove(begin, begin + got, '\0') - begin);
                }
                if (got > 0) {
                    count += got;
                    timer.gotBytes(count, now);
                }
            }
        }
        if (timer.complete(Clock::now()))
            return ReadEnd::Complete;
    }
}

// Writes the whole block; false ends the writer.
bool writeBlock(PortState &s, const NoticeSink &sink, const std::vector<char> &block)
{
    const Timeouts t = s.timeouts();
    const uint64_t totalMs = uint64_t(t.writeTotalMultiplier) * block.size() + t.writeTotalConstant;
    std::optional<Clock::time_point> deadline;
    if (totalMs > 0)
        deadline = Clock::now() + std::chrono::milliseconds(std::min<uint64_t>(totalMs, uint64_t(1) << 40));

    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(s.fd, block.data() + done, block.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            failed(sink, errno);
            return false;
        }
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                // The write time-out ended the block short: a failure, never continued.
                postHangup(sink);
                return false;
            }
            wait = int(std::min<int64_t>(left, 1 << 30));
        }
        pollfd fds[2] = {{s.closeRead, POLLIN, 0}, {s.fd, POLLOUT, 0}};
        const int r = ::poll(fds, 2, wait);
        if (r < 0 && errno != EINTR) {
            postHangup(sink);
            return false;
        }
        if (r > 0 && fds[0].revents != 0)
            return false;
        if (r > 0 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[1].revents & POLLOUT)) {
            failed(sink, (fds[1].revents & POLLNVAL) ? EBADF : EIO);
            return false;
        }
    }
    return true;
}

} // namespace

void runReader(std::shared_ptr<PortState> state, NoticeSink sink)
{
    PortState &s = *state;
    // The reader waits for carrier, error and ring events only, whatever mask
    // the line settings wrote before it.
    s.eventMask = event::Rlsd | event::Err | event::Ring;
    LineWatcher watcher(s.fd);
    char buffer[ReadBufferSize];
    for (;;) {
        if (s.closeSignalled())
            break;
        std::size_t count = 0;
        if (readOnce(s, sink, watcher, buffer, count) != ReadEnd::Complete)
            break;
        // A read that ends with no bytes ends the reader, without a notice.
        if (count == 0)
            break;
        if (!sink(Notice::GotData, uint32_t(count), buffer, count)) {
            postHangup(sink);
            break;
        }
    }
    ::tcflush(s.fd, TCIFLUSH);
}

void runWriter(std::shared_ptr<PortState> state, NoticeSink sink,
               std::shared_ptr<std::atomic<bool>> sendDataEmpty)
{
    PortState &s = *state;
    // True at start, so the owner hears once that the (empty) queue is drained.
    bool wroteBlock = true;
    for (;;) {
        std::optional<std::vector<char>> block = s.queue.tryPop();
        if (!block) {
            *sendDataEmpty = true;
            if (wroteBlock && !sink(Notice::SendDataEmpty, 0, nullptr, 0)) {
                postHangup(sink);
                break;
            }
            wroteBlock = false;
            if (!s.queue.waitForBlock())
                break; // closed
            continue;
        }
        if (s.closeSignalled())
            break;
        if (!writeBlock(s, sink, *block))
            break;
        wroteBlock = true;
        *sendDataEmpty = true;
    }
    // Nothing more is written once the writer has ended.
    s.queue.close();
    ::tcflush(s.fd, TCOFLUSH);
    *sendDataEmpty = true;
}

} // namespace zorv::posix
