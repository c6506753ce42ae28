#include "viewer/core/JournalRows.h"

#include "common/DirListing.h"

#include <QDateTime>
#include <QFile>

namespace JournalRows {

namespace {

// Enough of the beginning to tell one journal from another put in its place:
// the header and the first record.
constexpr qint64 kHeadBytes = 256;

bool readHead(const QString &path, QByteArray *head, qint64 *size, QString *error)
{
    QFile file;
    if (!DirListing::openOrdinaryFile(path, file, size, error))
        return false;
    *head = file.read(std::min(kHeadBytes, *size));
    return true;
}

int digits(QStringView text, qsizetype from, qsizetype count, bool *ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The moment of a time as the journal writes it, 2026-12-15T17:02:11+08:00 (or
// Z), in seconds since the epoch; false for any other form.
bool journalMoment(QStringView time, qint64 *seconds)
{
    if (time.size() != 25 && time.size() != 20)
        return false;
    bool ok = true;
    const QDate date(digits(time, 0, 4, &ok), digits(time, 5, 2, &ok), digits(time, 8, 2, &ok));
    const int clock =
        digits(time, 11, 2, &ok) * 3600 + digits(time, 14, 2, &ok) * 60 + digits(time, 17, 2, &ok);
    if (!ok || !date.isValid() || time[4] != u'-' || time[7] != u'-' || time[10] != u'T' ||
        time[13] != u':' || time[16] != u':')
        return false;
    int offset = 0;
    if (time.size() == 20) {
        if (time[19] != u'Z')
            return false;
    } else {
        if ((time[19] != u'+' && time[19] != u'-') || time[22] != u':')
            return false;
        offset = digits(time, 20, 2, &ok) * 3600 + digits(time, 23, 2, &ok) * 60;
        if (!ok)
            return false;
        if (time[19] == u'-')
            offset = -offset;
    }
    *seconds = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + clock - offset;
    return true;
}

// The local date of a journal time. The system's time zone is asked once per
// hour of lines rather than once per line: its conversion is what costs.
QDate localDay(const QString &time, DayCache &cache)
{
    qint64 seconds = 0;
    if (!journalMoment(time, &seconds))
        return QDateTime::fromString(time, Qt::ISODate).toLocalTime().date();
    const qint64 hour = seconds / 3600 - (seconds % 3600 < 0 ? 1 : 0);
    if (hour != cache.hour) {
        cache.hour = hour;
        cache.offset = QDateTime::fromSecsSinceEpoch(hour * 3600).offsetFromUtc();
    }
    const qint64 local = seconds + cache.offset;
    return QDate(1970, 1, 1).addDays(local / 86400 - (local % 86400 < 0 ? 1 : 0));
}

} // namespace

Row row(const JournalReader::Record &record, DayCache &cache)
{
    const QStringList &f = record.fields;
    Row r{f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5), f.value(6), {}};
    r.day = localDay(r.time, cache);
    return r;
}

Chunk read(const QString &path, const Position &from)
{
    Chunk chunk;
    QByteArray head;
    qint64 size = 0;
    if (!readHead(path, &head, &size, &chunk.error)) {
        chunk.ok = false;
        chunk.anew = true;
        return chunk;
    }
    const qsizetype known = std::min(head.size(), from.head.size());
    const bool same = size >= from.reached.offset && head.left(known) == from.head.left(known);
    chunk.anew = !same;
    JournalReader::Range range;
    range.wholeLinesOnly = true;
    if (same) {
        range.from = from.reached.offset;
        range.firstLine = from.reached.nextLine;
    }
    chunk.position.head = head;
    chunk.position.reached = {range.from, range.firstLine, size};
    if (same && size == from.reached.offset)
        return chunk;
    DayCache days;
    chunk.ok = JournalReader::read(
        path, range, [&](const JournalReader::Record &record) { chunk.rows.push_back(row(record, days)); },
        [](qint64, const QString &) {}, &chunk.error, &chunk.position.reached);
    return chunk;
}

} // namespace JournalRows
