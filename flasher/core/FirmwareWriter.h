#pragma once

#include <QByteArray>

// Writing .tphe text, the counterpart of the firmware loader: the demo bundle's
// firmware files and the tests' fixtures. Lines come without a line end.
namespace FirmwareWriter {

// One Intel-HEX record with the fields as given (count, 16-bit address, type,
// data) and the checksum that makes its byte sum zero; a count that does not
// match the data is written as it is.
QByteArray hexRecord(int count, int address, int type, const QByteArray &data);

// A data line: the 16 bytes of `data16` at `address`.
QByteArray dataLine(int address, const QByteArray &data16);

// The end line, ":00000001FF".
QByteArray endLine();

// A whole file: a data line per 16 bytes of the 5632-byte image (352 lines),
// then the end line, each followed by `eol`.
QByteArray tpheText(const QByteArray &image5632, const QByteArray &eol = "\r\n");

} // namespace FirmwareWriter
