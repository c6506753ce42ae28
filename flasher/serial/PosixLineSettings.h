#pragma once

#include "flasher/serial/SerialDefs.h"

#include <termios.h>

namespace zorv::posix {

// termios speed constant for a baud rate; B0 when the system has none for it.
speed_t speedFor(uint32_t baudRate);

// Writes the line settings into `t` (raw mode, receiver on, modem lines not
// controlling the open). Returns false when the baud rate has no termios
// constant: the speed in `t` then stays as it was, for setLineSpeed() to set;
// everything else is applied all the same. Settings termios cannot
// express (XON/XOFF limits, continue-on-XOFF, DSR flow and sensitivity, the
// end-of-input and event characters, a replacement character other than 0)
// are left out; discarding zero bytes is done by the reader.
bool applyLineSettings(termios &t, const LineSettings &s);

// The modem lines (TIOCM_DTR, TIOCM_RTS) the line settings raise and lower.
struct ModemLines
{
    int raise = 0;
    int lower = 0;
};
ModemLines modemLinesFor(uint32_t flags);

} // namespace zorv::posix
