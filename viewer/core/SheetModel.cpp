/*
 * Presents one sheet, held by value, to a Qt table view. Grid row 0 supplies the column titles, so
 * model row r reads grid row r + 1. Replacing the sheet is bracketed by a model reset, so attached
 * views drop what they cached, and both replacement and destruction pass the reserved size of the
 * rows to HeapRelease.
 */
#include "viewer/core/SheetModel.h"

#include "viewer/core/HeapRelease.h"

namespace {
constexpr qsizetype kShownCharacters = 1000;
}

SheetModel::SheetModel(QObject *parent) : QAbstractTableModel(parent) {}

SheetModel::~SheetModel()
{
    HeapRelease::afterRelease(m_sheet.rows.bytesReserved());
}

void SheetModel::setSheet(SheetData sheet)
{
    // Taken before the move assignment, which replaces the rows this size describes.
    const size_t before = m_sheet.rows.bytesReserved();
    beginResetModel();
    m_sheet = std::move(sheet);
    endResetModel();
    HeapRelease::afterRelease(before);
}

QString SheetModel::cell(int gridRow, int column) const
{
    return m_sheet.cell(gridRow, column).toString();
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent gives 0. A grid without rows would give
    // -1, which qMax raises to 0; 5 grid rows give 4.
    return parent.isValid() ? 0 : qMax(0, m_sheet.gridRows() - 1);
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SheetFile::kColumns;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A cell is one line of a grid: a broken file's endless line would make
        // every repaint lay out millions of characters.
        const QStringView text = m_sheet.cell(index.row() + 1, index.column());
        // A text of 1000 characters is returned whole; one of 1001 becomes its first 1000 and an
        // ellipsis.
        if (text.size() > kShownCharacters)
            return text.left(kShownCharacters).toString() + QChar(0x2026);
        return text.toString();
    }
    case Qt::TextAlignmentRole:
        if (index.column() == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == SheetFile::kColumns - 1)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return cell(0, section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
