// The sheet as a table model: the header record as the titles, the data records
// as rows of seven columns, cells taken by (grid row, column) as everywhere
// else, alignment through the roles, and a cell too long for a grid cut short.
#include "viewer/core/SheetModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

SheetData sheetOf(const QList<QStringList> &records, int lines)
{
    SheetData sheet;
    sheet.opened = true;
    sheet.CsvSumLineNum = lines;
    sheet.records = int(records.size());
    for (const QStringList &record : records)
        sheet.rows.appendRow(record);
    return sheet;
}

TEST(SheetModel, CellsAreTakenByRowThenColumn)
{
    SheetModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Two records and a skipped line: the grid keeps a blank row at its end.
    model.setSheet(
        sheetOf({{u"序号"_qs, u"车型"_qs, u"年份"_qs, u"配件号"_qs},
                 {u"1"_qs, u"A4"_qs, u"2016"_qs, u"TPS433B2/TPS315A1"_qs, u"S"_qs, u"M"_qs, u"OBD"_qs}},
                3));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 7);

    struct Case
    {
        int gridRow;
        int column;
        const char16_t *text;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, u"序号"},
        {0, 3, u"配件号"},
        {0, 6, u""}, // a header shorter than seven
        {1, 1, u"A4"},
        {1, 3, u"TPS433B2/TPS315A1"},
        {1, 6, u"OBD"},
        {2, 3, u""}, // the blank row of the skipped line
        {3, 0, u""}, // outside the grid
        {-1, 0, u""},
        {1, 7, u""},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(model.cell(c.gridRow, c.column), QString::fromUtf16(c.text))
            << c.gridRow << "," << c.column;

    // The model's rows are the grid's from row 1; the titles its row 0.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), model.cell(1, 3));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), model.cell(0, 3));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
}

TEST(SheetModel, AlignmentAndLongCells)
{
    SheetModel model;
    model.setSheet(sheetOf({{u"No"_qs}, {u"1"_qs, QString(5000, u'x')}}, 2));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 6), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // A cell is shown as far as 1000 characters and an ellipsis; taken whole.
    const QString shown = model.data(model.index(0, 1)).toString();
    EXPECT_EQ(shown, QString(1000, u'x') + QChar(0x2026));
    EXPECT_EQ(model.cell(1, 1).size(), 5000);
}

} // namespace
