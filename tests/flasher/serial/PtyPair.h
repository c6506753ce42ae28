#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <thread>

// A pseudo-terminal pair: the slave path plays the serial port, the master is
// the device end. The slave descriptor is kept open so the line settings the
// component writes can be read back and the master never sees a hang-up
// before the test wants one.
struct PtyPair
{
    int master = -1;
    int slave = -1;
    std::string path;

    PtyPair()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        path = name;
        termios t{};
        ::tcgetattr(master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    ~PtyPair()
    {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master >= 0 && slave >= 0; }

    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    bool send(const std::string &bytes) const
    {
        return ::write(master, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Reads from the master until `count` bytes came or `timeoutMs` of silence.
    std::string receive(std::size_t count, int timeoutMs = 10000) const
    {
        std::string got;
        char buf[4096];
        while (got.size() < count) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, std::size_t(n));
        }
        return got;
    }
};
