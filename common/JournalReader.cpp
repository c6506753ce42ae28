#include "common/JournalReader.h"

#include "common/DirListing.h"

#include <QFile>

#include <algorithm>
#include <deque>

namespace JournalReader {

const QStringList &columns()
{
    static const QStringList names{QStringLiteral("time"),       QStringLiteral("firmware"),
                                   QStringLiteral("check_code"), QStringLiteral("id"),
                                   QStringLiteral("result"),     QStringLiteral("vehicle"),
                                   QStringLiteral("position")};
    return names;
}

namespace {

constexpr qint64 kChunk = 64 * 1024;

struct FileLine
{
    qint64 number = 0;
    QByteArray bytes; // without its line end
    bool tooLong = false;
    qint64 end = 0;       // the file offset just after the line and its line feed
    bool complete = true; // ended by a line feed, not by the end of what was read
};

// The lines of the first `size` bytes of a device: a line feed ends each, and
// bytes after the last one make one more. A line longer than kMaxLineBytes comes as `tooLong`, with no bytes.
class FileLines
{
public:
    FileLines(QIODevice &device, qint64 size, qint64 from, qint64 firstLine)
        : m_device(device), m_left(size), m_base(from), m_number(firstLine - 1)
    {
    }

    // False at the end, or after a read error (`error` then says it).
    bool next(FileLine &out)
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n', m_scanned);
            if (end >= 0) {
                take(out, end);
                out.end = m_base + end + 1;
                m_pos = end + 1;
                m_scanned = m_pos;
                return true;
            }
            m_scanned = m_buffer.size();
            if (m_buffer.size() - m_pos > kMaxLineBytes) {
                // Nothing of a line this long is kept: only where it ends matters.
                m_skipping = true;
                m_base += m_buffer.size();
                m_buffer.clear();
                m_pos = m_scanned = 0;
            }
            if (m_left <= 0 || !m_error.isEmpty()) {
                if (m_pos >= m_buffer.size() && !m_skipping)
                    return false;
                take(out, m_buffer.size());
                out.end = m_base + m_buffer.size();
                out.complete = false;
                m_base += m_buffer.size();
                m_buffer.clear();
                m_pos = m_scanned = 0;
                return true;
            }
            fill();
        }
    }

    const QString &error() const { return m_error; }

private:
    void take(FileLine &out, qsizetype end)
    {
        out.number = ++m_number;
        out.tooLong = m_skipping || end - m_pos > kMaxLineBytes;
        out.bytes = out.tooLong ? QByteArray() : m_buffer.mid(m_pos, end - m_pos);
        m_skipping = false;
    }

    void fill()
    {
        m_buffer.remove(0, m_pos);
        m_base += m_pos;
        m_scanned -= m_pos;
        m_pos = 0;
        const qsizetype held = m_buffer.size();
        const qint64 want = std::min(kChunk, m_left);
        m_buffer.resize(held + want);
        const qint64 n = m_device.read(m_buffer.data() + held, want);
        m_buffer.resize(held + std::max<qint64>(n, 0));
        if (n < 0)
            m_error = m_device.errorString();
        else if (n == 0)
            m_left = 0; // the file became shorter since it was opened
        else
            m_left -= n;
    }

    QIODevice &m_device;
    qint64 m_left;
    QByteArray m_buffer;
    qint64 m_base;           // the file offset of the buffer's first byte
    qsizetype m_pos = 0;     // where the next line begins
    qsizetype m_scanned = 0; // up to here the buffer holds no line end after m_pos
    qint64 m_number;
    bool m_skipping = false;
    QString m_error;
};

enum class Split {
    Complete,
    Open,      // a quoted field is still open at the end of the text
    Malformed, // something other than a comma follows a closing quote
};

// The fields of one record's text. A quote inside a field that does not begin
// with one is kept as it is; after a closing quote only a comma or the end may
// follow, which keeps a quote left open by a broken line from joining the lines
// after it into one record.
Split splitRecord(QByteArrayView text, QList<QByteArray> &fields)
{
    // A record ends at a line feed or at CR LF; a CR before a line feed inside
    // a quoted field is the field's.
    if (text.endsWith('\r'))
        text.chop(1);
    fields.clear();
    QByteArray field;
    bool inQuotes = false;
    bool closed = false; // a quoted field has just closed
    bool atStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inQuotes) {
            if (c != '"') {
                // The run of text up to the next quote at once.
                qsizetype quote = text.indexOf('"', i);
                if (quote < 0)
                    quote = text.size();
                field += text.sliced(i, quote - i);
                i = quote - 1;
            } else if (i + 1 < text.size() && text.at(i + 1) == '"') {
                field += text.at(++i);
            } else {
                inQuotes = false;
                closed = true;
            }
            continue;
        }
        if (c == ',') {
            fields << field;
            field.clear();
            atStart = true;
            closed = false;
            continue;
        }
        if (closed)
            return Split::Malformed;
        if (c == '"' && atStart) {
            inQuotes = true;
        } else {
            // A field without quotes runs to the next comma, quotes and all.
            qsizetype comma = text.indexOf(',', i);
            if (comma < 0)
                comma = text.size();
            field += text.sliced(i, comma - i);
            i = comma - 1;
        }
        atStart = false;
    }
    fields << field;
    return inQuotes ? Split::Open : Split::Complete;
}

} // namespace

