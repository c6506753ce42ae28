#include "flasher/serial/PosixSerialPort.h"

#include "flasher/serial/PosixLineSettings.h"
#include "flasher/serial/PosixPortState.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zorv {

std::unique_ptr<SerialPort> createSerialPort()
{
    return std::make_unique<posix::PosixSerialPort>();
}

namespace posix {

namespace {

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

// 0 when this descriptor now holds the terminal for itself, else the errno
// that refuses it. The kernel's exclusive mark refuses later opens, but never
// the superuser's, so an advisory lock backs it, and a mark that someone else
// set counts as held even where the open itself got past it.
int takeExclusive(int fd)
{
#ifdef TIOCGEXCL
    int markedElsewhere = 0;
    if (::ioctl(fd, TIOCGEXCL, &markedElsewhere) == 0 && markedElsewhere)
        return EBUSY;
#endif
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EBUSY : errno;
    if (::ioctl(fd, TIOCEXCL) != 0)
        return errno;
    return 0;
}

} // namespace

std::string devicePath(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return name;
    return "/dev/" + name;
}

PosixSerialPort::PosixSerialPort() = default;

PosixSerialPort::~PosixSerialPort()
{
    if (m_state)
        m_state->signalClose();
    finishReader(std::chrono::milliseconds(ThreadStopWaitMs));
    finishWriter(std::chrono::milliseconds(ThreadStopWaitMs));
}

bool PosixSerialPort::fail(int error)
{
    m_lastError = errorText(error);
    return false;
}

SerialPort::OpenResult PosixSerialPort::open(const std::string &name)
{
    if (m_state)
        return OpenResult::Ok;
    m_lastError.clear();
    const std::string path = devicePath(name);
    if (path.find('\0') != std::string::npos) {
        fail(EINVAL);
        return OpenResult::CannotOpen;
    }
    // Non-blocking: neither a missing carrier nor a FIFO can hold the open up.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(errno);
        return OpenResult::CannotOpen;
    }
    if (!::isatty(fd)) {
        fail(errno);
        ::close(fd);
        return OpenResult::NotACommPort;
    }
    if (const int refused = takeExclusive(fd)) {
        fail(refused);
        // The lock goes with the descriptor; a mark this open did not set
        // stays with its owner.
        ::close(fd);
        return OpenResult::CannotOpen;
    }
    // From here the state undoes what the open did when it goes.
    auto state = std::make_shared<PortState>(fd);
    state->savedLine.take(fd);
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    m_state = std::move(state);
    return OpenResult::Ok;
}

void PosixSerialPort::close()
{
    if (!m_state)
        return;
    m_state->signalClose();
    finishReader(std::chrono::milliseconds(ThreadStopWaitMs));
    finishWriter(std::chrono::milliseconds(ThreadStopWaitMs));
    // The descriptors close with the last owner of the state.
    m_state.reset();
}

bool PosixSerialPort::isOpen() const
{
    return m_state != nullptr;
}

std::intptr_t PosixSerialPort::nativeHandle() const
{
    return m_state ? m_state->fd : 0;
}

bool PosixSerialPort::setQueueSizes(uint32_t, uint32_t)
{
    // The tty layer has fixed queues.
    return m_state != nullptr;
}

bool PosixSerialPort::purge(uint32_t flags)
{
    if (!m_state)
        return false;
    // The abort flags concern reads and writes in flight, which only the link
    // threads have; they end those themselves on the close signal.
    bool ok = true;
    const bool in = flags & purge::RxClear;
    const bool out = flags & purge::TxClear;
    if (in || out)
        ok = ::tcflush(m_state->fd, in && out ? TCIOFLUSH : in ? TCIFLUSH : TCOFLUSH) == 0;
    return ok;
}

bool PosixSerialPort::setLineSettings(const LineSettings &settings)
{
    if (!m_state)
        return fail(EBADF);
    const int fd = m_state->fd;
    m_state->ignoreNull = (settings.flags & lineflag::Null) != 0;
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return fail(errno);
    // A rate the speed table lacks leaves the speed to setLineSpeed().
    applyLineSettings(t, settings);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return fail(errno);
    // Pseudo-terminals have no modem lines: these fail there, harmlessly.
    const ModemLines lines = modemLinesFor(settings.flags);
    if (lines.raise)
        ::ioctl(fd, TIOCMBIS, &lines.raise);
    if (lines.lower)
        ::ioctl(fd, TIOCMBIC, &lines.lower);
    std::string error;
    if (!setLineSpeed(fd, settings.baudRate, error)) {
        m_lastError = error;
        return false;
    }
    return true;
}

