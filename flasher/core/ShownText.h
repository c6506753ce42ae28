#pragma once

#include <QString>

#include <functional>

// How the window and tpms-flash show file names, paths and percentages.
namespace ShownText {

// For a file name without folder: the part before its last "."; no "." gives "".
QString ExtractFileNameNoExt(const QString &FileName);

// The path as the window's path label shows it: whole up to 29 characters,
// otherwise shortened in front of the file name around "..." and a separator.
QString shortenedPath(const QString &path);

// Round half to even, as the progress arithmetic does (block 22 of 176 is 12%).
int roundHalfEven(double value);

// How wide a text is drawn, in the unit of the width it must fit.
using TextWidth = std::function<int(const QString &)>;

// A status text made to fit `width`: whole when it fits; otherwise its long
// runs of Latin characters without blanks (paths, device bytes), longest first,
// lose their middle to "…" (keeping a few characters at each end), and only
// when that is not enough the text loses its end.
QString fitted(const QString &text, int width, const TextWidth &measure);

} // namespace ShownText