bool read(const QString &path, const std::function<void(const Record &)> &record,
          const std::function<void(qint64, const QString &)> &passedOver, QString *error)
{
    return read(path, Range{}, record, passedOver, error, nullptr);
}

bool read(const QString &path, const Range &range, const std::function<void(const Record &)> &record,
          const std::function<void(qint64, const QString &)> &passedOver, QString *error, Reached *reached)
{
    Record r;
    return readFields(
        path, range,
        [&](qint64 line, const QList<QByteArray> &fields) {
            r.line = line;
            r.fields.clear();
            for (const QByteArray &f : fields)
                r.fields << QString::fromUtf8(f);
            record(r);
        },
        passedOver, error, reached);
}

bool readFields(const QString &path, const Range &range,
                const std::function<void(qint64, const QList<QByteArray> &)> &record,
                const std::function<void(qint64, const QString &)> &passedOver, QString *error,
                Reached *reached)
{
    QFile file;
    qint64 size = 0;
    if (!DirListing::openOrdinaryFile(path, file, &size, error))
        return false;
    Reached at{range.from, range.firstLine, size};
    const auto report = [&] {
        if (reached)
            *reached = at;
    };
    if (range.from > size || (range.from > 0 && !file.seek(range.from))) {
        report();
        return true;
    }
    const qsizetype columnCount = columns().size();
    FileLines lines(file, size - range.from, range.from, range.firstLine);
    std::deque<FileLine> pending;
    const auto have = [&](size_t count) {
        while (pending.size() < count) {
            FileLine line;
            if (!lines.next(line))
                return false;
            pending.push_back(std::move(line));
        }
        return true;
    };
    QList<QByteArray> fields;
    const auto consume = [&](size_t count) {
        at.offset = pending[count - 1].end;
        at.nextLine = pending[count - 1].number + 1;
        pending.erase(pending.begin(), pending.begin() + qsizetype(count));
    };
    while (have(1)) {
        const FileLine &first = pending.front();
        // A line still being written is read on a later call, whole.
        if (range.wholeLinesOnly && !pending.back().complete && pending.size() == 1)
            break;
        if (first.tooLong) {
            passedOver(first.number, QStringLiteral("longer than %1 bytes").arg(kMaxLineBytes));
            consume(1);
            continue;
        }
        // A quoted field may hold line ends: the record goes on over the next lines.
        QByteArray text = first.bytes;
        size_t used = 1;
        Split split = splitRecord(text, fields);
        while (split == Split::Open && used < size_t(kMaxRecordLines) && have(used + 1) &&
               !pending[used].tooLong) {
            text += '\n' + pending[used].bytes;
            ++used;
            split = splitRecord(text, fields);
        }
        const qint64 number = first.number;
        // A record whose quoted field goes on past what has been written so far.
        if (range.wholeLinesOnly && split == Split::Open && used < size_t(kMaxRecordLines) &&
            (pending.size() <= used || !pending[used - 1].complete))
            break;
        if (split != Split::Complete) {
            passedOver(number, used == 1 && split == Split::Malformed
                                   ? QStringLiteral("text follows a closing quote")
                                   : QStringLiteral("a quoted field is not closed"));
            consume(1);
            continue;
        }
        // A last line without its line feed is left for a later call.
        if (range.wholeLinesOnly && !pending[used - 1].complete)
            break;
        consume(used);
        if (fields.size() == 1 && fields.constFirst().isEmpty())
            continue;
        if (fields.size() >= 2 && fields.at(0) == "time" && fields.at(1) == "firmware")
            continue;
        if (fields.size() < kFirstColumnCount || fields.size() > columnCount) {
            passedOver(number, QStringLiteral("%1 fields, not %2 to %3")
                                   .arg(fields.size())
                                   .arg(kFirstColumnCount)
                                   .arg(columnCount));
            continue;
        }
        // A line written before the vehicle or the wheel was kept.
        while (fields.size() < columnCount)
            fields << QByteArray();
        record(number, fields);
    }
    report();
    if (!lines.error().isEmpty()) {
        *error = lines.error();
        return false;
    }
    return true;
}

} // namespace JournalReader
