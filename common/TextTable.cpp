/*
 * Fills each "%s" from left to right; inserted values are never searched again, surplus values are
 * ignored and surplus placeholders stay as written.
 */
#include "common/TextTable.h"

QString formatText(const QString &text, const QStringList &values)
{
    QString out;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += value;
        from = at + 2;
    }
    out += QStringView(text).mid(from);
    return out;
}
