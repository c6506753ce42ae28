#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The journal of programmed sensors read back (SensorJournal writes it): CSV as
// it was written, a field in double quotes holding commas, doubled quotes and
// line ends. Whatever the file holds, the reading ends, in a time and memory
// that grow with the file's size only as far as needed for one line:
// - only an ordinary file is read (a FIFO, device or folder is refused at once,
//   never waited on), and only as far as its size when opened;
// - a line of more than kMaxLineBytes bytes is passed over, without being held;
// - a quoted field that is still open after kMaxRecordLines lines, or at the
//   end of the file, makes its first line a broken one: it is passed over and
//   the reading goes on with the next line;
// - a record of another number of fields than the journal's columns (or those
//   of a journal from before `vehicle` or `position`) is passed over;
// - a header line (one that begins "time,firmware") and an empty line are not
//   records. Bytes that are no UTF-8 read as U+FFFD.
namespace JournalReader {

// The columns of a journal line, as the header of a new file names them; a
// journal begun before `vehicle` was kept has the first five, one begun before
// `position` the first six.
const QStringList &columns();
inline constexpr int kFirstColumnCount = 5;

inline constexpr int kMaxLineBytes = 64 * 1024;
inline constexpr int kMaxRecordLines = 8;

struct Record
{
    qint64 line = 0;    // the file's line the record begins on, from 1
    QStringList fields; // columns(), in order; an older line's vehicle and position are empty
};

// Reads `path`: `record` for every record in file order, `passedOver` for every
// line that holds none, with the reason. False, with the reason in `error`,
// when the file cannot be opened or read (what was read before a read error
// has been handed on).
bool read(const QString &path, const std::function<void(const Record &)> &record,
          const std::function<void(qint64 line, const QString &reason)> &passedOver, QString *error);

// Where a reading begins, for a reader that follows a growing file: at byte
// `from` (the end of a line), counting lines from `firstLine`. With
// `wholeLinesOnly` a last line without its line feed (or a record whose quoted
// field is still open there) is left unread, for a later call once it is whole.
struct Range
{
    qint64 from = 0;
    qint64 firstLine = 1;
    bool wholeLinesOnly = false;
};

// How far a reading got: the offset and line number to go on from, and the
// file's size when it was opened (a size below `from` is a file that shrank;
// nothing is read then).
struct Reached
{
    qint64 offset = 0;
    qint64 nextLine = 1;
    qint64 size = 0;
};

bool read(const QString &path, const Range &range, const std::function<void(const Record &)> &record,
          const std::function<void(qint64 line, const QString &reason)> &passedOver, QString *error,
          Reached *reached);

// As read(), with each record's fields as the file holds them: UTF-8 bytes, not
// yet decoded (nor checked), for a reader that keeps them as bytes. `fields`
// holds columns(), in order; an older line's vehicle is empty.
bool readFields(const QString &path, const Range &range,
                const std::function<void(qint64 line, const QList<QByteArray> &fields)> &record,
                const std::function<void(qint64 line, const QString &reason)> &passedOver, QString *error,
                Reached *reached);

} // namespace JournalReader
