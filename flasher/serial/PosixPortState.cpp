#include "flasher/serial/PosixPortState.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace zorv::posix {

PortState::~PortState()
{
    closeCloseSignal();
    if (fd >= 0) {
        // A terminal used as the port (the user's own, say) goes back to how
        // it was found, while the lock still keeps others off it.
        savedLine.restore(fd);
        // The exclusive mark belongs to the terminal, not to the descriptor: a
        // terminal another process keeps open (the device end of a
        // pseudo-terminal) would stay locked for every later open.
        ::ioctl(fd, TIOCNXCL);
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

bool PortState::createCloseSignal()
{
    if (closeRead >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (int f : fds) {
        ::fcntl(f, F_SETFD, FD_CLOEXEC);
        ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) | O_NONBLOCK);
    }
    closeRead = fds[0];
    closeWrite = fds[1];
    return true;
}

void PortState::signalClose()
{
    // One byte that nobody reads: the pipe stays readable, like a manual-reset event.
    if (closeWrite >= 0 && !closeSignalled()) {
        const char one = 1;
        ssize_t r;
        do {
            r = ::write(closeWrite, &one, 1);
        } while (r < 0 && errno == EINTR);
    }
    queue.close();
}

void PortState::closeCloseSignal()
{
    if (closeRead >= 0)
        ::close(closeRead);
    if (closeWrite >= 0)
        ::close(closeWrite);
    closeRead = closeWrite = -1;
}

bool PortState::closeSignalled() const
{
    if (closeRead < 0)
        return false;
    pollfd p{closeRead, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

Timeouts PortState::timeouts() const
{
    std::lock_guard lock(m_mutex);
    return m_timeouts;
}

void PortState::setTimeouts(const Timeouts &t)
{
    std::lock_guard lock(m_mutex);
    m_timeouts = t;
}

} // namespace zorv::posix
