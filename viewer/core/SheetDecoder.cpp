#include "viewer/core/SheetDecoder.h"

#include "common/CodePage.h"
#include "common/DataMath.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Decoded cells wait in one buffer and go through the code page together: one
// converter call per batch instead of one per cell.
constexpr qsizetype kBatchBytes = 16 * 1024;
// Records wait for their cells' batch in one text buffer of about this many
// UTF-16 units before they go to the store.
constexpr size_t kPendingUnits = 64 * 1024;
constexpr size_t kPendingRecords = 2048;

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

QStringView lastCharacter(QStringView text)
{
    const qsizetype n = text.size();
    if (n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        return text.right(2);
    return text.right(1);
}

// Records begun and not yet stored. Their cells' texts collect in one buffer as
// they are decoded, a cell by its place there; a cell whose batch has not been
// decoded yet stays blank until it is.
class PendingRows
{
public:
    explicit PendingRows(RowStore &store) : m_store(store) {}

    void beginRow() { m_rowStarts.push_back(m_cells.size()); }

    // A blank cell of the current record; its number.
    size_t addCell(int column)
    {
        m_cells.push_back({column, 0, 0});
        return m_cells.size() - 1;
    }

    void setText(size_t cell, QStringView text)
    {
        std::memcpy(place(cell, size_t(text.size())), text.utf16(), size_t(text.size()) * sizeof(char16_t));
    }

    void setLatin1(size_t cell, const char *bytes, qsizetype n)
    {
        char16_t *__restrict out = place(cell, size_t(n));
        const auto *__restrict in = reinterpret_cast<const unsigned char *>(bytes);
        for (qsizetype i = 0; i < n; ++i)
            out[i] = in[i];
    }

    bool full() const { return m_used >= kPendingUnits || m_rowStarts.size() >= kPendingRecords; }

    // Every cell has its text by now.
    void store()
    {
        for (size_t r = 0; r < m_rowStarts.size(); ++r) {
            const size_t first = m_rowStarts[r];
            const size_t end = r + 1 < m_rowStarts.size() ? m_rowStarts[r + 1] : m_cells.size();
            size_t width = 0;
            for (size_t i = first; i < end; ++i) {
                if (m_cells[i].size > 0)
                    width = std::max(width, size_t(m_cells[i].column) + 1);
            }
            m_views.assign(width, QStringView());
            for (size_t i = first; i < end; ++i) {
                const Cell &c = m_cells[i];
                if (c.size > 0)
                    m_views[size_t(c.column)] = QStringView(m_text.get() + c.offset, qsizetype(c.size));
            }
            m_store.appendRow(m_views);
        }
        m_rowStarts.clear();
        m_cells.clear();
        m_used = 0;
        if (m_capacity > 4 * kPendingUnits) { // after a huge cell
            m_text.reset();
            m_capacity = 0;
        }
    }

private:
    struct Cell
    {
        int column;
        size_t offset;
        size_t size;
    };

    // Room for `n` units of the cell's text, which it then holds.
    char16_t *place(size_t cell, size_t n)
    {
        if (m_capacity - m_used < n) {
            const size_t capacity = std::max({2 * m_capacity, m_used + n, kPendingUnits + kPendingUnits / 4});
            auto text = std::make_unique_for_overwrite<char16_t[]>(capacity);
            if (m_used > 0)
                std::memcpy(text.get(), m_text.get(), m_used * sizeof(char16_t));
            m_text = std::move(text);
            m_capacity = capacity;
        }
        Cell &c = m_cells[cell];
        c.offset = m_used;
        c.size = n;
        m_used += n;
        return m_text.get() + c.offset;
    }

    RowStore &m_store;
    std::unique_ptr<char16_t[]> m_text;
    size_t m_capacity = 0;
    size_t m_used = 0;
    std::vector<Cell> m_cells;
    std::vector<size_t> m_rowStarts;
    std::vector<QStringView> m_views;
};

// Cell texts recur down a sheet (makers, learning types, years, models): a
// small direct-mapped cache of decoded texts saves the repeats' trip through
// the code page. A new text takes its slot over. A slot may hold a text still
// waiting in the batch, by its place there. A column whose texts seldom recur
// (part numbers, sensor numbers) stops using the cache once that shows, as
// there it would only cost.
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
    CellBatch(PendingRows &rows, QByteArray codePage)
        : m_rows(rows), m_codePage(std::move(codePage)), m_asciiAsAscii(readsAsciiAsAscii(m_codePage)),
          m_bytes(2 * kBatchBytes, Qt::Uninitialized)
    {
    }

    // Room for `n` more bytes of the next cell.
    char *reserve(qsizetype n)
    {
        if (m_bytes.size() - m_used < n + 1)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n + 1));
        return m_bytes.data() + m_used;
    }

    // Cell `cell` of the pending rows is the `n` bytes written at reserve()'s
    // pointer; `column` is the sheet's column, for the cache's tally.
    void add(size_t cell, int column, qsizetype n)
    {
        if (n == 0)
            return; // an empty text leaves the blank cell as it is
        const char *bytes = m_bytes.constData() + m_used;
        if (m_asciiAsAscii && isAscii(bytes, n)) {
            m_rows.setLatin1(cell, bytes, n);
            return;
        }
        const bool cached = n <= TextCache::kMaxBytes && m_cache.worthTrying(column);
        const size_t hash = cached ? TextCache::hash(bytes, n) : 0;
        if (cached) {
            if (const TextCache::Slot *slot = m_cache.find(column, bytes, n, hash)) {
                if (slot->waiting >= 0)
                    m_cells.push_back({cell, 0, 0, false, 0, slot->waiting});
                else
                    m_rows.setText(cell, slot->text);
                return;
            }
        }
        if (!m_asciiAsAscii || std::memchr(bytes, '\0', size_t(n))) {
            const QString text = CodePage::toUnicode(QByteArray(bytes, n), m_codePage);
            if (cached)
                m_cache.insert(bytes, n, hash, text);
            m_rows.setText(cell, text);
            return;
        }
        if (cached)
            m_cache.insert(bytes, n, hash, QString(), qsizetype(m_cells.size()));
        m_cells.push_back({cell, m_used, n, cached, hash, -1});
        ++m_waiting;
        m_used += n;
        m_bytes[m_used++] = '\0';
    }

    bool full() const { return m_used >= kBatchBytes; }

    void flush()
    {
        if (m_cells.empty())
            return;
        const QString text =
            CodePage::toUnicode(QByteArray::fromRawData(m_bytes.constData(), m_used), m_codePage);
        // A code page in which NUL is not a plain character: one call per cell.
        const bool cut = text.count(QChar(u'\0')) == m_waiting;
        std::vector<QString> alone(cut ? 0 : m_cells.size());
        m_texts.assign(m_cells.size(), QStringView());
        qsizetype from = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const Cell &c = m_cells[i];
            if (c.sameAs >= 0) {
                m_texts[i] = m_texts[size_t(c.sameAs)];
            } else if (cut) {
                const qsizetype end = text.indexOf(QChar(u'\0'), from);
                m_texts[i] = QStringView(text).mid(from, end - from);
                from = end + 1;
            } else {
                alone[i] =
                    CodePage::toUnicode(QByteArray(m_bytes.constData() + c.offset, c.size), m_codePage);
                m_texts[i] = alone[i];
            }
            if (c.cached)
                m_cache.insert(m_bytes.constData() + c.offset, c.size, c.hash, m_texts[i].toString());
            m_rows.setText(c.cell, m_texts[i]);
        }
        m_cells.clear();
        m_waiting = 0;
        m_used = 0;
    }

    bool asciiAsAscii() const { return m_asciiAsAscii; }

