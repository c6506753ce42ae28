/*
 * Menu captions get their missing access keys in two passes: the keys already marked are collected
 * first, so that an unmarked caption cannot take one that a later caption holds.
 */
#include "common/AccessKeys.h"

#include <QSet>

namespace AccessKeys {

QChar marked(const QString &caption)
{
    // Stopping one short of the end keeps caption[i + 1] in range and leaves a trailing "&"
    // unmarked.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
        ++i; // "&&": a plain ampersand
    }
    return {};
}

QString shown(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The increment steps past the marker, so the character after it is copied unexamined:
        // "A&&B" gives "A&B".
        if (caption[i] == u'&' && ++i == caption.size())
            break; // a marker at the end marks nothing, and shows nothing
        plain += caption[i];
    }
    return plain;
}

QStringList assign(const QStringList &captions)
{
    QSet<QChar> used;
    for (const QString &caption : captions) {
        if (const QChar key = marked(caption); !key.isNull())
            used.insert(key);
    }
    QStringList keyed = captions;
    for (QString &caption : keyed) {
        if (caption.isEmpty() || !marked(caption).isNull())
            continue;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            if (c == u'&') {
                ++i; // the second half of a plain "&&"
                continue;
            }
            const bool letterOrDigit = c.unicode() < 0x80 && c.isLetterOrNumber();
            // After "&File", "Find" finds F used and takes I, becoming "F&ind".
            if (letterOrDigit && !used.contains(c.toUpper())) {
                used.insert(c.toUpper());
                caption.insert(i, u'&');
                break;
            }
        }
    }
    return keyed;
}

} // namespace AccessKeys
