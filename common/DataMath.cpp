#include "common/DataMath.h"

#include <cstring>
#include <vector>

namespace DataMath {

namespace {

constexpr int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

const char kHexDigits[] = "0123456789ABCDEF";

char16_t toCode(QChar c)
{
    return c.unicode();
}

char16_t toCode(char c)
{
    return static_cast<unsigned char>(c);
}

} // namespace

bool isHexDigit(char c)
{
    return hexValue(static_cast<unsigned char>(c)) >= 0;
}

int ByteSum(const QByteArray &bytes)
{
    unsigned sum = 0;
    for (char b : bytes)
        sum += static_cast<unsigned char>(b);
    return static_cast<int>(sum & 0xFFu);
}

namespace {

// One loop for text and 8-bit text: 32-bit arithmetic that wraps.
template <typename Chars> qint32 hexToInt(const Chars &text)
{
    quint32 value = 0;
    for (auto c : text) {
        const int digit = hexValue(toCode(c));
        if (digit < 0)
            throw EConvertError(QString::fromLatin1(kIllegalHexChar));
        value = value * 16u + static_cast<quint32>(digit);
    }
    return static_cast<qint32>(value);
}

} // namespace

qint32 HexToInt(QStringView text)
{
    return hexToInt(text);
}

qint32 HexToInt(const QByteArray &text)
{
    return hexToInt(text);
}

QByteArray BytesToHex(const QByteArray &bytes, const QByteArray &separator)
{
    QByteArray out;
    out.reserve(bytes.size() * (2 + separator.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += separator;
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0x0F];
    }
    return out;
}

QByteArray HexToBytes(const QByteArray &text)
{
    QByteArray out(text.size() / 2 + 1, Qt::Uninitialized);
    out.truncate(HexToBytes(text.constData(), text.size(), out.data()));
    return out;
}

namespace {

// hexValue for a byte, by table.
struct HexTable
{
    signed char value[256];
    constexpr HexTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = static_cast<signed char>(hexValue(char16_t(c)));
    }
};
constexpr HexTable kHexTable;

// The byte of every pair of characters that are both hex digits, by the two
// characters as they lie in memory; -1 for every other pair. The sheet reader
// decodes every cell of a catalogue through here, a pair at a time.
const qint16 *pairTable()
{
    static const std::vector<qint16> table = [] {
        std::vector<qint16> t(65536, -1);
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                const char pair[2] = {char(a), char(b)};
                quint16 key;
                std::memcpy(&key, pair, sizeof key);
                if (kHexTable.value[a] >= 0 && kHexTable.value[b] >= 0)
                    t[key] = qint16(kHexTable.value[a] * 16 + kHexTable.value[b]);
            }
        }
        return t;
    }();
    return table.data();
}

} // namespace

qsizetype HexToBytes(const char *text, qsizetype size, char *out)
{
    char *const start = out;
    qsizetype i = 0;
    // Pairs of digits, the common case, without looking further.
    const qint16 *pairs = pairTable();
    while (i + 1 < size) {
        quint16 key;
        std::memcpy(&key, text + i, sizeof key);
        const int byte = pairs[key];
        if (byte < 0)
            break;
        *out++ = static_cast<char>(byte);
        i += 2;
    }
    while (i < size) {
        const int hi = kHexTable.value[static_cast<unsigned char>(text[i])];
        if (hi < 0) {
            ++i;
            continue;
        }
        const int lo = i + 1 < size ? kHexTable.value[static_cast<unsigned char>(text[i + 1])] : -1;
        *out++ = static_cast<char>(lo >= 0 ? hi * 16 + lo : hi);
        i += 2;
    }
    return out - start;
}

QByteArray TextBetween(const QByteArray &text, const QByteArray &first, const QByteArray &second)
{
    const qsizetype at = first.isEmpty() ? -1 : text.indexOf(first);
    // Without the first marker the rest starts at the 1-based position equal to
    // the marker's length (at least the first character).
    const qsizetype start = at >= 0 ? at + first.size() : qMax<qsizetype>(0, first.size() - 1);
    const QByteArray rest = text.mid(start);
    const qsizetype end = second.isEmpty() ? -1 : rest.indexOf(second);
    return end >= 0 ? rest.left(end) : QByteArray();
}

QStringList SplitText(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

} // namespace DataMath
