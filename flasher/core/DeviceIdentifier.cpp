/*
 * Derives a new sensor identifier from the firmware's initial code and converts typed identifiers
 * to the bytes a program command carries. GetOldUserID has to run first for GenGenerateUID to keep
 * any of the loaded digits, since it sets OldIdHex and KeepDigits. Typed text takes another path:
 * check judges it, commandDigits turns it into hex digits, setNewId stores them and bytesOf packs
 * them. Both paths end in the same NewIdHex and NewId pair.
 */
#include "flasher/core/DeviceIdentifier.h"

#include "common/DataMath.h"

#include <QRandomGenerator>

#include <cmath>

DeviceIdentifier::DeviceIdentifier()
    : DeviceIdentifier([] { return QRandomGenerator::global()->bounded(kDrawBound); })
{
}

DeviceIdentifier::DeviceIdentifier(Draw draw) : m_draw(std::move(draw)) {}

void DeviceIdentifier::GetOldUserID(const QByteArray &initialCode)
{
    OldIdHex = DataMath::BytesToHex(initialCode);
    int zeros = 0;
    while (zeros < OldIdHex.size() && OldIdHex[zeros] == '0')
        ++zeros;
    // Keeps the leading zeros and the first other digit, but at least two digits: "1234ABCD" keeps
    // 2, "00A1B2C3" keeps 3, and eight zeros give 9, one more than there are digits.
    KeepDigits = zeros <= 1 ? 2 : zeros + 1;
    OldId = DataMath::HexToInt(OldIdHex);
    NewIdHex = OldIdHex;
    NewId = OldId;
}

void DeviceIdentifier::GenGenerateUID()
{
    const int keep = KeepDigits;
    QByteArray prefix = OldIdHex.size() > 2 ? OldIdHex.left(keep) : QByteArray();
    // 2^(4(8-P)) - 1 in 32 bits: P = 0 (nothing loaded) overflows to all ones,
    // and P = 9 rounds 2^-4 to 0, which gives all ones as well.
    const auto power = static_cast<qint64>(std::llround(std::pow(2.0, 4.0 * (8 - keep))));
    const auto mask = static_cast<quint32>(power - 1);
    const quint32 r = m_draw() & mask;
    const QByteArray digits = QByteArray::number(r, 16).toUpper().rightJustified(qMax(1, 8 - keep), '0');
    // Only leading zeros fall away here, and bytesOf can pad them back. With a draw of 255,
    // "1234ABCD" becomes "120000FF", and "00A1B2C3" becomes "0A" + "000FF", which pads to
    // 00A000FF.
    if (prefix.size() > 2)
        prefix = prefix.right(2);
    NewIdHex = prefix + digits;
    NewId = DataMath::HexToInt(NewIdHex);
}

QString DeviceIdentifier::oldText(bool hex) const
{
    return hex ? QString::fromLatin1(OldIdHex) : QString::number(OldId);
}

QString DeviceIdentifier::newText(bool hex) const
{
    return hex ? QString::fromLatin1(NewIdHex) : QString::number(NewId);
}

DeviceIdentifier::Refusal DeviceIdentifier::check(const QString &text, bool hex)
{
    if (hex) {
        for (QChar c : text) {
            // The range test comes first because the cast to char keeps only the low byte: U+0141
            // would pass as "A".
            if (c.unicode() > 0x7F || !DataMath::isHexDigit(char(c.unicode())))
                return Refusal::IllegalHexChar;
        }
        // The device takes exactly four identifier bytes.
        return text.size() > 8 ? Refusal::TooManyHexDigits : Refusal::None;
    }
    const qsizetype digitsFrom = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    // Rules out an empty text and a lone sign. The digits are checked one by one because toInt
    // would also accept surrounding blanks.
    bool ok = text.size() > digitsFrom;
    for (qsizetype i = digitsFrom; ok && i < text.size(); ++i)
        ok = text[i] >= u'0' && text[i] <= u'9';
    if (ok)
        text.toInt(&ok, 10); // the signed 32-bit range
    return ok ? Refusal::None : Refusal::NotAnInteger;
}

QString DeviceIdentifier::checkText(const QString &text, bool hex, const BurnixTexts &texts)
{
    switch (check(text, hex)) {
    case Refusal::None:
        return {};
    case Refusal::IllegalHexChar:
        return texts[BurnixText::HexCharTxt];
    case Refusal::TooManyHexDigits:
        return texts.format(BurnixText::IdHexLongTxt, text);
    case Refusal::NotAnInteger:
        break;
    }
    return texts.format(BurnixText::IdNotIntTxt, text);
}

QString DeviceIdentifier::checkText(const QString &text, bool hex)
{
    switch (check(text, hex)) {
    case Refusal::None:
        return {};
    case Refusal::IllegalHexChar:
        return QString::fromLatin1(DataMath::kIllegalHexChar);
    case Refusal::TooManyHexDigits:
        return QStringLiteral("'%1' has more than 8 hex digits").arg(text);
    case Refusal::NotAnInteger:
        break;
    }
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QByteArray DeviceIdentifier::commandDigits(const QString &text, bool hex, const BurnixTexts &texts)
{
    if (const QString reason = checkText(text, hex, texts); !reason.isEmpty())
        throw EConvertError(reason);
    // The cast to quint32 gives negative numbers their two's complement: "-1" becomes FFFFFFFF,
    // while "255" becomes 000000FF. The result of toInt needs no test, as checkText has already
    // passed the text.
    return hex ? text.toLatin1()
               : QByteArray::number(static_cast<quint32>(text.toInt(nullptr, 10)), 16)
                     .toUpper()
                     .rightJustified(8, '0');
}

QByteArray DeviceIdentifier::bytesOf(const QByteArray &digits)
{
    return DataMath::HexToBytes(digits.rightJustified(8, '0'));
}

void DeviceIdentifier::setNewId(const QByteArray &digits)
{
    NewIdHex = digits;
    NewId = DataMath::HexToInt(digits);
}

QByteArray DeviceIdentifier::identifierBytes(const QString &text, bool hex, const BurnixTexts &texts)
{
    // Throws before setNewId runs, so a refused text leaves the stored identifier as it was.
    const QByteArray digits = commandDigits(text, hex, texts);
    setNewId(digits);
    return bytesOf(digits);
}
