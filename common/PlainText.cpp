/*
 * Two passes over a string's UTF-16 code units share the same character tests but treat a match
 * differently: escaped() writes it as a visible backslash sequence, while oneLine() drops it or
 * folds it into a blank. escaped() doubles the backslash itself, so an escape it wrote can't be
 * mistaken for the same letters in the input.
 */
#include "common/PlainText.h"

namespace PlainText {

namespace {

void appendHex(QString &out, unsigned value, int digits)
{
    // `digits` is a minimum width, padded with zeros: 7 in two digits gives "07".
    out += QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

bool isControl(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

bool isSeparator(char16_t u)
{
    return u == 0x2028 || u == 0x2029;
}

} // namespace

bool isDirectionControl(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           u == 0x061C;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        case u'\t':
            out += QLatin1String("\\t");
            continue;
        case u'\n':
            out += QLatin1String("\\n");
            continue;
        case u'\r':
            out += QLatin1String("\\r");
            continue;
        default:
            break;
        }
        if (isSeparator(u) || isDirectionControl(u)) {
            out += QLatin1String("\\u");
            appendHex(out, u, 4);
        } else if (isControl(u)) {
            out += QLatin1String("\\x");
            appendHex(out, u, 2);
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            // A lone code unit only ever comes from a file name's byte.
            out += QLatin1String("\\x");
            // U+DC80 to U+DCFF map back to bytes 0x80 to 0xFF: U+DCE9 gives 0x80 + 0x69, written
            // `\xe9`.
            appendHex(out, 0x80 + (u - 0xDC80), 2);
        } else {
            out += c;
        }
    }
    return out;
}

QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool breaking = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Skipped without touching `breaking`, so a direction mark between two line feeds still
        // leaves one blank.
        if (isDirectionControl(u))
            continue;
        if (isControl(u) || isSeparator(u)) {
            if (!breaking)
                out += u' ';
            breaking = true;
            continue;
        }
        breaking = false;
        out += c;
    }
    return out;
}

} // namespace PlainText
