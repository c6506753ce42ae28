#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// The journal's rows held compactly: the fields of a row as the file wrote
// them (UTF-8 bytes), one after the other behind their lengths, many rows to a
// block of about a megabyte; a text is decoded only when it is asked for. A
// row then costs about what its line takes in the file.
namespace JournalRows {

// A row's fields, in the order of the file's columns.
enum Field {
    TimeField,
    FirmwareField,
    CheckCodeField,
    IdField,
    ResultField,
    VehicleField,
    PositionField,
    FieldCount
};

using Fields = std::array<QByteArrayView, FieldCount>;

struct Row
{
    QString time;
    QString firmware;
    QString checkCode;
    QString id;
    QString result;
    QString vehicle;
    QString position; // the wheel's code (FL, FR, RR, RL, SP); empty: none

    bool programmed() const { return result == QLatin1String("ok"); }
};

struct Counts
{
    int programmed = 0;
    int failed = 0;
};

// Rows packed into one block. A pack is filled once and then only read, so
// that a pack shared with a job on another thread needs no lock.
class Pack
{
public:
    // About the bytes of rows a pack takes before the next one begins.
    static constexpr qsizetype kBytes = 1024 * 1024;

    // Appends a row of `fields` (FieldCount of them) whose time falls on `day`
    // (an invalid date when it reads as none).
    void append(const QList<QByteArray> &fields, const QDate &day);
    // Appends the rows of `other` after these.
    void append(const Pack &other);
    // Takes the block of a full pack at once, rather than growing it row by row.
    void reserve() { m_bytes.reserve(kBytes + kBytes / 8); }
    // Gives back what the block holds beyond its rows.
    void squeeze();

    qsizetype rowCount() const { return m_rows; }
    bool full() const { return m_bytes.size() >= kBytes; }
    // Bytes held: the rows, their index and the counts per day.
    size_t bytes() const;

    // The fields of `row`, valid while the pack lives.
    Fields fields(qsizetype row) const;
    // Calls `visit(row, fields)` for the rows from `from` to the end in order,
    // while it returns true.
    template <typename Visit> void visit(qsizetype from, Visit visit) const
    {
        const char *at = record(from);
        Fields fields;
        for (qsizetype row = from; row < m_rows; ++row) {
            at = unpack(at, fields);
            if (!visit(row, fields))
                return;
        }
    }

    Counts countsOn(const QDate &day) const;

private:
    struct DayCounts
    {
        qint64 day; // Julian day; QDate's null value for a time without a date
        Counts counts;
    };

    const char *record(qsizetype row) const;
    // Reads the record at `at` into `fields`; where the next record begins.
    static const char *unpack(const char *at, Fields &fields);
    void appendRecord(QByteArrayView record, qint64 day, bool programmed);

    QByteArray m_bytes;            // the records, back to back
    std::vector<quint32> m_index;  // where every kIndexStep-th record begins
    std::vector<DayCounts> m_days; // in the order the days first came
    qsizetype m_rows = 0;
};

// The rows of a journal in file order, as packs. A copy is cheap (it shares the
// packs) and stays as it was: a job reads a copy while the rows go on growing.
class Store
{
public:
    qsizetype rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    size_t bytes() const;

    // Appends the rows of `pack`; a small last pack and a small new one become one.
    void append(Pack &&pack);
    void clear();

    Fields fields(qsizetype row) const;
    Row row(qsizetype row) const;
    Counts countsOn(const QDate &day) const;

    // Calls `visit(row, fields)` for the rows from `from` up to `to` in order,
    // while it returns true.
    template <typename Visit> void visit(qsizetype from, qsizetype to, Visit visit) const
    {
        bool going = true;
        for (size_t p = packOf(from); going && p < m_packs.size() && m_starts[p] < to; ++p) {
            const qsizetype start = m_starts[p];
            m_packs[p]->visit(std::max<qsizetype>(from - start, 0), [&](qsizetype row, const Fields &fields) {
                going = start + row < to && visit(start + row, fields);
                return going;
            });
        }
    }

private:
    size_t packOf(qsizetype row) const;

    std::vector<std::shared_ptr<const Pack>> m_packs;
    std::vector<qsizetype> m_starts; // the first row of every pack
    qsizetype m_rows = 0;
};

} // namespace JournalRows
