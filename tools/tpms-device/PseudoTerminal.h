#pragma once

#include <string>

namespace tpmsdevice {

// A pseudo-terminal pair in raw mode. The stand-in talks on the master side; the host
// opens the slave by its path like a serial port. The slave stays open here as well, so
// the host may close and reopen the port any number of times without the master seeing
// a hang-up (which would make poll() report POLLHUP without end).
class PseudoTerminal
{
public:
    PseudoTerminal(); // throws std::runtime_error with the reason
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int masterFd() const { return m_master; }
    const std::string &slavePath() const { return m_slavePath; }
    // Bytes written by the stand-in that the host has not read yet.
    int unreadByHost() const;

private:
    void closeAll();

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// A symbolic link to the port, made for the lifetime of this object. An existing
// symbolic link at the path is replaced; any other file there is left alone (refused).
class PortLink
{
public:
    PortLink(std::string linkPath, std::string target); // throws std::runtime_error
    ~PortLink();
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;

private:
    std::string m_linkPath;
    std::string m_target;
};

} // namespace tpmsdevice
