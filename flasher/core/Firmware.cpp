#include "flasher/core/Firmware.h"

#include "common/DataMath.h"
#include "flasher/core/DeviceFrames.h"

#include <QBitArray>
#include <QFile>
#include <QFileInfo>

using namespace FirmwareLayout;

namespace {

// The checksum a line must carry: the two's complement of the byte sum of its
// count, address, type and data, as two upper-case hex digits.
QByteArray lineChecksum(const QByteArray &headerHex, const QByteArray &data)
{
    const int sum = DataMath::ByteSum(DataMath::HexToBytes(headerHex) + data);
    return DataMath::BytesToHex(QByteArray(1, char((256 - sum) % 256)));
}

// Longest line worth reading whole: anything longer is a format error anyway.
constexpr qint64 kMaxLine = 256;

} // namespace

Firmware::Firmware() : m_image(kImageSize, '\0') {}

QByteArray Firmware::GetData(int Addr, int Len) const
{
    QByteArray out;
    for (int offset = Addr; offset < Addr + Len; ++offset) {
        if (offset >= 0 && offset < kFirmwareBytes)
            out += m_image[offset];
    }
    return out;
}

bool Firmware::Read43DataLine(const QByteArray &Linetxt)
{
    if (Linetxt.size() != kDataLineLength || Linetxt[0] != ':')
        return false;
    FileDataLine line;
    line.DataHead = Linetxt.left(1);
    line.LenHex = Linetxt.mid(1, 2);
    line.AddrHex = Linetxt.mid(3, 4);
    line.DataTypeHex = Linetxt.mid(7, 2);
    line.DataHex = Linetxt.mid(9, 32);
    line.CrcHex = Linetxt.right(2);

    line.DataType = DataMath::HexToInt(line.DataTypeHex);
    if (line.DataType != 0)
        return false;
    line.Len = DataMath::HexToInt(line.LenHex);
    if (line.Len != 16)
        return false;
    for (char c : line.DataHex) {
        if (!DataMath::isHexDigit(c))
            return false;
    }
    line.Data = DataMath::HexToBytes(line.DataHex);
    // Compared as text: a checksum written in lower case does not match.
    if (line.CrcHex != lineChecksum(Linetxt.mid(1, 8), line.Data))
        return false;

    line.Addr = DataMath::HexToInt(line.AddrHex);
    for (int k = 0; k < 16; ++k) {
        if (line.Addr + k > kFirmwareBytes)
            return false; // the bytes before it stay written
        m_image[line.Addr + k] = line.Data[k];
    }
    return true;
}

bool Firmware::Read11DataLine(const QByteArray &Linetxt)
{
    if (Linetxt.size() != kEndLineLength || Linetxt[0] != ':')
        return false;
    if (DataMath::HexToInt(Linetxt.mid(7, 2)) != 1)
        return false;
    if (DataMath::HexToInt(Linetxt.mid(1, 2)) != 0)
        return false;
    return Linetxt.right(2) == lineChecksum(Linetxt.mid(1, 8), {});
}

Firmware::LoadResult Firmware::OpenFirmwareFile(const QString &PathFilename)
{
    const QFileInfo info(PathFilename);
    if (info.isDir())
        throw EInOutError(QStringLiteral("%1: is a folder, not a firmware file").arg(PathFilename));
    // Opening a FIFO or a device would wait for a writer, or read for ever.
    if (info.exists() && !info.isFile())
        throw EInOutError(QStringLiteral("%1: not a regular file").arg(PathFilename));
    QFile file(PathFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(PathFilename, file.errorString()));

    // Every load starts from an empty image, so that nothing of an earlier
    // firmware can reach a sensor through bytes this file does not cover.
    m_image.fill('\0');
    QBitArray covered(kFirmwareBytes);
    bool endLineSeen = false;

    LoadResult result;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(kMaxLine);
        if (line.isEmpty() && file.error() != QFile::NoError)
            throw EInOutError(QStringLiteral("%1: %2").arg(PathFilename, file.errorString()));
        ++result.lines;
        const bool complete = line.endsWith('\n') || file.atEnd();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        bool good = false;
        try {
            if (complete && line.size() == kDataLineLength) {
                good = Read43DataLine(line);
                if (good) {
                    const int addr = DataMath::HexToInt(line.mid(3, 4));
                    for (int k = 0; k < kDataLineBytes && addr + k < kFirmwareBytes; ++k)
                        covered.setBit(addr + k);
                }
            } else if (complete && line.size() == kEndLineLength) {
                good = Read11DataLine(line);
                endLineSeen = endLineSeen || good;
            }
        } catch (const EConvertError &e) {
            throw EHexLineError(e.message(), result.lines);
        }
        if (!good) {
            result.badLine = result.lines;
            return result;
        }
    }
    // A short file would send zeros where its missing lines should be, and a
    // file without its end line may have been cut off in the middle.
    if (covered.count(true) != kFirmwareBytes || !endLineSeen) {
        result.incomplete = true;
        return result;
    }
    buildBlocks(result.lines);
    result.ok = true;
    return result;
}

void Firmware::buildBlocks(int lines)
{
    // Every block is built from the image, however many lines the file had: a
    // short file never leaves an earlier firmware's blocks in the table.
    for (int i = 0; i < kBlockCount; ++i) {
        FileDataLine &entry = m_blocks[size_t(i)];
        entry = FileDataLine();
        entry.DataHead = DeviceFrames::kBlockHead;
        entry.Addr = i * kBlockSize;
        entry.Data = GetData(i * kBlockSize, kBlockSize);
        entry.AddrHex = DataMath::BytesToHex(DeviceFrames::blockAddress(quint32(entry.Addr)));
        entry.CrcHex = DataMath::BytesToHex(
            QByteArray(1, char(DeviceFrames::blockChecksum(quint32(entry.Addr), entry.Data))));
    }
    // The check code covers what the file described, bounded by the firmware.
    const int span = qBound(0, (lines - 1) * 16, kFirmwareBytes);
    unsigned sum = 0;
    for (int i = 0; i < span; ++i)
        sum += static_cast<unsigned char>(m_image[i]);
    sum &= 0xFFFFu;
    QByteArray lowFirst;
    lowFirst += char(sum & 0xFF);
    lowFirst += char(sum >> 8);
    m_libCheckCode = DataMath::BytesToHex(lowFirst);
}

int Firmware::builtBlocks() const
{
    int n = 0;
    for (int i = 0; i < kBlockCount; ++i)
        n += m_blocks[size_t(i)].built() ? 1 : 0;
    return n;
}

QByteArray Firmware::initialCode() const
{
    return m_image.mid(kInitialCodeOffset, 4);
}
