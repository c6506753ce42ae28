#include "common/PlainText.h"

namespace PlainText {

namespace {

void appendHex(QString &out, unsigned value, int digits)
{
    out += QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

} // namespace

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
        case 0x2028:
        case 0x2029:
            out += QLatin1String("\\u");
            appendHex(out, u, 4);
            continue;
        default:
            break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += QLatin1String("\\x");
            appendHex(out, u, 2);
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            // A lone code unit only ever comes from a file name's byte.
            out += QLatin1String("\\x");
            appendHex(out, 0x80 + (u - 0xDC80), 2);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace PlainText
