#pragma once

#include "DataMath.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Builds .tphe text for the tests: well-formed lines by default, so each case
// changes exactly the one thing it is about.
namespace FirmwareFixture {

inline QByteArray checksum(const QByteArray &fieldsHex)
{
    const int sum = DataMath::ByteSum(DataMath::HexToBytes(fieldsHex));
    return DataMath::BytesToHex(QByteArray(1, char((256 - sum) % 256)));
}

// A data line with the right checksum for whatever fields it is given.
inline QByteArray dataLine(int address, const QByteArray &data, const QByteArray &countHex = "10",
                           const QByteArray &typeHex = "00")
{
    const QByteArray fields =
        countHex + QByteArray::number(address, 16).toUpper().rightJustified(4, '0') + typeHex + DataMath::BytesToHex(data);
    return ":" + fields + checksum(fields);
}

inline QByteArray endLine(const QByteArray &countHex = "00")
{
    const QByteArray fields = countHex + "0000" + "01";
    return ":" + fields + checksum(fields);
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
    QList<QByteArray> lines;
    for (int address = 0; address < 5632; address += 16)
        lines << dataLine(address, img.mid(address, 16));
    lines << endLine();
    return lines;
}

inline QByteArray join(const QList<QByteArray> &lines, const QByteArray &eol = "\r\n")
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + eol;
    return out;
}

inline void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace FirmwareFixture
