#include "DeviceIdentifier.h"

#include "DataMath.h"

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

QByteArray DeviceIdentifier::identifierBytes(const QString &text, bool hex)
{
    QByteArray digits;
    if (hex) {
        DataMath::HexToInt(QStringView(text)); // a character that is not a hex digit fails here
        digits = text.toLatin1();
    } else {
        bool ok = false;
        const qint32 value = text.trimmed().toInt(&ok, 10);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        digits = QByteArray::number(static_cast<quint32>(value), 16).toUpper().rightJustified(8, '0');
    }
    NewIdHex = digits;
    NewId = DataMath::HexToInt(digits);
    return DataMath::HexToBytes(digits.rightJustified(8, '0'));
}
