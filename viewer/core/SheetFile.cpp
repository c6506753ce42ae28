#include "viewer/core/SheetFile.h"

#include "common/CodePage.h"
#include "common/DataMath.h"
#include "common/DirListing.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SheetFile {

namespace {

constexpr qint64 kChunk = 64 * 1024;
// Decoded cells wait in one buffer and go through the code page together: one
// converter call per batch instead of one per cell.
constexpr qsizetype kBatchBytes = 16 * 1024;

// Lines as the reader sees them in the first `size` bytes: every LF ends one,
// and bytes after the last LF make one more. Only what the file held when it
// was opened is counted, so that a file whose size says nothing of its content
// cannot keep the count going; one that says it is empty and yet reads data is
// refused.
bool countLines(QIODevice &device, qint64 size, int *lines, QString *error,
                const std::function<bool()> &stopRequested)
{
    std::array<char, kChunk> buffer;
    qint64 count = 0;
    qint64 total = 0;
    char last = '\n';
    if (size == 0) {
        char probe = 0;
        const qint64 n = device.read(&probe, 1);
        if (n != 0) {
            *error = n < 0 ? device.errorString() : QStringLiteral("reads data although its size is 0");
            return false;
        }
    }
    while (total < size) {
        if (stopRequested && stopRequested()) {
            *error = QStringLiteral("the reading was stopped");
            return false;
        }
        const qint64 n = device.read(buffer.data(), std::min<qint64>(qint64(buffer.size()), size - total));
        if (n < 0) {
            *error = device.errorString();
            return false;
        }
        if (n == 0)
            break;
        total += n;
        const char *const end = buffer.data() + n;
        for (const char *p = buffer.data();
             (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p)
            ++count;
        last = buffer[size_t(n - 1)];
    }
    if (last != '\n')
        ++count;
    if (count > INT_MAX) {
        *error = QStringLiteral("holds too many lines");
        return false;
    }
    *lines = int(count);
    return true;
}

// Reads one line, its LF included, into `line` (which only grows, so that lines
// reuse one buffer). The line's length; 0 at the end; -1 on a read error.
qint64 readLine(QIODevice &device, QByteArray &line)
{
    qint64 used = 0;
    for (;;) {
        if (line.size() - used < kChunk)
            line.resize(std::max<qint64>(line.size() * 2, used + kChunk));
        const qint64 n = device.readLine(line.data() + used, line.size() - used);
        if (n <= 0)
            break;
        used += n;
        if (line.at(used - 1) == '\n')
            return used;
    }
    if (used > 0 || device.atEnd())
        return used;
    return -1;
}

} // namespace

int progressPercent(qint64 r, qint64 n)
{
    if (n <= 0)
        return 0;
    const qint64 scaled = r * 100;
    qint64 q = scaled / n;
    const qint64 twice = 2 * (scaled % n);
    if (twice > n || (twice == n && (q & 1)))
        ++q;
    return int(q);
}

namespace {

struct HexTable
{
    std::array<signed char, 256> value{};
    constexpr HexTable()
    {
        for (auto &v : value)
            v = -1;
        for (int c = '0'; c <= '9'; ++c)
            value[size_t(c)] = static_cast<signed char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) {
            value[size_t(c)] = static_cast<signed char>(c - 'A' + 10);
            value[size_t(c - 'A' + 'a')] = static_cast<signed char>(c - 'A' + 10);
        }
    }
};
constexpr HexTable kHex;

// DataMath::HexToBytes over a span, writing into `out` (room for n / 2 + 1
// bytes); the number of bytes written. The same rules, without a byte string
// per cell.
qsizetype hexToBytes(const char *text, qsizetype n, char *out)
{
    char *const start = out;
    qsizetype i = 0;
    while (i < n) {
        const int hi = kHex.value[static_cast<unsigned char>(text[i])];
        if (hi < 0) {
            ++i;
            continue;
        }
        const int lo = i + 1 < n ? kHex.value[static_cast<unsigned char>(text[i + 1])] : -1;
        *out++ = static_cast<char>(lo >= 0 ? hi * 16 + lo : hi);
        i += 2;
    }
    return out - start;
}

bool isAscii(const char *bytes, qsizetype n)
{
    quint64 bits = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        bits |= word;
    }
    for (; i < n; ++i)
        bits |= static_cast<unsigned char>(bytes[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

// Whether the code page reads every byte below 0x80 as that ASCII character, as
// every ANSI code page does; a code page set to UTF-7, HZ, ISO-2022 or UTF-16
// would not, and sequences that switch their modes are part of the probe.
bool readsAsciiAsAscii(const QByteArray &codePage)
{
    QByteArray probe;
    for (int b = 1; b < 0x80; ++b)
        probe += char(b);
    probe += "+AGE-+-~{~}\x1B$B\x1B(B";
    return CodePage::toUnicode(probe, codePage) == QString::fromLatin1(probe);
}

// Cell texts recur down a sheet (makers, learning types, years, models): a
// small direct-mapped cache hands out one shared copy of each, which saves the
// repeats' decoding, allocation and memory. A new text takes its slot over. A
// slot may hold a text still waiting in the batch, by its place there. A column
// whose texts seldom recur (part numbers, sensor numbers) stops using the cache
// once that shows, as there it would only cost.
class TextCache
{
public:
    static constexpr qsizetype kMaxBytes = 48;

    struct Slot
    {
        size_t hash = 0;
        std::string key;
        QString text;
        qsizetype waiting = -1; // the text's place in the batch while it waits there
    };

    static size_t hash(const char *bytes, qsizetype n) { return qHash(QByteArrayView(bytes, n)); }

    bool worthTrying(int column) const
    {
        if (column >= kColumnsWatched)
            return true;
        const Column &c = m_columns[size_t(column)];
        return c.lookups < kTrial || c.hits * 2 >= c.lookups;
    }

    // The slot of these bytes, or null; the column's tally counts the lookup.
    const Slot *find(int column, const char *bytes, qsizetype n, size_t hash)
    {
        const Slot &slot = m_slots[hash & (kSlots - 1)];
        const bool hit = slot.hash == hash && qsizetype(slot.key.size()) == n &&
                         std::memcmp(slot.key.data(), bytes, size_t(n)) == 0;
        if (column < kColumnsWatched && m_columns[size_t(column)].lookups < kTrial) {
            ++m_columns[size_t(column)].lookups;
            m_columns[size_t(column)].hits += hit ? 1 : 0;
        }
        return hit ? &slot : nullptr;
    }

    void insert(const char *bytes, qsizetype n, size_t hash, const QString &text, qsizetype waiting = -1)
    {
        Slot &slot = m_slots[hash & (kSlots - 1)];
        slot.hash = hash;
        slot.key.assign(bytes, size_t(n));
        slot.text = text;
        slot.waiting = waiting;
    }

private:
    static constexpr size_t kSlots = 4096;
    static constexpr int kColumnsWatched = 32;
    static constexpr int kTrial = 512;
    struct Column
    {
        int lookups = 0;
        int hits = 0;
    };
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
    std::array<Column, kColumnsWatched> m_columns{};
};

// Cells on their way from bytes to text. Cells of ASCII bytes alone need no
// converter when the code page reads them as ASCII. The others wait in a batch,
// each followed by a NUL; a batch is decoded in one call and cut at the NULs. In
// every ANSI code page NUL is a character of its own that no multi-byte sequence
// holds, and a sequence cut short by it decodes as it does at the end of a lone
// cell, so the result is the same as decoding each cell alone. A cell that holds
// a NUL itself is decoded alone, and so is every cell in a code page that does
// not read ASCII as ASCII: one with states (UTF-7, HZ) ends a cell's state at
// the cell's end, not at a NUL.
class CellBatch
{
public:
    CellBatch(std::vector<QStringList> &rows, QByteArray codePage)
        : m_rows(rows), m_codePage(std::move(codePage)), m_asciiAsAscii(readsAsciiAsAscii(m_codePage)),
          m_bytes(kBatchBytes + kChunk, Qt::Uninitialized)
    {
    }

    // Room for `n` more bytes of the current cell.
    char *reserve(qsizetype n)
    {
        if (m_bytes.size() - m_used < n + 1)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n + 1));
        return m_bytes.data() + m_used;
    }

    // The current cell ends after `n` bytes written at reserve()'s pointer.
    void add(int row, int column, qsizetype n)
    {
        if (n == 0)
            return; // an empty text leaves the blank cell as it is
        const char *cell = m_bytes.constData() + m_used;
        const bool cached = n <= TextCache::kMaxBytes && m_cache.worthTrying(column);
        const size_t hash = cached ? TextCache::hash(cell, n) : 0;
        if (cached) {
            if (const TextCache::Slot *slot = m_cache.find(column, cell, n, hash)) {
                if (slot->waiting >= 0)
                    m_cells.push_back({row, column, 0, 0, false, 0, slot->waiting});
                else
                    put(row, column, slot->text);
                return;
            }
        }
        const bool ascii = m_asciiAsAscii && isAscii(cell, n);
        if (ascii || !m_asciiAsAscii || std::memchr(cell, '\0', size_t(n))) {
            QString text =
                ascii ? QString::fromLatin1(cell, n) : CodePage::toUnicode(QByteArray(cell, n), m_codePage);
            if (cached)
                m_cache.insert(cell, n, hash, text);
            put(row, column, std::move(text));
            return;
        }
        if (cached)
            m_cache.insert(cell, n, hash, QString(), qsizetype(m_cells.size()));
        m_cells.push_back({row, column, m_used, n, cached, hash, -1});
        ++m_waiting;
        m_used += n;
        m_bytes[m_used++] = '\0';
        if (m_used >= kBatchBytes)
            flush();
    }

    void flush()
    {
        if (m_cells.empty())
            return;
        const QString text =
            CodePage::toUnicode(QByteArray::fromRawData(m_bytes.constData(), m_used), m_codePage);
        // A code page in which NUL is not a plain character: one call per cell.
        const bool cut = text.count(QChar(u'\0')) == m_waiting;
        std::vector<QString> texts(m_cells.size());
        qsizetype from = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const Cell &c = m_cells[i];
            if (c.sameAs >= 0) {
                texts[i] = texts[size_t(c.sameAs)];
            } else if (cut) {
                const qsizetype end = text.indexOf(QChar(u'\0'), from);
                texts[i] = text.mid(from, end - from);
                from = end + 1;
            } else {
                texts[i] =
                    CodePage::toUnicode(QByteArray(m_bytes.constData() + c.offset, c.size), m_codePage);
            }
            if (c.cached)
                m_cache.insert(m_bytes.constData() + c.offset, c.size, c.hash, texts[i]);
            put(c.row, c.column, texts[i]);
        }
        m_cells.clear();
        m_waiting = 0;
        m_used = 0;
    }

