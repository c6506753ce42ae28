#pragma once

#include "common/DataMath.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <stdexcept>

// One firmware-file line, and one entry of the block table sent to the device.
struct FileDataLine
{
    QByteArray DataHead;
    QByteArray LenHex;
    qint32 Len = 0;
    QByteArray AddrHex;
    qint32 Addr = 0;
    QByteArray DataTypeHex;
    qint32 DataType = 0;
    QByteArray DataHex;
    QByteArray Data;
    QByteArray CrcHex;

    bool built() const { return !DataHead.isEmpty(); }
};

// A firmware file that cannot be opened or read.
class EInOutError : public std::runtime_error
{
public:
    explicit EInOutError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A count, type or (checksummed) address field that is not hex stopped the
// load: the conversion error, and the line it stopped at.
class EHexLineError : public EConvertError
{
public:
    EHexLineError(const QString &message, int line) : EConvertError(message), m_line(line) {}
    int line() const { return m_line; }

private:
    int m_line;
};

namespace FirmwareLayout {
constexpr int kImageSize = 5633; // offsets 0..5632; 5632 is never sent or summed
constexpr int kFirmwareBytes = 5632;
constexpr int kBlockSize = 32;
constexpr int kBlockCount = 176;
constexpr int kBlockTableSize = 177; // entry 176 is never used
constexpr int kInitialCodeOffset = 5575;
constexpr int kDataLineLength = 43;
constexpr int kEndLineLength = 11;
constexpr int kDataLineBytes = 16;
// A whole firmware file: a data line per 16 bytes of the firmware, and the end line.
constexpr int kCompleteLines = kFirmwareBytes / kDataLineBytes + 1;
} // namespace FirmwareLayout

// The firmware image and what the device protocol needs from it: the block
// commands and the expected check code.
class Firmware
{
public:
    struct LoadResult
    {
        bool ok = false;
        int lines = 0;   // lines read, the bad one included
        int badLine = 0; // first bad line, 0 when none
        // Every line was good, but the data lines left part of the firmware
        // unwritten, or no end line closed the file: nothing may be sent from it.
        bool incomplete = false;
    };

    Firmware();

    // Reads a .tphe file. A bad line, or a file whose data lines do not cover
    // the whole firmware or that has no end line, fails the load (blocks and
    // check code untouched). Throws EInOutError when the file is not a regular
    // file or cannot be read, and EHexLineError ("Illegal character in hex
    // string") for a non-hex count, type or (checksummed) address; then nothing
    // but the image has changed.
    LoadResult OpenFirmwareFile(const QString &PathFilename);

    // Check one line and apply it to the image; false rejects the line.
    bool Read43DataLine(const QByteArray &Linetxt);
    bool Read11DataLine(const QByteArray &Linetxt);

    // Image bytes at Addr..Addr+Len-1, leaving out offsets past the firmware.
    QByteArray GetData(int Addr, int Len) const;

    const QByteArray &image() const { return m_image; }
    const std::array<FileDataLine, FirmwareLayout::kBlockTableSize> &blockTable() const { return m_blocks; }
    const FileDataLine &block(int index) const { return m_blocks.at(size_t(index)); }
    int builtBlocks() const;
    const QByteArray &LibCheckCode() const { return m_libCheckCode; }
    // The four bytes of the sensor's initial code, most significant first.
    QByteArray initialCode() const;

    // The block command of one block table entry in the five parts it is
    // written in: head, address, data, checksum, CR LF (50 bytes together).
    QList<QByteArray> blockCommandParts(int index) const;
    // The same command as the device receives it.
    QByteArray blockCommand(int index) const;

private:
    void buildBlocks(int lines);

    QByteArray m_image;
    std::array<FileDataLine, FirmwareLayout::kBlockTableSize> m_blocks;
    QByteArray m_libCheckCode;
};

namespace FirmwareText {

// Two-character groups in reverse order: 1A2B3C4D gives 4D3C2B1A.
QByteArray H2L(const QByteArray &Data);

// For a file name without folder: the part before its last "."; no "." gives "".
QString ExtractFileNameNoExt(const QString &FileName);

// The path as the window's path label shows it: whole up to 29 characters,
// otherwise shortened in front of the file name around "..." and a separator.
QString shortenedPath(const QString &path);

// Resolves a firmware path or a name. A text whose last ".", separator or ":"
// is a "." is a path (found when it exists); anything else is a name matched
// as a case-sensitive prefix of the file names in `firmwarePath`, first in
// listing order. Empty result: not found.
QString FindFirmwareFile(const QString &FirmwareFile, const QString &firmwarePath);

// Round half to even, as the firmware and progress arithmetic does.
int roundHalfEven(double value);

// Writing .tphe text, the counterpart of the loader. Lines come without a line end.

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

} // namespace FirmwareText
