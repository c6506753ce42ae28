/*
 * Tells whether a stream is a terminal and whether it obeys control sequences. On Windows the
 * console mode answers both, and asking may switch the mode on; elsewhere isatty() decides both.
 */
#include "common/Terminal.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace Terminal {

#ifdef Q_OS_WIN

namespace {

HANDLE consoleOf(FILE *stream)
{
    if (!stream)
        return INVALID_HANDLE_VALUE;
    const int fd = _fileno(stream);
    // A stream without an open file has a negative descriptor, which must not reach
    // _get_osfhandle().
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

bool isTerminal(FILE *stream)
{
    // Only a console has a console mode.
    const HANDLE handle = consoleOf(stream);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool takesControlSequences(FILE *stream)
{
    const HANDLE handle = consoleOf(stream);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        return true;
    // The other mode bits are kept; a console that refuses the flag makes this false.
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

#else

bool isTerminal(FILE *stream)
{
    return stream && ::isatty(::fileno(stream));
}

bool takesControlSequences(FILE *stream)
{
    return isTerminal(stream);
}

#endif

} // namespace Terminal
