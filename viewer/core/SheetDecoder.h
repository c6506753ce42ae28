#pragma once

#include "viewer/core/RowStore.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The lines of a sheet on their way from the file's bytes to rows of text.
// A line is cut at every comma; a line whose first field is empty is no record
// and takes no row. The first record is the header: its first cell is
// `idText`, its other fields plain text. Every further record is numbered from
// 1 in its first cell; its other non-empty fields are hex-coded (the last
// character dropped, the rest decoded with HexToBytes) unless `DecryptFlag`
// says they are plain. The bytes of every cell are read through the code page.
// Each record becomes one row of the store, as wide as its last cell with text
// (blank cells before it stay empty).
//
// Cells are decoded in batches (one converter call for many cells), so a
// record reaches the store some records later, in order; flush() stores every
// record read so far.
class SheetDecoder
{
public:
    SheetDecoder(RowStore &rows, const QByteArray &codePage, bool DecryptFlag, const QString &idText);
    ~SheetDecoder();
    SheetDecoder(const SheetDecoder &) = delete;
    SheetDecoder &operator=(const SheetDecoder &) = delete;

    // One line without its line end. False when it is no record.
    bool addLine(const char *line, qsizetype size);
    // The records so far: the header and the data records.
    int records() const { return m_records; }
    // Stores every record read so far.
    void flush();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_records = 0;
};
