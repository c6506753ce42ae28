#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The run time's conversion error: a text that should hold a number does not.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Small conversions between bytes, hex text and lists of texts. Byte strings are
// QByteArray (they may hold zero bytes); texts are QString.
namespace DataMath {

inline const char *const kIllegalHexChar = "Illegal character in hex string";

// Sum of all bytes modulo 256; 0 for an empty string.
int ByteSum(const QByteArray &bytes);

// Hex digits to a signed 32-bit value. Wraps: only the last 8 digits count and
// 80000000 upward is negative. Empty text gives 0. Throws EConvertError on any
// character that is not a hex digit.
qint32 HexToInt(QStringView text);
qint32 HexToInt(const QByteArray &text);

// Two upper-case hex digits per byte, `separator` between bytes.
QByteArray BytesToHex(const QByteArray &bytes, const QByteArray &separator = {});

// Tolerant hex reader: skips non-hex characters; a lone digit is a byte of its
// own and also consumes the character after it. Never fails.
QByteArray HexToBytes(const QByteArray &text);
// The same over `size` characters at `text`, written to `out` (room for
// size / 2 + 1 bytes): the number of bytes written. For readers that decode many
// fields into one buffer.
qsizetype HexToBytes(const char *text, qsizetype size, char *out);

// The part after the first `first` and before the next `second`; empty when
// `second` does not follow. Without `first`, the rest starts at the character
// whose 1-based position is the length of `first`.
QByteArray TextBetween(const QByteArray &text, const QByteArray &first, const QByteArray &second);

// Pieces of `text` between occurrences of `separator`, empty pieces kept; an
// empty text gives one empty piece. A longer separator splits on the whole of it.
QStringList SplitText(const QString &text, const QString &separator);

bool isHexDigit(char c);

} // namespace DataMath
