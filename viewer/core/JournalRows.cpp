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

QDate localDay(const QString &time)
{
    return QDateTime::fromString(time, Qt::ISODate).toLocalTime().date();
}

} // namespace

Row row(const JournalReader::Record &record)
{
    const QStringList &f = record.fields;
    Row r{f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5), {}};
    r.day = localDay(r.time);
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
    chunk.ok = JournalReader::read(
        path, range, [&](const JournalReader::Record &record) { chunk.rows.push_back(row(record)); },
        [](qint64, const QString &) {}, &chunk.error, &chunk.position.reached);
    return chunk;
}

} // namespace JournalRows