private:
    struct Cell
    {
        size_t cell;
        qsizetype offset;
        qsizetype size;
        bool cached;
        size_t hash;
        qsizetype sameAs; // an earlier cell of the batch with the same bytes, or -1
    };

    PendingRows &m_rows;
    const QByteArray m_codePage;
    const bool m_asciiAsAscii;
    QByteArray m_bytes;
    qsizetype m_used = 0;
    std::vector<Cell> m_cells;
    std::vector<QStringView> m_texts;
    qsizetype m_waiting = 0; // cells of m_cells with bytes of their own
    TextCache m_cache;
};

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
    HexFields(CellBatch &cells, const QByteArray &codePage)
        : m_cells(cells), m_codePage(codePage), m_everyField(!cells.asciiAsAscii()),
          m_fourByteDigits(CodePage::toUnicode("\x81\x30\x81\x30", codePage).size() == 1)
    {
    }

    void add(size_t cell, int column, const char *field, qsizetype n)
    {
        if (n < 2)
            return; // only the dropped character: an empty cell
        if (!needsCodePage(field, n)) {
            m_cells.add(cell, column, DataMath::HexToBytes(field, n - 1, m_cells.reserve(n / 2 + 1)));
            return;
        }
        if (m_everyField || std::memchr(field, '\0', size_t(n))) {
            addWithout(cell, column, field, n, lastCharacterSize(field, n));
            return;
        }
        if (m_bytes.size() - m_used < n + 1)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n + 1 + kBatchBytes));
        std::memcpy(m_bytes.data() + m_used, field, size_t(n));
        m_fields.push_back({cell, column, m_used, n});
        m_used += n;
        m_bytes[m_used++] = '\0';
    }

    bool full() const { return m_used >= kBatchBytes; }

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
            addWithout(f.cell, f.column, field, f.size,
                       sizes[i] > 0 ? sizes[i] : lastCharacterSize(field, f.size));
        }
        m_fields.clear();
        m_used = 0;
    }

