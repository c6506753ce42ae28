#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <span>
#include <vector>

// Rows of text cells held compactly: a row's cells lie one after the other in
// one UTF-16 run behind a few bytes of cell ends, and rows are packed into
// large blocks of memory taken from the system directly. So a row costs its
// text and a few bytes per cell, and clearing (or destroying) the store gives
// every block back to the system at once, whatever the heap does with small
// allocations. Rows are appended and read; they are never changed in place.
//
// A store is not shared between threads, but it moves: rows read on another
// thread into a store of their own join another store with append().
class RowStore
{
public:
    RowStore() = default;
    ~RowStore();
    RowStore(RowStore &&other) noexcept;
    RowStore &operator=(RowStore &&other) noexcept;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Says that rows of about this many bytes will come: the blocks taken from
    // then on are of the largest size at once, rather than growing to it.
    void expect(size_t bytes);
    // Appends a row of these cells, empty ones included, in order.
    void appendRow(std::span<const QStringView> cells);
    void appendRow(const QStringList &cells);
    // Appends the rows of `other` after these, and empties it.
    void append(RowStore &&other);
    // Drops every row and gives the memory back.
    void clear();

    qsizetype rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    // The cells the row was appended with; 0 outside the store.
    qsizetype cellCount(qsizetype row) const;
    // A cell's text, valid until the store is cleared, moved from or destroyed;
    // empty outside the row or the store.
    QStringView cell(qsizetype row, qsizetype column) const;
    QStringList row(qsizetype row) const;

    // Bytes the rows take (texts, cell ends, row places), and bytes of the
    // blocks held from the system, which grow in steps.
    size_t bytesUsed() const { return m_bytesUsed; }
    size_t bytesReserved() const;
    // Blocks held; a block of the store is never smaller than a page.
    size_t blockCount() const { return m_blocks.size(); }

private:
    // A block holds whole rows: their records grow from its start, the place of
    // each record (a 32-bit unit offset) grows from its end.
    struct Block
    {
        char16_t *data = nullptr;
        size_t capacity = 0; // UTF-16 units
        size_t used = 0;     // units of records from the start
        qsizetype firstRow = 0;
        qsizetype rows = 0;
    };

    const char16_t *record(qsizetype row) const;
    char16_t *reserveRecord(size_t units);
    void appendRecord(const char16_t *record, size_t units);

    std::vector<Block> m_blocks;
    qsizetype m_rows = 0;
    size_t m_bytesUsed = 0;
    size_t m_expected = 0;
};
