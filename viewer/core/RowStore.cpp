#include "viewer/core/RowStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

// A row's record, in UTF-16 units: a 32-bit head (the cell count, and the top
// bit set when the cell ends take 32 bits each), the end of every cell counted
// from the start of the text (16 or 32 bits each), then the cells' text.
//
// Blocks come straight from the system (pages mapped and unmapped), not from
// the heap: the heap keeps freed memory for its next requests and gives back
// only what lies at the top of its arena, so a grid's memory would stay with
// the program after the grid is gone.

namespace {

constexpr size_t kFirstBlockBytes = 64 * 1024;
constexpr size_t kLargestBlockBytes = 2 * 1024 * 1024;
// Mapped memory comes in pages; on Windows in steps of 64 KB.
constexpr size_t kBlockStep = 64 * 1024;
constexpr quint32 kWide = 0x80000000u;
constexpr size_t kHeadUnits = 2;
constexpr size_t kSlotUnits = 2;

#if defined(Q_OS_LINUX)
// A block of the largest size or more on a boundary of a huge page, and marked
// for huge pages: the system then puts a block's memory in place in a few steps
// instead of one trap per 4 KB page, which costs more than the text written
// there, most of all in a virtual machine. Where huge pages are off the block
// is an ordinary one.
void *takeHugePages(size_t bytes)
{
    constexpr size_t kHuge = kLargestBlockBytes;
    const size_t mapped = bytes + kHuge;
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kHuge - 1) / kHuge * kHuge;
    if (aligned > start)
        munmap(p, aligned - start);
    if (const uintptr_t end = start + mapped; end > aligned + bytes)
        munmap(reinterpret_cast<void *>(aligned + bytes), end - (aligned + bytes));
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}
#endif

char16_t *takePages(size_t bytes)
{
#if defined(Q_OS_WIN)
    void *p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#elif defined(Q_OS_UNIX)
    void *p = nullptr;
#if defined(Q_OS_LINUX)
    if (bytes >= kLargestBlockBytes)
        p = takeHugePages(bytes);
#endif
    if (!p) {
        p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            p = nullptr;
    }
#else
    void *p = std::malloc(bytes);
#endif
    if (!p)
        throw std::bad_alloc();
    return static_cast<char16_t *>(p);
}

void givePages(char16_t *data, size_t bytes)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(bytes);
    VirtualFree(data, 0, MEM_RELEASE);
#elif defined(Q_OS_UNIX)
    munmap(data, bytes);
#else
    Q_UNUSED(bytes);
    std::free(data);
#endif
}

quint32 read32(const char16_t *at)
{
    quint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void write32(char16_t *at, quint32 value)
{
    std::memcpy(at, &value, sizeof value);
}

// A record read in place.
struct RecordView
{
    explicit RecordView(const char16_t *record)
        : head(read32(record)), cells(head & ~kWide), wide(head & kWide), ends(record + kHeadUnits),
          text(ends + (wide ? 2 : 1) * cells)
    {
    }

    size_t end(size_t cell) const { return wide ? read32(ends + 2 * cell) : ends[cell]; }
    size_t textUnits() const { return cells == 0 ? 0 : end(cells - 1); }
    size_t units() const { return size_t(text - ends) + kHeadUnits + textUnits(); }
    QStringView cell(size_t i) const
    {
        const size_t from = i == 0 ? 0 : end(i - 1);
        return QStringView(text + from, qsizetype(end(i) - from));
    }

    quint32 head;
    size_t cells;
    bool wide;
    const char16_t *ends;
    const char16_t *text;
};

} // namespace

RowStore::~RowStore()
{
    clear();
}

RowStore::RowStore(RowStore &&other) noexcept
    : m_blocks(std::exchange(other.m_blocks, {})), m_rows(std::exchange(other.m_rows, 0)),
      m_bytesUsed(std::exchange(other.m_bytesUsed, 0))
{
}

RowStore &RowStore::operator=(RowStore &&other) noexcept
{
    if (this != &other) {
        clear();
        m_blocks = std::exchange(other.m_blocks, {});
        m_rows = std::exchange(other.m_rows, 0);
        m_bytesUsed = std::exchange(other.m_bytesUsed, 0);
    }
    return *this;
}

void RowStore::clear()
{
    for (const Block &block : m_blocks)
        givePages(block.data, block.capacity * sizeof(char16_t));
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_rows = 0;
    m_bytesUsed = 0;
}

size_t RowStore::bytesReserved() const
{
    size_t bytes = 0;
    for (const Block &block : m_blocks)
        bytes += block.capacity * sizeof(char16_t);
    return bytes;
}

