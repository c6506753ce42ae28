#pragma once

#include <cstdint>

// The speed a terminal runs at, read and set through the kernel's termios2,
// which carries any rate (the termios speed table has no 7200 or 14400). In a
// unit of its own: <asm/termbits.h> clashes with <termios.h>.
namespace ptyspeed {

// The output speed; 0 when it cannot be read.
uint32_t outputSpeed(int fd);
bool setSpeed(int fd, uint32_t baud);

} // namespace ptyspeed
