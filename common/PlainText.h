#pragma once

#include <QString>

// Text from outside (a catalogue, a journal) on a terminal or in a script's
// pipe: nothing in it may end a line or a cell early, or reach the terminal as a control sequence (a
// cell that retitles the terminal, a region name that prints as two regions).
namespace PlainText {

// `text` with a backslash, tab, line feed and carriage return written `\\`,
// `\t`, `\n` and `\r`; every other control character (C0, DEL, C1) written
// `\xNN`, the line and paragraph separators `\u2028` and `\u2029`, and a byte of
// a file name that is no text (DirListing's file-name text) `\xNN` too.
QString escaped(const QString &text);

} // namespace PlainText
