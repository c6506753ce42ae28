// The firmware loader: any file either loads whole or leaves the blocks and the
// check code of the firmware loaded before untouched; a good load builds all 176
// blocks from the image, and the image, written out again, loads back the same.

#include "FuzzSupport.h"

#include "flasher/core/Firmware.h"

using namespace FirmwareLayout;

namespace {

// The image as a firmware file: Intel-HEX data records of 16 bytes and the end
// record.
QByteArray fileOf(const QByteArray &image)
{
    QByteArray text;
    for (int address = 0; address < kFirmwareBytes; address += kDataLineBytes)
        text += fuzz::hexRecord(address, 0, image.mid(address, kDataLineBytes));
    return text + fuzz::hexRecord(0, 1, {});
}

QByteArray knownImage()
{
    QByteArray image(kFirmwareBytes, '\0');
    for (int i = 0; i < kFirmwareBytes; ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    return image;
}

// A firmware with a good load behind it: what a failed load must leave as it is.
const Firmware &loadedBefore()
{
    static const Firmware firmware = [] {
        Firmware f;
        const QString path = fuzz::scratchFile(QStringLiteral("Known.tphe"), fileOf(knownImage()));
        FUZZ_CHECK(f.OpenFirmwareFile(path).ok);
        return f;
    }();
    return firmware;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzz::bytes(data, size);
    const QString path = fuzz::scratchFile(QStringLiteral("Fuzz.tphe"), content);

    Firmware firmware = loadedBefore();
    Firmware::LoadResult result;
    bool threw = false;
    try {
        result = firmware.OpenFirmwareFile(path);
    } catch (const EHexLineError &e) {
        threw = true;
        FUZZ_CHECK(e.message() == QLatin1String(DataMath::kIllegalHexChar));
        FUZZ_CHECK(e.line() >= 1);
    }
    FUZZ_CHECK(firmware.image().size() == kImageSize);

    if (threw || !result.ok) {
        FUZZ_CHECK(threw || result.badLine > 0 || result.incomplete);
        FUZZ_CHECK(firmware.LibCheckCode() == loadedBefore().LibCheckCode());
        for (int i = 0; i < kBlockCount; ++i)
            FUZZ_CHECK(firmware.block(i).Data == loadedBefore().block(i).Data);
        return 0;
    }

    FUZZ_CHECK(result.badLine == 0 && !result.incomplete);
    FUZZ_CHECK(firmware.builtBlocks() == kBlockCount);
    FUZZ_CHECK(firmware.LibCheckCode().size() == 4);
    for (int i = 0; i < kBlockCount; ++i)
        FUZZ_CHECK(firmware.block(i).Data == firmware.image().mid(i * kBlockSize, kBlockSize));

    const QByteArray image = firmware.image().left(kFirmwareBytes);
    Firmware again;
    const QString copy = fuzz::scratchFile(QStringLiteral("Again.tphe"), fileOf(image));
    FUZZ_CHECK(again.OpenFirmwareFile(copy).ok);
    FUZZ_CHECK(again.image().left(kFirmwareBytes) == image);
    return 0;
}
