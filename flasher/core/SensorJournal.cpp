#include "flasher/core/SensorJournal.h"

#include "common/DirListing.h"
#include "common/FileWrites.h"
#include "common/JournalReader.h"

#include <QFile>

namespace {

// One CSV field: quoted when it holds a comma, a quote or a line break.
QByteArray field(const QByteArray &text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// Local time with its offset from UTC, so lines stay in order across a change
// of time zone or daylight saving: 2026-12-15T17:02:11+08:00.
QByteArray localTime(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
}

} // namespace

SensorJournal::SensorJournal(const QString &path) : m_path(path) {}

const QStringList &SensorJournal::columns()
{
    return JournalReader::columns();
}

QByteArray SensorJournal::headerLine()
{
    return columns().join(u',').toUtf8() + '\n';
}

QByteArray SensorJournal::csvLine(const Entry &entry)
{
    return field(localTime(entry.when)) + ',' + field(entry.firmware.toUtf8()) + ',' +
           field(entry.checkCode) + ',' + field(entry.idHex) + ',' + field(entry.result.toUtf8()) + ',' +
           field(entry.vehicle.toUtf8()) + ',' + field(entry.position.toUtf8()) + '\n';
}

bool SensorJournal::append(const Entry &entry, QString *error) const
{
    if (!enabled())
        return true;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, why);
        return false;
    };
    // A FIFO or a device would block or swallow the line: only a plain file
    // keeps it. Read as well, for its last byte.
    QFile file;
    QString why;
    if (!DirListing::openOrdinaryFileToAppend(m_path, file, &why))
        return fail(why);
    // Held until the file closes: of two programs that find the file empty at
    // once, only the first writes the header, and a line that fails half-way
    // is taken back before another lands behind it.
    if (!FileWrites::lockExclusively(file, &why))
        return fail(why);
    // A last line cut short (a program that ended while writing it) keeps the
    // new line from being joined to it: the new one starts on a line of its own.
    QByteArray lead;
    const qint64 size = file.size();
    if (size == 0) {
        lead = headerLine();
    } else {
        char last = '\n';
        if (file.seek(size - 1) && file.getChar(&last) && last != '\n')
            lead = "\n";
    }
    // One write per line: with the file opened for appending, a line written by
    // another program at the same time never lands in the middle of this one.
    // A line the disk or the size limit took only in part is cut off again.
    if (!FileWrites::writeAll(file, lead + csvLine(entry), &why)) {
        file.resize(size);
        return fail(why);
    }
    return true;
}
