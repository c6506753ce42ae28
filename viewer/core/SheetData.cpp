/*
 * Copies out one grid row, padding narrow or blank rows to full width.
 */
#include "viewer/core/SheetData.h"

QStringList SheetData::row(int gridRow) const
{
    if (gridRow < 0 || gridRow >= gridRows())
        return {};
    QStringList cells = rows.row(gridRow);
    if (cells.size() < kColumns)
        cells.resize(kColumns);
    return cells;
}
