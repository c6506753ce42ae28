#pragma once

#include "viewer/core/RowStore.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// One maker's sheet as its window shows it: a grid of N rows (N = the file's
// line count; row 0 the header), each of at least 7 cells. The records fill the
// first rows; skipped lines leave blank rows at the end, which take no memory.
struct SheetData
{
    static constexpr int kColumns = 7;

    int CsvSumLineNum = 0; // lines the file held when counted
    int records = 0;       // rows filled: the header and the data records
    RowStore rows;         // the filled rows, `records` of them; cells beyond index 6 kept
    bool opened = false;   // the file could be counted and read
    QString error;         // why it could not, in a few words; empty when it could

    // Rows of the grid: max(CsvSumLineNum, 0).
    int gridRows() const { return CsvSumLineNum > 0 ? CsvSumLineNum : 0; }
    // A grid cell's text; empty for a blank cell and outside the grid.
    QStringView cell(int gridRow, int column) const { return rows.cell(gridRow, column); }
    // A grid row's cells, at least 7 of them; none outside the grid.
    QStringList row(int gridRow) const;
};
