#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Line speed and the whole line state through Linux's termios2 calls, which
// take any rate (BOTHER) and read back the rate the driver actually set. Kept
// apart from everything that includes <termios.h>: the kernel's
// <asm/termbits.h> defines a `struct termios` of its own. Other POSIX systems
// get the termios speed table and nothing more.
namespace zorv::posix {

// Sets input and output speed to `baud` unless the port already runs at it,
// then reads the rate back. False, with the reason in `error`, when the
// system refuses the rate or the driver settled on a rate off by more than
// an asynchronous line tolerates. 0 is refused: it would hang the line up.
bool setLineSpeed(int fd, uint32_t baud, std::string &error);

// A terminal's complete line settings, speed included, as the port had them
// when it was opened, to put back when it is closed.
class SavedLine
{
public:
    SavedLine();
    ~SavedLine();
    SavedLine(const SavedLine &) = delete;
    SavedLine &operator=(const SavedLine &) = delete;

    // False when the settings cannot be read; restore() then does nothing.
    bool take(int fd);
    bool restore(int fd) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace zorv::posix