private:
    struct Field
    {
        size_t cell;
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

    void addWithout(size_t cell, int column, const char *field, qsizetype n, qsizetype lastSize)
    {
        m_cells.add(cell, column, DataMath::HexToBytes(field, n - lastSize, m_cells.reserve(n / 2 + 1)));
    }

    CellBatch &m_cells;
    const QByteArray m_codePage;
    const bool m_everyField;
    const bool m_fourByteDigits;
    QByteArray m_bytes;
    qsizetype m_used = 0;
    std::vector<Field> m_fields;
};

} // namespace

struct SheetDecoder::Impl
{
    Impl(RowStore &rows, const QByteArray &codePage, bool DecryptFlag, const QString &idText)
        : pending(rows), cells(pending, codePage), hexFields(cells, codePage), decrypt(DecryptFlag),
          idText(idText)
    {
    }

    // Decodes what waits and stores the records, once enough waits: the
    // records' cells are then all known.
    void flushIfFull()
    {
        if (pending.full() || cells.full() || hexFields.full())
            flush();
    }

    void flush()
    {
        hexFields.flush(); // adds to the cells' batch
        cells.flush();
        pending.store();
    }

    void beginRecord(int record)
    {
        flushIfFull();
        pending.beginRow();
        const size_t cell = pending.addCell(0);
        if (record == 1) {
            pending.setText(cell, idText);
        } else {
            // The running number's digits, written here: a formatting call per
            // row costs as much as the row's hex decoding.
            char digits[16];
            char *end = digits + sizeof digits;
            char *at = end;
            for (unsigned n = unsigned(record - 1); at == end || n > 0; n /= 10)
                *--at = char('0' + n % 10);
            pending.setLatin1(cell, at, end - at);
        }
    }

    void plainField(int column, const char *bytes, qsizetype size)
    {
        const size_t cell = pending.addCell(column);
        std::memcpy(cells.reserve(size), bytes, size_t(size));
        cells.add(cell, column, size);
    }

    PendingRows pending;
    CellBatch cells;
    HexFields hexFields;
    const bool decrypt;
    const QString idText;
};

SheetDecoder::SheetDecoder(RowStore &rows, const QByteArray &codePage, bool DecryptFlag,
                           const QString &idText)
    : d(std::make_unique<Impl>(rows, codePage, DecryptFlag, idText))
{
}

SheetDecoder::~SheetDecoder() = default;

bool SheetDecoder::addLine(const char *line, qsizetype size)
{
    const char *const end = line + size;
    const char *field = line;
    for (int i = 0;; ++i) {
        const auto *comma = static_cast<const char *>(std::memchr(field, ',', size_t(end - field)));
        const qsizetype n = (comma ? comma : end) - field;
        if (i == 0) {
            if (n == 0)
                return false;
            d->beginRecord(++m_records);
        } else if (n > 0) {
            if (d->decrypt || m_records == 1)
                d->plainField(i, field, n);
            else
                d->hexFields.add(d->pending.addCell(i), i, field, n);
        }
        if (!comma)
            return true;
        field = comma + 1;
    }
}

void SheetDecoder::flush()
{
    d->flush();
}
