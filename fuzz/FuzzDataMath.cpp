// The hex and byte-string helpers: round trips between bytes and hex text, the
// two HexToInt overloads against each other, and the text cutters.

#include "FuzzSupport.h"

#include "common/DataMath.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>

namespace {

template <typename Text> std::optional<qint32> hexToInt(const Text &text)
{
    try {
        return DataMath::HexToInt(text);
    } catch (const EConvertError &e) {
        FUZZ_CHECK(e.message() == QLatin1String(DataMath::kIllegalHexChar));
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray whole = fuzz::bytes(data, size);

    // The tolerant reader takes anything, and never gives more than a byte for
    // each hex digit it met.
    const QByteArray decoded = DataMath::HexToBytes(whole);
    qsizetype digits = 0;
    for (char c : whole)
        digits += DataMath::isHexDigit(c) ? 1 : 0;
    FUZZ_CHECK(decoded.size() <= digits);

    // Bytes to hex and back, with and without a separator.
    const QByteArray hex = DataMath::BytesToHex(whole);
    FUZZ_CHECK(hex.size() == 2 * whole.size());
    FUZZ_CHECK(DataMath::HexToBytes(hex) == whole);
    FUZZ_CHECK(DataMath::HexToBytes(DataMath::BytesToHex(whole, " ")) == whole);

    // The last 8 digits make the value; both overloads agree, also on failure.
    const std::optional<qint32> value = hexToInt(whole);
    FUZZ_CHECK(value == hexToInt(QString::fromLatin1(whole)));
    if (whole.size() <= 4) {
        quint32 expected = 0;
        for (char c : whole)
            expected = (expected << 8) | quint8(c);
        FUZZ_CHECK(hexToInt(hex) == qint32(expected));
    }

    unsigned sum = 0;
    for (char c : whole)
        sum += quint8(c);
    FUZZ_CHECK(DataMath::ByteSum(whole) == int(sum % 256));

    // The cutters over pieces of the same input.
    FuzzedDataProvider provider(data, size);
    const std::string first = provider.ConsumeRandomLengthString(8);
    const std::string second = provider.ConsumeRandomLengthString(8);
    const std::string rest = provider.ConsumeRemainingBytesAsString();
    const QByteArray text = QByteArray::fromStdString(rest);
    const QByteArray between =
        DataMath::TextBetween(text, QByteArray::fromStdString(first), QByteArray::fromStdString(second));
    FUZZ_CHECK(between.isEmpty() || text.contains(between));

    const QString separator = QString::fromUtf8(QByteArray::fromStdString(first));
    const QString joined = QString::fromUtf8(text);
    const QStringList pieces = DataMath::SplitText(joined, separator);
    FUZZ_CHECK(!pieces.isEmpty());
    FUZZ_CHECK(pieces.join(separator) == joined);
    return 0;
}
