/*
 * Translates line settings into termios fields and modem-line bits without touching a descriptor;
 * putting them into effect is left to the caller. RTS is split between the two functions:
 * handshaking becomes a termios flag, while a fixed level is returned as a line to raise or lower.
 */
#include "flasher/serial/PosixLineSettings.h"

#include <sys/ioctl.h>

namespace zorv::posix {

speed_t speedFor(uint32_t baudRate)
{
    struct Rate
    {
        uint32_t baud;
        speed_t speed;
    };
    static constexpr Rate rates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},
#ifdef B460800
        {460800, B460800},
#endif
#ifdef B500000
        {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000},
        {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
        {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
#endif
    };
    for (const Rate &r : rates) {
        if (r.baud == baudRate)
            return r.speed;
    }
    // A baud rate of 0 ends here too, so callers can treat B0 purely as "no constant".
    return B0;
}

bool applyLineSettings(termios &t, const LineSettings &s)
{
    // Raw binary line: no translation, no echo, no signals, no output processing.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                           INPCK | IGNPAR);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CSIZE is a field of several bits, so it must be emptied before a size is or-ed in; otherwise
    // the old and new sizes would mix.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB);
#ifdef CMSPAR
    t.c_cflag &= ~tcflag_t(CMSPAR);
#endif
#ifdef CRTSCTS
    t.c_cflag &= ~tcflag_t(CRTSCTS);
#endif
    t.c_cflag |= CLOCAL | CREAD;
    // With both at 0, read() returns at once, with 0 bytes when nothing is queued. The read loop
    // takes 0 as the end of the line, so it reads only after poll() has reported the port.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    switch (s.byteSize) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }

    // 1 is odd, 2 even, 3 mark and 4 space: with CMSPAR the parity bit is constant, and PARODD
    // selects 1 over 0. Where CMSPAR is not defined, 3 and 4 fall to the default and give no
    // parity.
    switch (s.parity) {
    case 1:
        t.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        t.c_cflag |= PARENB;
        break;
#ifdef CMSPAR
    case 3:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
#endif
    default:
        break;
    }

    // termios has no one and a half stop bits: two is the nearest.
    if (s.stopBits != 0)
        t.c_cflag |= CSTOPB;

    // Concerns checking of received bytes only; whether a parity bit is on the line at all was
    // decided by the switch above.
    if (s.flags & lineflag::Parity)
        t.c_iflag |= INPCK;
    if (s.flags & lineflag::OutX)
        t.c_iflag |= IXON;
    if (s.flags & lineflag::InX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = cc_t(s.xonChar);
    t.c_cc[VSTOP] = cc_t(s.xoffChar);

#ifdef CRTSCTS
    // termios couples CTS output flow and RTS handshaking in one flag.
    const bool rtsHandshake = (s.flags & lineflag::RtsControlMask) == lineflag::RtsControlHandshake;
    if ((s.flags & lineflag::OutxCtsFlow) || rtsHandshake)
        t.c_cflag |= CRTSCTS;
#endif

    // Looked up last, so that an unlisted rate still leaves the other settings applied.
    const speed_t speed = speedFor(s.baudRate);
    if (speed == B0)
        return false;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

// A line set in neither mask is to be left alone, which is how RTS comes out under handshaking.
ModemLines modemLinesFor(uint32_t flags)
{
    ModemLines lines;
    // Enabled and handshake both leave DTR up (termios has no DTR handshake).
    if ((flags & lineflag::DtrControlMask) == 0)
        lines.lower |= TIOCM_DTR;
    else
        lines.raise |= TIOCM_DTR;
    switch (flags & lineflag::RtsControlMask) {
    case 0:
        lines.lower |= TIOCM_RTS;
        break;
    case lineflag::RtsControlHandshake:
        break; // the driver drives RTS (CRTSCTS)
    default:
        lines.raise |= TIOCM_RTS;
        break;
    }
    return lines;
}

} // namespace zorv::posix
