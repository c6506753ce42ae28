#include "PosixSerialPort.h"

#include "PosixLineSettings.h"
#include "PosixPortState.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zorv {

std::unique_ptr<SerialPort> createSerialPort()
{
    return std::make_unique<posix::PosixSerialPort>();
}

namespace posix {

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

SerialPort::OpenResult PosixSerialPort::open(const std::string &name)
{
    if (m_state)
        return OpenResult::Ok;
    const std::string path = devicePath(name);
    if (path.find('\0') != std::string::npos)
        return OpenResult::CannotOpen;
    // Non-blocking: neither a missing carrier nor a FIFO can hold the open up.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return OpenResult::CannotOpen;
    if (!::isatty(fd)) {
        ::close(fd);
        return OpenResult::NotACommPort;
    }
    // No sharing: further opens fail with EBUSY (except for the superuser).
    ::ioctl(fd, TIOCEXCL);
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    m_state = std::make_shared<PortState>(fd);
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
        return false;
    const int fd = m_state->fd;
    m_state->ignoreNull = (settings.flags & lineflag::Null) != 0;
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    bool ok = applyLineSettings(t, settings);
    ok = ::tcsetattr(fd, TCSANOW, &t) == 0 && ok;
    // Pseudo-terminals have no modem lines: these fail there, harmlessly.
    const ModemLines lines = modemLinesFor(settings.flags);
    if (lines.raise)
        ::ioctl(fd, TIOCMBIS, &lines.raise);
    if (lines.lower)
        ::ioctl(fd, TIOCMBIC, &lines.lower);
    return ok;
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
    return m_state && m_state->createCloseSignal();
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
        return false;
    return m_reader.start([state = m_state, sink = std::move(sink)] { runReader(state, sink); });
}

bool PosixSerialPort::startWriter(NoticeSink sink, std::shared_ptr<std::atomic<bool>> sendDataEmpty)
{
    if (!m_state || m_state->closeRead < 0 || !sendDataEmpty)
        return false;
    return m_writer.start([state = m_state, sink = std::move(sink), flag = std::move(sendDataEmpty)] {
        runWriter(state, sink, flag);
    });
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
