#pragma once

#include <QByteArray>
#include <QStringList>

// Sheet lines the way the catalogue's sheets are written, for demo data, tests
// and benchmarks.
namespace SheetFile {

// A header line of plain titles, then data lines whose first field is `marker`
// and whose other non-empty cells are hex-coded in the code page in force, each
// followed by `endChar`. Lines end in CR LF. Titles and the marker are written
// as they stand: the format has no quoting, so a comma or line end in them
// splits the line.
QByteArray headerLine(const QStringList &titles);
QByteArray dataLine(const QStringList &cells, const QByteArray &marker = "1", char endChar = 'H');

} // namespace SheetFile
