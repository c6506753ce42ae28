/*
 * Gets and sets a terminal's rate by ioctl; BOTHER makes the kernel take the numeric speeds, and
 * cleared input bits tie input to output.
 */
#include "PtySpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace ptyspeed {

uint32_t outputSpeed(int fd)
{
    termios2 t{};
    return ::ioctl(fd, TCGETS2, &t) == 0 ? t.c_ospeed : 0;
}

bool setSpeed(int fd, uint32_t baud)
{
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER;
    t.c_ispeed = t.c_ospeed = baud;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

} // namespace ptyspeed
