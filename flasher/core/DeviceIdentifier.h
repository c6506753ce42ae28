#pragma once

#include "flasher/core/BurnixTexts.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The sensor's device identifier: the initial code read from the firmware, the
// proposed or generated new identifier, and their forms in the window.
class DeviceIdentifier
{
public:
    // Uniform draw from 0 to 1,677,214 (the generator's fixed bound).
    using Draw = std::function<quint32()>;
    static constexpr quint32 kDrawBound = 1677215;

    DeviceIdentifier();
    explicit DeviceIdentifier(Draw draw);

    // From the four image bytes at the initial-code offset, most significant first.
    void GetOldUserID(const QByteArray &initialCode);
    void GenGenerateUID();

    // The texts ShowUID puts into the window: hex, or signed decimal.
    QString oldText(bool hex) const;
    QString newText(bool hex) const;

    // Whether a typed text can go to a sensor as its identifier. Hex form: up
    // to 8 hex digits and nothing else (empty is 00000000). Decimal form: an
    // optional sign and digits within the signed 32-bit range.
    enum class Refusal { None, IllegalHexChar, TooManyHexDigits, NotAnInteger };
    static Refusal check(const QString &text, bool hex);
    // Why the text cannot be sent, in the flasher's texts in force; empty when
    // it can.
    static QString checkText(const QString &text, bool hex, const BurnixTexts &texts);
    // The same in the run time's English words, which tpms-flash's usage
    // errors keep.
    static QString checkText(const QString &text, bool hex);

    // Takes the identifier text for a program command (stored as the new
    // identifier) and gives its four bytes. Throws EConvertError with the
    // reason of checkText when the text cannot be sent.
    QByteArray identifierBytes(const QString &text, bool hex, const BurnixTexts &texts = BurnixTexts());

    // The two halves of identifierBytes. The digits a text goes to the device
    // as (a hex text as typed, a decimal one as 8 hex digits); throws
    // EConvertError when it cannot be sent.
    static QByteArray commandDigits(const QString &text, bool hex, const BurnixTexts &texts = BurnixTexts());
    // Those digits, padded with "0" in front to 8, as four bytes.
    static QByteArray bytesOf(const QByteArray &digits);
    // Stores them as the new identifier.
    void setNewId(const QByteArray &digits);

    QByteArray OldIdHex;
    qint32 OldId = 0;
    QByteArray NewIdHex;
    qint32 NewId = 0;
    int KeepDigits = 0;

private:
    Draw m_draw;
};