char16_t *RowStore::reserveRecord(size_t units)
{
    const size_t needed = units + kSlotUnits;
    if (m_blocks.empty() || m_blocks.back().used + needed >
                                m_blocks.back().capacity - kSlotUnits * size_t(m_blocks.back().rows)) {
        // Blocks double up to the largest size, so that a small store stays
        // small; a row larger than that has a block of its own.
        const size_t last =
            m_blocks.empty() ? kFirstBlockBytes / 2 : m_blocks.back().capacity * sizeof(char16_t);
        size_t bytes =
            std::min(m_expected > kLargestBlockBytes ? kLargestBlockBytes : last * 2, kLargestBlockBytes);
        if (needed * sizeof(char16_t) > bytes)
            bytes = (needed * sizeof(char16_t) + kBlockStep - 1) / kBlockStep * kBlockStep;
        Block block;
        block.data = takePages(bytes);
        block.capacity = bytes / sizeof(char16_t);
        block.firstRow = m_rows;
        try {
            m_blocks.push_back(block);
        } catch (...) {
            givePages(block.data, bytes);
            throw;
        }
    }
    Block &block = m_blocks.back();
    char16_t *record = block.data + block.used;
    block.used += units;
    ++block.rows;
    write32(block.data + block.capacity - kSlotUnits * size_t(block.rows), quint32(record - block.data));
    ++m_rows;
    m_bytesUsed += (units + kSlotUnits) * sizeof(char16_t);
    return record;
}

void RowStore::expect(size_t bytes)
{
    m_expected = bytes;
}

void RowStore::appendRow(std::span<const QStringView> cells)
{
    size_t text = 0;
    for (QStringView cell : cells)
        text += size_t(cell.size());
    const bool wide = text > std::numeric_limits<quint16>::max();
    if (cells.size() >= kWide || text >= kWide)
        throw std::bad_alloc(); // more than a record can say
    const size_t endUnits = (wide ? 2 : 1) * cells.size();
    char16_t *record = reserveRecord(kHeadUnits + endUnits + text);
    write32(record, quint32(cells.size()) | (wide ? kWide : 0));
    char16_t *ends = record + kHeadUnits;
    char16_t *out = ends + endUnits;
    size_t end = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const QStringView cell = cells[i];
        if (!cell.isEmpty())
            std::memcpy(out + end, cell.utf16(), size_t(cell.size()) * sizeof(char16_t));
        end += size_t(cell.size());
        if (wide)
            write32(ends + 2 * i, quint32(end));
        else
            ends[i] = char16_t(end);
    }
}

void RowStore::appendRow(const QStringList &cells)
{
    std::vector<QStringView> views(cells.cbegin(), cells.cend());
    appendRow(views);
}

void RowStore::appendRecord(const char16_t *record, size_t units)
{
    std::memcpy(reserveRecord(units), record, units * sizeof(char16_t));
}

void RowStore::append(RowStore &&other)
{
    if (&other == this || other.isEmpty())
        return;
    if (isEmpty()) {
        *this = std::move(other);
        return;
    }
    // Copied record by record into the blocks here, so that many small
    // batches do not leave many blocks each partly used.
    for (const Block &block : other.m_blocks) {
        for (qsizetype r = 0; r < block.rows; ++r) {
            const char16_t *record =
                block.data + read32(block.data + block.capacity - kSlotUnits * size_t(r + 1));
            appendRecord(record, RecordView(record).units());
        }
    }
    other.clear();
}

const char16_t *RowStore::record(qsizetype row) const
{
    if (row < 0 || row >= m_rows)
        return nullptr;
    const auto next = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                       [](qsizetype r, const Block &block) { return r < block.firstRow; });
    const Block &block = *(next - 1);
    return block.data + read32(block.data + block.capacity - kSlotUnits * size_t(row - block.firstRow + 1));
}

qsizetype RowStore::cellCount(qsizetype row) const
{
    const char16_t *at = record(row);
    return at ? qsizetype(RecordView(at).cells) : 0;
}

QStringView RowStore::cell(qsizetype row, qsizetype column) const
{
    const char16_t *at = record(row);
    if (!at || column < 0)
        return {};
    const RecordView view(at);
    return size_t(column) < view.cells ? view.cell(size_t(column)) : QStringView();
}

QStringList RowStore::row(qsizetype row) const
{
    QStringList cells;
    const char16_t *at = record(row);
    if (!at)
        return cells;
    const RecordView view(at);
    cells.reserve(qsizetype(view.cells));
    for (size_t i = 0; i < view.cells; ++i)
        cells.append(view.cell(i).toString());
    return cells;
}