    bool asciiAsAscii() const { return m_asciiAsAscii; }

private:
    struct Cell
    {
        int row;
        int column;
        qsizetype offset;
        qsizetype size;
        bool cached;
        size_t hash;
        qsizetype sameAs; // an earlier cell of the batch with the same bytes, or -1
    };

    void put(int row, int column, QString text)
    {
        QStringList &cells = m_rows[size_t(row)];
        if (column >= cells.size())
            cells.resize(column + 1);
        cells[column] = std::move(text);
    }

    std::vector<QStringList> &m_rows;
    const QByteArray m_codePage;
    const bool m_asciiAsAscii;
    QByteArray m_bytes;
    qsizetype m_used = 0;
    std::vector<Cell> m_cells;
    qsizetype m_waiting = 0; // cells of m_cells with bytes of their own
    TextCache m_cache;
};

QStringView lastCharacter(QStringView text)
{
    const qsizetype n = text.size();
    if (n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        return text.right(2);
    return text.right(1);
}

// Hex-coded fields on their way to cell bytes: the last character dropped, the
// rest decoded by HexToBytes's rules.
//
// Dropping the last byte instead gives the same bytes whenever the last
// character's other bytes are no hex digits, since characters that are no hex
// digits add nothing at the end of HexToBytes's input. In a code page that reads
// ASCII as ASCII, a multi-byte character's bytes before its last are 0x80 or
// more, save in GB18030's four-byte characters, whose second byte is a digit.
// Only a field ending in that shape (in a code page that has it), or any field in
// a code page that does not read ASCII as ASCII, needs the code page to tell its
// last character's size. A byte the code page cannot read is a character of its
// own. The former wait, each followed by a NUL, and go through the converter
// together, as the cells do; the latter are decoded one by one.
class HexFields
{
public:
    HexFields(CellBatch &cells, const QByteArray &codePage, bool asciiAsAscii)
        : m_cells(cells), m_codePage(codePage), m_everyField(!asciiAsAscii),
          m_fourByteDigits(CodePage::toUnicode("\x81\x30\x81\x30", codePage).size() == 1)
    {
    }

    void add(int row, int column, const char *field, qsizetype n)
    {
        if (n < 2)
            return; // only the dropped character: an empty cell
        if (!needsCodePage(field, n)) {
            m_cells.add(row, column, hexToBytes(field, n - 1, m_cells.reserve(n / 2 + 1)));
            return;
        }
        if (m_everyField || std::memchr(field, '\0', size_t(n))) {
            addWithout(row, column, field, n, lastCharacterSize(field, n));
            return;
        }
        if (m_bytes.size() - m_used < n + 1)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n + 1 + kBatchBytes));
        std::memcpy(m_bytes.data() + m_used, field, size_t(n));
        m_fields.push_back({row, column, m_used, n});
        m_used += n;
        m_bytes[m_used++] = '\0';
        if (m_used >= kBatchBytes)
            flush();
    }

    void flush()
    {
        if (m_fields.empty())
            return;
        const size_t count = m_fields.size();
        std::vector<qsizetype> sizes(count, 0); // 0: not known yet
        const QString text =
            CodePage::toUnicode(QByteArray::fromRawData(m_bytes.constData(), m_used), m_codePage);
        if (size_t(text.count(QChar(u'\0'))) == count) {
            QString lasts;
            qsizetype from = 0;
            for (size_t i = 0; i < count; ++i) {
                const qsizetype end = text.indexOf(QChar(u'\0'), from);
                const QStringView last = lastCharacter(QStringView(text).mid(from, end - from));
                if (last.isEmpty() || last == QChar(QChar::ReplacementCharacter))
                    sizes[i] = 1;
                else
                    lasts += last;
                lasts += QChar(u'\0');
                from = end + 1;
            }
            const QByteArray encoded = CodePage::fromUnicode(lasts, m_codePage);
            if (size_t(encoded.count('\0')) == count) {
                qsizetype at = 0;
                for (size_t i = 0; i < count; ++i) {
                    const qsizetype end = encoded.indexOf('\0', at);
                    if (sizes[i] == 0)
                        sizes[i] = std::clamp<qsizetype>(end - at, 1, m_fields[i].size);
                    at = end + 1;
                }
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const Field &f = m_fields[i];
            const char *field = m_bytes.constData() + f.offset;
            addWithout(f.row, f.column, field, f.size,
                       sizes[i] > 0 ? sizes[i] : lastCharacterSize(field, f.size));
        }
        m_fields.clear();
        m_used = 0;
    }

private:
    struct Field
    {
        int row;
        int column;
        qsizetype offset;
        qsizetype size;
    };

    bool needsCodePage(const char *field, qsizetype n) const
    {
        if (m_everyField)
            return true;
        auto at = [&](qsizetype i) { return static_cast<unsigned char>(field[n - i]); };
        auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        return m_fourByteDigits && n >= 4 && digit(at(1)) && at(2) >= 0x81 && digit(at(3)) && at(4) >= 0x81;
    }

    // The size of the field's last character, the field decoded alone.
    qsizetype lastCharacterSize(const char *field, qsizetype n) const
    {
        const QString text = CodePage::toUnicode(QByteArray::fromRawData(field, n), m_codePage);
        const QStringView last = lastCharacter(text);
        if (last.isEmpty() || last == QChar(QChar::ReplacementCharacter))
            return 1;
        return std::clamp<qsizetype>(CodePage::fromUnicode(last.toString(), m_codePage).size(), 1, n);
    }

    void addWithout(int row, int column, const char *field, qsizetype n, qsizetype lastSize)
    {
        m_cells.add(row, column, hexToBytes(field, n - lastSize, m_cells.reserve(n / 2 + 1)));
    }

    CellBatch &m_cells;
    const QByteArray m_codePage;
    const bool m_everyField;
    const bool m_fourByteDigits;
    QByteArray m_bytes;
    qsizetype m_used = 0;
    std::vector<Field> m_fields;
};

