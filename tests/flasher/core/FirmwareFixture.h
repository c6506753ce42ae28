#pragma once

#include "common/DataMath.h"
#include "flasher/core/Firmware.h"
#include "tests/support/flasher/FirmwareFiles.h"

#include <QByteArray>
#include <QList>

// Builds .tphe text for the tests: well-formed lines by default, so each case
// changes exactly the one thing it is about.
namespace FirmwareFixture {

using TestSupport::joinLines;
using TestSupport::writeFile;

// A data line with the right checksum for whatever count and type it is given.
inline QByteArray dataLine(int address, const QByteArray &data, int count = 16, int type = 0)
{
    return FirmwareWriter::hexRecord(count, address, type, data);
}

inline QByteArray endLine(int count = 0)
{
    return FirmwareWriter::hexRecord(count, 0, 1, {});
}

// The image of a full firmware: byte i is (i * 7 + i / 256) & 0xFF.
inline QByteArray image()
{
    QByteArray out(5632, '\0');
    for (int i = 0; i < out.size(); ++i)
        out[i] = char((i * 7 + i / 256) & 0xFF);
    return out;
}

inline QList<QByteArray> fullLines(const QByteArray &img = image())
{
    return TestSupport::tpheLines(img);
}

} // namespace FirmwareFixture
