#pragma once

#include <QString>

// How the window and tpms-flash show file names, paths and percentages.
namespace ShownText {

// For a file name without folder: the part before its last "."; no "." gives "".
QString ExtractFileNameNoExt(const QString &FileName);

// The path as the window's path label shows it: whole up to 29 characters,
// otherwise shortened in front of the file name around "..." and a separator.
QString shortenedPath(const QString &path);

// Round half to even, as the progress arithmetic does (block 22 of 176 is 12%).
int roundHalfEven(double value);

} // namespace ShownText
