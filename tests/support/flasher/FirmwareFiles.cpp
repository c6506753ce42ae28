/*
 * Makes firmware images from a seed and turns them into file text through FirmwareWriter, either
 * whole or as separate lines that joinLines puts together.
 */
#include "tests/support/flasher/FirmwareFiles.h"

#include "flasher/core/Firmware.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <random>

namespace TestSupport {

QByteArray randomImage(quint32 seed, std::optional<quint32> initialCode)
{
    std::mt19937 random(seed);
    QByteArray image(FirmwareLayout::kFirmwareBytes, '\0');
    // The C++ standard fixes this generator's sequence, so a seed gives the same bytes with any
    // library.
    for (char &b : image)
        b = char(random() & 0xFF);
    // The code overwrites finished random bytes, most significant byte first, so the rest of the
    // image is the same with or without it.
    if (initialCode)
        qToBigEndian(*initialCode, image.data() + FirmwareLayout::kInitialCodeOffset);
    return image;
}

QList<QByteArray> tpheLines(const QByteArray &image)
{
    QList<QByteArray> lines;
    // 5632 bytes in steps of 16 make 352 data lines; the end line is the 353rd.
    for (int address = 0; address < FirmwareLayout::kFirmwareBytes; address += 16)
        lines << FirmwareWriter::dataLine(address, image.mid(address, 16));
    return lines << FirmwareWriter::endLine();
}

QByteArray joinLines(const QList<QByteArray> &lines, const QByteArray &eol)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + eol;
    return text;
}

QString writeFirmware(const QString &folder, const QString &name, const QByteArray &image)
{
    const QString path = QDir(folder).filePath(name);
    return writeFile(path, FirmwareWriter::tpheText(image)) ? path : QString();
}

} // namespace TestSupport
