#pragma once

#include "common/JournalReader.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <limits>
#include <vector>

// The journal of programmed sensors as rows, read from a file that Burnix keeps
// appending to: a reading goes on from where the last one ended, or starts
// anew when the file shrank or its beginning changed (a file put in its place).
namespace JournalRows {

struct Row
{
    QString time;
    QString firmware;
    QString checkCode;
    QString id;
    QString result;
    QString vehicle;
    QString position; // the wheel's code (FL, FR, RR, RL, SP); empty: none
    QDate day;        // the local date of `time`; invalid when it reads as none

    bool programmed() const { return result == QLatin1String("ok"); }
};

// Where a file was read up to, to go on from there.
struct Position
{
    JournalReader::Reached reached;
    QByteArray head; // the file's first bytes when last read
};

struct Chunk
{
    bool ok = true;
    QString error;
    bool anew = false;     // the rows replace all rows read before
    std::vector<Row> rows; // in file order
    Position position;
};

// Reads what `path` holds beyond `from`; everything when the file is no longer
// the one `from` was read from. Never waits on the file: a FIFO or device is
// an error. A last line still being written is left for the next call.
Chunk read(const QString &path, const Position &from);

// The system's offset from UTC for the hour last asked about.
struct DayCache
{
    qint64 hour = std::numeric_limits<qint64>::min();
    int offset = 0;
};

// The row of a journal record.
Row row(const JournalReader::Record &record, DayCache &cache);

} // namespace JournalRows
