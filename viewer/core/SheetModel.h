#pragma once

#include "viewer/core/SheetFile.h"

#include <QAbstractTableModel>

// A sheet for a table view: the header row as the column titles, every further
// grid row (1 to N - 1) as a row of the model, seven columns. Column 0 (the
// running number) is right-aligned, column 6 and the titles centred.
class SheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SheetModel(QObject *parent = nullptr);
    ~SheetModel() override;

    void setSheet(SheetData sheet);
    const SheetData &sheet() const { return m_sheet; }
    // The text of the grid's cell at (grid row, column), as the sheet file's
    // grid numbers them: row 0 is the header. Empty outside the grid.
    QString cell(int gridRow, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SheetData m_sheet;
};
