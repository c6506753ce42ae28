/*
 * Opens the pseudo-terminal pair the device talks through and, if wanted, a symbolic link that
 * gives the port a fixed path. Both classes acquire in the constructor, release in the destructor
 * and report failure by throwing. The link stores only the slave's path as text, so the terminal
 * must be created first and should outlive the link.
 */
#include "tools/tpms-device/PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tpmsdevice {

namespace {

// Reads errno, so call it before anything else that may change it.
std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw systemError("cannot open a pseudo-terminal");
    m_slavePath = name;

    termios tio{};
    if (tcgetattr(m_slave, &tio) != 0) {
        // The message is built before closeAll, whose close calls may overwrite errno. Closing by
        // hand is needed because a throwing constructor never runs the destructor.
        const auto error = systemError("cannot read the terminal settings");
        closeAll();
        throw error;
    }
    // Raw: no echo, no line editing, no CR/LF translation, every byte value passes.
    cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_slave, TCSANOW, &tio) != 0) {
        const auto error = systemError("cannot set the terminal to raw mode");
        closeAll();
        throw error;
    }
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // Only the master is non-blocking: a full port then fails with EAGAIN instead of stalling the
    // caller.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    closeAll();
}

void PseudoTerminal::closeAll()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

int PseudoTerminal::unreadByHost() const
{
    int count = 0;
    if (ioctl(m_slave, FIONREAD, &count) != 0)
        return 0;
    return count;
}

PortLink::PortLink(std::string linkPath, std::string target)
    : m_linkPath(std::move(linkPath)), m_target(std::move(target))
{
    struct stat st
    {
    };
    // lstat examines the link itself, so a link whose target is gone still counts as a link and
    // can be replaced.
    if (lstat(m_linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        throw std::runtime_error("cannot make the link " + m_linkPath +
                                 ": a file that is not a link is there");
    // Made under a temporary name and renamed over the old link, so the path never
    // points nowhere while it is replaced.
    const std::string temp = m_linkPath + ".tmp" + std::to_string(getpid());
    ::unlink(temp.c_str());
    if (::symlink(m_target.c_str(), temp.c_str()) != 0)
        throw systemError("cannot make the link " + m_linkPath);
    if (::rename(temp.c_str(), m_linkPath.c_str()) != 0) {
        const auto error = systemError("cannot make the link " + m_linkPath);
        ::unlink(temp.c_str());
        throw error;
    }
}

PortLink::~PortLink()
{
    // Only our own link goes: another stand-in may have taken the path over since.
    std::vector<char> buffer(m_target.size() + 2);
    // readlink cuts long targets silently. The spare room in the buffer lets a longer target show
    // up as longer, so it cannot be mistaken for ours.
    const auto n = ::readlink(m_linkPath.c_str(), buffer.data(), buffer.size());
    if (n >= 0 && std::string(buffer.data(), static_cast<std::size_t>(n)) == m_target)
        ::unlink(m_linkPath.c_str());
}

} // namespace tpmsdevice
