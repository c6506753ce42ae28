#include "flasher/serial/PosixLineSpeed.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifdef __linux__
// Not <termios.h>: this unit talks to the kernel's termios2 directly.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include "flasher/serial/PosixLineSettings.h"

#include <termios.h>
#endif

namespace zorv::posix {

namespace {

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

} // namespace

#ifdef __linux__

namespace {

// A driver may settle on the nearest rate its clock divides to; a line still
// works when both ends are within a few per cent. A driver that clamps to its
// highest rate (921600 asked of a 115200 port) is far outside that.
bool closeEnough(uint32_t actual, uint32_t wanted)
{
    return std::llabs(int64_t(actual) - int64_t(wanted)) * 100 <= int64_t(wanted) * 3;
}

} // namespace

struct SavedLine::Data
{
    termios2 line{};
};

bool setLineSpeed(int fd, uint32_t baud, std::string &error)
{
    if (baud == 0) {
        error = errorText(EINVAL);
        return false;
    }
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        error = errorText(errno);
        return false;
    }
    // The speed table's rates arrive here already set by the line settings;
    // writing them again would only reprogram the UART.
    if (t.c_ospeed != baud || t.c_ispeed != baud) {
        // Input speed bits cleared: input follows the output speed.
        t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
        t.c_cflag |= BOTHER;
        t.c_ispeed = baud;
        t.c_ospeed = baud;
        if (::ioctl(fd, TCSETS2, &t) != 0 || ::ioctl(fd, TCGETS2, &t) != 0) {
            error = errorText(errno);
            return false;
        }
    }
    if (!closeEnough(t.c_ospeed, baud)) {
        error = "the port runs at " + std::to_string(t.c_ospeed) + " baud, not " + std::to_string(baud);
        return false;
    }
    return true;
}

bool SavedLine::take(int fd)
{
    auto data = std::make_unique<Data>();
    if (::ioctl(fd, TCGETS2, &data->line) != 0)
        return false;
    m_data = std::move(data);
    return true;
}

bool SavedLine::restore(int fd) const
{
    return m_data && ::ioctl(fd, TCSETS2, &m_data->line) == 0;
}

#else

struct SavedLine::Data
{
    termios line{};
};

bool setLineSpeed(int fd, uint32_t baud, std::string &error)
{
    // Without termios2 the speed table's rates are all there is, and the line
    // settings have set the rate already when the table has it.
    const speed_t speed = speedFor(baud);
    termios t{};
    if (speed == B0) {
        error = errorText(EINVAL);
        return false;
    }
    if (::tcgetattr(fd, &t) != 0) {
        error = errorText(errno);
        return false;
    }
    if (::cfgetospeed(&t) != speed) {
        error = "the port does not take " + std::to_string(baud) + " baud";
        return false;
    }
    return true;
}

bool SavedLine::take(int fd)
{
    auto data = std::make_unique<Data>();
    if (::tcgetattr(fd, &data->line) != 0)
        return false;
    m_data = std::move(data);
    return true;
}

bool SavedLine::restore(int fd) const
{
    return m_data && ::tcsetattr(fd, TCSANOW, &m_data->line) == 0;
}

#endif

SavedLine::SavedLine() = default;
SavedLine::~SavedLine() = default;

} // namespace zorv::posix
