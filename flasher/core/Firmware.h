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
// table (address, data and the checksum the device must echo for each block)
// and the expected check code.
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

private:
    void buildBlocks(int lines);

    QByteArray m_image;
    std::array<FileDataLine, FirmwareLayout::kBlockTableSize> m_blocks;
    QByteArray m_libCheckCode;
};