bool PosixSerialPort::setEventMask(uint32_t mask)
{
    if (!m_state)
        return false;
    m_state->eventMask = mask;
    return true;
}

bool PosixSerialPort::setTimeouts(const Timeouts &timeouts)
{
    if (!m_state)
        return false;
    m_state->setTimeouts(timeouts);
    return true;
}

bool PosixSerialPort::escapeFunction(uint32_t function)
{
    if (!m_state)
        return false;
    const int fd = m_state->fd;
    int line = 0;
    switch (function) {
    case 1: // SETXOFF: act as if XOFF was received
        return ::tcflow(fd, TCOOFF) == 0;
    case 2: // SETXON
        return ::tcflow(fd, TCOON) == 0;
    case escape::SetRts:
        line = TIOCM_RTS;
        return ::ioctl(fd, TIOCMBIS, &line) == 0;
    case escape::ClrRts:
        line = TIOCM_RTS;
        return ::ioctl(fd, TIOCMBIC, &line) == 0;
    case escape::SetDtr:
        line = TIOCM_DTR;
        return ::ioctl(fd, TIOCMBIS, &line) == 0;
    case escape::ClrDtr:
        line = TIOCM_DTR;
        return ::ioctl(fd, TIOCMBIC, &line) == 0;
    case 8: // SETBREAK
        return ::ioctl(fd, TIOCSBRK) == 0;
    case 9: // CLRBREAK
        return ::ioctl(fd, TIOCCBRK) == 0;
    default:
        return false;
    }
}

bool PosixSerialPort::modemStatus(uint32_t &bits)
{
    bits = 0;
    int lines = 0;
    if (!m_state || ::ioctl(m_state->fd, TIOCMGET, &lines) != 0)
        return false;
    if (lines & TIOCM_CTS)
        bits |= modem::Cts;
    if (lines & TIOCM_DSR)
        bits |= modem::Dsr;
    if (lines & TIOCM_RI)
        bits |= modem::Ring;
    if (lines & TIOCM_CD)
        bits |= modem::Rlsd;
    return true;
}

bool PosixSerialPort::createCloseSignal()
{
    if (!m_state)
        return fail(EBADF);
    return m_state->createCloseSignal() || fail(errno);
}

void PosixSerialPort::signalClose()
{
    if (m_state)
        m_state->signalClose();
}

void PosixSerialPort::destroyCloseSignal()
{
    // A thread let go after its stop wait may still poll the signal; it then
    // closes with the state.
    if (m_state && m_state.use_count() == 1)
        m_state->closeCloseSignal();
}

bool PosixSerialPort::startReader(NoticeSink sink)
{
    if (!m_state || m_state->closeRead < 0)
        return fail(EBADF);
    return m_reader.start(
        "zorv-reader", [state = m_state, sink = std::move(sink)] { runReader(state, sink); }, &m_lastError);
}

bool PosixSerialPort::startWriter(NoticeSink sink, std::shared_ptr<std::atomic<bool>> sendDataEmpty)
{
    if (!m_state || m_state->closeRead < 0 || !sendDataEmpty)
        return fail(EBADF);
    return m_writer.start(
        "zorv-writer",
        [state = m_state, sink = std::move(sink), flag = std::move(sendDataEmpty)] {
            runWriter(state, sink, flag);
        },
        &m_lastError);
}

bool PosixSerialPort::queueWrite(std::vector<char> block)
{
    return m_state && m_writer.isStarted() && m_state->queue.push(std::move(block));
}

void PosixSerialPort::finishReader(std::chrono::milliseconds wait)
{
    m_reader.finish(wait);
}

void PosixSerialPort::finishWriter(std::chrono::milliseconds wait)
{
    m_writer.finish(wait);
}

} // namespace posix
} // namespace zorv