void addPlainField(CellBatch &batch, int row, int column, const char *field, qsizetype n)
{
    char *to = batch.reserve(n);
    std::memcpy(to, field, size_t(n));
    batch.add(row, column, n);
}

} // namespace

bool CountCsvLines(const QString &path, int *lines)
{
    QFile file;
    qint64 size = 0;
    QString error;
    return DirListing::openOrdinaryFile(path, file, &size, &error) &&
           countLines(file, size, lines, &error, {});
}

SheetData readSheet(QIODevice &device, int lines, bool DecryptFlag, const QString &idText,
                    const std::function<void(int)> &progress, const std::function<bool()> &stopRequested)
{
    SheetData sheet;
    sheet.opened = true;
    sheet.CsvSumLineNum = lines;
    // Every row starts as the same blank row; a row is copied only when written.
    if (lines > 0)
        sheet.rows.assign(size_t(lines), QStringList(kColumns));
    if (lines <= 1)
        return sheet;

    const QByteArray codePage = CodePage::current();
    CellBatch batch(sheet.rows, codePage);
    HexFields hexFields(batch, codePage, batch.asciiAsAscii());
    QByteArray buffer;
    int r = 0;
    for (int lineNo = 0; lineNo < lines; ++lineNo) {
        if (stopRequested && stopRequested()) {
            sheet.opened = false;
            sheet.error = QStringLiteral("the reading was stopped");
            break;
        }
        qint64 size = readLine(device, buffer);
        if (size <= 0) {
            sheet.opened = size == 0;
            if (size < 0)
                sheet.error = device.errorString();
            break;
        }
        const char *const line = buffer.constData();
        if (line[size - 1] == '\n')
            --size;
        if (size > 0 && line[size - 1] == '\r')
            --size;
        const char *const end = line + size;

        ++r;
        const int row = r - 1;
        const char *field = line;
        for (int i = 0;; ++i) {
            const auto *comma = static_cast<const char *>(std::memchr(field, ',', size_t(end - field)));
            const char *const fieldEnd = comma ? comma : end;
            const qsizetype n = fieldEnd - field;
            if (i == 0) {
                if (n == 0) {
                    --r; // no record: the next one takes this row
                    break;
                }
                sheet.rows[size_t(row)][0] = r == 1 ? idText : QString::number(row);
            } else if (n > 0) {
                if (DecryptFlag || r == 1)
                    addPlainField(batch, row, i, field, n);
                else
                    hexFields.add(row, i, field, n);
            }
            if (!comma)
                break;
            field = comma + 1;
        }
        if (progress)
            progress(progressPercent(r, lines));
    }
    hexFields.flush();
    batch.flush();
    sheet.records = r;
    return sheet;
}

