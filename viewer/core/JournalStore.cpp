/*
 * Packs journal rows into byte blocks and finds them again by row number. A filled Pack is handed
 * to Store::append, which merges it with the last pack or adds it as a new one. A lookup picks the
 * pack by its first row, jumps to the nearest indexed record and steps on from there. Packs in a
 * Store are never altered, only replaced, so copies of the Store go on reading the ones they
 * share.
 */
#include "viewer/core/JournalStore.h"

#include <algorithm>

// A record: the length of every field (7 bits to a byte, the low bits first,
// the top bit set on all bytes but the last), then the fields' bytes. Most
// fields are shorter than 128 bytes, so a row takes its text and a byte per
// field; only every kIndexStep-th record's place is kept, a record between
// two of them is found by stepping over the lengths.

namespace JournalRows {

namespace {

constexpr qsizetype kIndexStep = 16;

// 300 becomes two bytes: 0xAC (its low 7 bits, 0x2C, with the top bit set), then 0x02. A length of
// 0 still takes one byte.
void appendLength(QByteArray &bytes, qsizetype length)
{
    auto value = quint64(length);
    while (value >= 0x80) {
        bytes.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    bytes.append(char(value));
}

// Returns the place after the length. Only a byte with a clear top bit ends the loop, so `at` must
// point to what appendLength wrote.
const char *readLength(const char *at, qsizetype *length)
{
    quint64 value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(*at++);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
        shift += 7;
    }
    *length = qsizetype(value);
    return at;
}

} // namespace

void Pack::append(const QList<QByteArray> &fields, const QDate &day)
{
    // Noted before the record's bytes go in, so the entry is where rows 0, 16, 32 and so on begin.
    if (m_rows % kIndexStep == 0)
        m_index.push_back(quint32(m_bytes.size()));
    // A missing field gets length 0 and surplus ones are dropped: unpack counts on exactly
    // FieldCount lengths.
    for (int f = 0; f < FieldCount; ++f)
        appendLength(m_bytes, f < fields.size() ? fields[f].size() : 0);
    for (int f = 0; f < FieldCount && f < fields.size(); ++f)
        m_bytes.append(fields[f]);
    ++m_rows;
    const qint64 key = day.toJulianDay();
    // Searched from the back, so a run of rows on the newest day matches at once.
    auto counted =
        std::find_if(m_days.rbegin(), m_days.rend(), [&](const DayCounts &d) { return d.day == key; });
    if (counted == m_days.rend()) {
        m_days.push_back({key, {}});
        // Adding may have moved the vector's storage, so the iterator is taken again.
        counted = m_days.rbegin();
    }
    const bool programmed = fields.size() > ResultField && fields[ResultField] == "ok";
    ++(programmed ? counted->counts.programmed : counted->counts.failed);
}

// Copies the records byte for byte but indexes them anew, as their row numbers shift: after 5 rows
// here, row 11 of `other` becomes row 16 and gets an entry. `other` must be a different pack,
// since `at` points into its bytes while m_bytes grows.
void Pack::append(const Pack &other)
{
    const char *at = other.m_bytes.constData();
    Fields fields;
    for (qsizetype row = 0; row < other.m_rows; ++row) {
        const char *next = unpack(at, fields);
        if (m_rows % kIndexStep == 0)
            m_index.push_back(quint32(m_bytes.size()));
        m_bytes.append(at, next - at);
        ++m_rows;
        at = next;
    }
    for (const DayCounts &theirs : other.m_days) {
        auto ours = std::find_if(m_days.begin(), m_days.end(),
                                 [&](const DayCounts &d) { return d.day == theirs.day; });
        if (ours == m_days.end()) {
            m_days.push_back(theirs);
        } else {
            ours->counts.programmed += theirs.counts.programmed;
            ours->counts.failed += theirs.counts.failed;
        }
    }
}

void Pack::squeeze()
{
    m_bytes.squeeze();
    m_index.shrink_to_fit();
    m_days.shrink_to_fit();
}

// Goes by capacity, so a block still reserved counts in full until squeeze().
size_t Pack::bytes() const
{
    return sizeof(Pack) + size_t(m_bytes.capacity()) + m_index.capacity() * sizeof(quint32) +
           m_days.capacity() * sizeof(DayCounts);
}

const char *Pack::record(qsizetype row) const
{
    // The end of the bytes, where visit() finds no row left to read.
    if (row >= m_rows)
        return m_bytes.constData() + m_bytes.size();
    const char *at = m_bytes.constData() + m_index[size_t(row / kIndexStep)];
    Fields skipped;
    // Row 37 starts from entry 2, which is row 32, and steps over 5 records.
    for (qsizetype i = row % kIndexStep; i > 0; --i)
        at = unpack(at, skipped);
    return at;
}

const char *Pack::unpack(const char *at, Fields &fields)
{
    std::array<qsizetype, FieldCount> lengths;
    for (qsizetype &length : lengths)
        at = readLength(at, &length);
    for (int f = 0; f < FieldCount; ++f) {
        fields[f] = QByteArrayView(at, lengths[f]);
        at += lengths[f];
    }
    return at;
}

Fields Pack::fields(qsizetype row) const
{
    Fields fields;
    if (row >= 0 && row < m_rows)
        unpack(record(row), fields);
    return fields;
}

Counts Pack::countsOn(const QDate &day) const
{
    const qint64 key = day.toJulianDay();
    for (const DayCounts &d : m_days) {
        if (d.day == key)
            return d.counts;
    }
    return {};
}

size_t Store::bytes() const
{
    size_t bytes =
        sizeof(Store) + m_packs.capacity() * sizeof(m_packs[0]) + m_starts.capacity() * sizeof(qsizetype);
    for (const auto &pack : m_packs)
        bytes += pack->bytes();
    return bytes;
}

void Store::append(Pack &&pack)
{
    if (pack.rowCount() == 0)
        return;
    const qsizetype rows = pack.rowCount();
    // Rows appended one reading at a time would otherwise leave a pack of a
    // line or two each, their overhead more than their text.
    if (!m_packs.empty() && m_packs.back()->bytes() + pack.bytes() <= size_t(Pack::kBytes)) {
        // The last pack may be shared with a copy of the store on another thread, so a merged copy
        // takes its place. Its first row stays the same, and so does m_starts.
        auto merged = std::make_shared<Pack>(*m_packs.back());
        merged->append(pack);
        merged->squeeze();
        m_packs.back() = std::move(merged);
    } else {
        pack.squeeze();
        m_packs.push_back(std::make_shared<const Pack>(std::move(pack)));
        // m_rows does not count the new pack yet, so it is that pack's first row.
        m_starts.push_back(m_rows);
    }
    m_rows += rows;
}

void Store::clear()
{
    m_packs.clear();
    m_starts.clear();
    m_rows = 0;
}

size_t Store::packOf(qsizetype row) const
{
    // With starts 0, 100 and 250, row 99 gives pack 0 and row 100 gives pack 1. An empty store
    // gives 0 as well, so callers check the range.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), row);
    return after == m_starts.begin() ? 0 : size_t(after - m_starts.begin() - 1);
}

Fields Store::fields(qsizetype row) const
{
    if (row < 0 || row >= m_rows)
        return {};
    const size_t p = packOf(row);
    return m_packs[p]->fields(row - m_starts[p]);
}

Row Store::row(qsizetype row) const
{
    // A row out of range gives empty texts.
    const Fields f = fields(row);
    return {QString::fromUtf8(f[TimeField]),      QString::fromUtf8(f[FirmwareField]),
            QString::fromUtf8(f[CheckCodeField]), QString::fromUtf8(f[IdField]),
            QString::fromUtf8(f[ResultField]),    QString::fromUtf8(f[VehicleField]),
            QString::fromUtf8(f[PositionField])};
}

Counts Store::countsOn(const QDate &day) const
{
    Counts counts;
    // Every pack is asked: a clock set back leaves a day's lines anywhere.
    for (const auto &pack : m_packs) {
        const Counts c = pack->countsOn(day);
        counts.programmed += c.programmed;
        counts.failed += c.failed;
    }
    return counts;
}

} // namespace JournalRows
