#pragma once

#include <cstdio>

// What a command-line tool asks of the stream it writes to or reads from.
namespace Terminal {

// The stream is a terminal a person reads or types at: on Windows a console,
// never the NUL device, a pipe or a file (all of which a C runtime may call a
// character device).
bool isTerminal(FILE *stream);

// Has the terminal of `stream` take the control sequences that erase to the
// end of a line (a Windows console takes them once asked to); whether it does.
bool takesControlSequences(FILE *stream);

} // namespace Terminal
