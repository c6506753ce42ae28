#pragma once

#include <QString>

// Text from outside (a catalogue, a journal, a file name, an argument) shown
// by the programs: nothing in it may end a line or a cell early, reach a
// terminal as a control sequence (a cell that retitles the terminal, a region
// name that prints as two regions), or turn the rest of a line around (a right-
// to-left override in a model cell that shows the years after it backwards).
namespace PlainText {

// The characters that change the direction text is laid out in without being
// drawn: the embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069)
// and the direction marks (U+200E, U+200F, U+061C).
bool isDirectionControl(char16_t u);

// `text` for a terminal or a script's pipe: a backslash, tab, line feed and
// carriage return written `\\`, `\t`, `\n` and `\r`; every other control
// character (C0, DEL, C1) written `\xNN`; the line and paragraph separators and
// the direction controls `\uNNNN`; and a byte of a file name that is no text
// (DirListing's file-name text) `\xNN` too.
QString escaped(const QString &text);

// `text` as one line of a label: each run of control characters (C0, DEL,
// C1), line and paragraph separators becomes one blank, and the direction
// controls are dropped, so that the text can neither break the line nor
// reorder what stands beside it. Everything else, blanks included, stays.
QString oneLine(const QString &text);

} // namespace PlainText
