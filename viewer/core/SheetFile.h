#pragma once

#include "viewer/core/SheetData.h"

#include <QString>

#include <functional>

class QIODevice;

// The reader of a maker's sheet file: the file opened safely, its lines
// counted, then read one by one into the decoder (SheetDecoder), which makes
// them rows.
namespace SheetFile {

constexpr int kColumns = SheetData::kColumns;

// Counts the file's lines (an empty line counts; a last line without its line
// end counts). False when the file does not exist or cannot be opened or read.
bool CountCsvLines(const QString &path, int *lines);

// Reads a sheet: fields cut at every comma, lines whose first field is empty
// skipped, the first record the header (its first cell `idText`), the rest
// numbered from 1 with every other non-empty field hex-coded (last character
// dropped, the rest decoded with HexToBytes and read through the code page in
// force) unless `DecryptFlag`. Every cell is read through the code page.
//
// A line ends at LF or at the end of the file, and a CR just before that end is
// dropped; a CR elsewhere is data. A file that grows or shrinks between counting
// and reading never writes outside the grid: lines past the count are not read.
// Only ordinary files are read: a folder, FIFO, socket or device, and a file of
// the kernel's (/proc, /sys and their kin, also behind a link), gives `opened`
// false at once, and so does a file whose grid would not fit in memory. What a
// file holds is read as far as its size when opened: a file that says it is
// empty and yet reads data is refused, and a read that would wait for data
// fails instead of waiting.
//
// `progress` (may be empty) is called after every line read (100,000 times for
// a sheet of 100,000 lines) with r * 100 / N rounded half to even, r the records
// so far: a caller that draws should redraw only when the value changes.
// `stopRequested` (may be empty) is asked before every line and every block
// counted; once it says true the reading ends with `opened` false, so that a
// window closed or a build stopped never waits for the rest of a large file.
SheetData OpenCSVFile(const QString &PathFilename, bool DecryptFlag, const QString &idText,
                      const std::function<void(int percent)> &progress = {},
                      const std::function<bool()> &stopRequested = {});

// r * 100 / n taken to the nearest whole number, a half to the even neighbour:
// the percentage a reader reports after r of n lines.
int progressPercent(qint64 r, qint64 n);

// The reading step of OpenCSVFile, on a device open at the start of the sheet:
// reads at most `lines` lines, the count taken before. Lines past it are left
// unread; when the device ends sooner the rows it did not reach stay blank, and a
// read error ends the reading with `opened` false and the rows read so far kept.
SheetData readSheet(QIODevice &device, int lines, bool DecryptFlag, const QString &idText,
                    const std::function<void(int percent)> &progress = {},
                    const std::function<bool()> &stopRequested = {});

} // namespace SheetFile
