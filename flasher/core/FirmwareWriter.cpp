/*
 * Renders a firmware image as checksummed hex text, building each line, the end line included,
 * through hexRecord.
 */
#include "flasher/core/FirmwareWriter.h"

#include "common/DataMath.h"
#include "flasher/core/Firmware.h"

namespace FirmwareWriter {

QByteArray hexRecord(int count, int address, int type, const QByteArray &data)
{
    const char fields[] = {char(count), char(address >> 8), char(address & 0xFF), char(type)};
    const QByteArray header(fields, sizeof fields);
    const int sum = DataMath::ByteSum(header + data);
    // The end line sums to 1, so its checksum is 255, written FF; the remainder turns the 256 of a
    // zero sum into 0.
    const QByteArray checksum(1, char((256 - sum) % 256));
    return ':' + DataMath::BytesToHex(header) + DataMath::BytesToHex(data) + DataMath::BytesToHex(checksum);
}

QByteArray dataLine(int address, const QByteArray &data16)
{
    return hexRecord(int(data16.size()), address, 0, data16);
}

QByteArray endLine()
{
    return hexRecord(0, 0, 1, {});
}

QByteArray tpheText(const QByteArray &image5632, const QByteArray &eol)
{
    QByteArray text;
    // The last data line starts at 5616; an image shorter than 5632 bytes gives lines with a
    // smaller count.
    for (int address = 0; address < FirmwareLayout::kFirmwareBytes; address += 16)
        text += dataLine(address, image5632.mid(address, 16)) + eol;
    return text + endLine() + eol;
}

} // namespace FirmwareWriter