SheetData OpenCSVFile(const QString &PathFilename, bool DecryptFlag, const QString &idText,
                      const std::function<void(int)> &progress, const std::function<bool()> &stopRequested)
{
    // Counted and read through one open file, as the count leaves it open at its
    // start: the file cannot be swapped between the two.
    QFile file;
    qint64 size = 0;
    int lines = 0;
    SheetData refused;
    if (!DirListing::openOrdinaryFile(PathFilename, file, &size, &refused.error) ||
        !countLines(file, size, &lines, &refused.error, stopRequested))
        return refused;
    if (!file.seek(0)) {
        refused.error = file.errorString();
        return refused;
    }
    try {
        return readSheet(file, lines, DecryptFlag, idText, progress, stopRequested);
    } catch (const std::bad_alloc &) {
        // Each line is a row: a file of some hundred million line ends asks for
        // a grid larger than memory.
        refused.error = QStringLiteral("its grid does not fit in memory");
        return refused;
    }
}

QByteArray headerLine(const QStringList &titles)
{
    return CodePage::fromUnicode(titles.join(u',')) + "\r\n";
}

QByteArray dataLine(const QStringList &cells, const QByteArray &marker, char endChar)
{
    const QByteArray codePage = CodePage::current();
    QByteArray line = marker;
    for (const QString &cell : cells) {
        line += ',';
        if (!cell.isEmpty())
            line += DataMath::BytesToHex(CodePage::fromUnicode(cell, codePage)) + endChar;
    }
    return line + "\r\n";
}

} // namespace SheetFile
