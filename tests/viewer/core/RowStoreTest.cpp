#include "viewer/core/RowStore.h"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

std::vector<Cells> utf8(const RowStore &store)
{
    std::vector<Cells> rows;
    for (qsizetype r = 0; r < store.rowCount(); ++r) {
        Cells cells;
        for (const QString &cell : store.row(r))
            cells.push_back(cell.toStdString());
        rows.push_back(cells);
    }
    return rows;
}

void append(RowStore &store, const Cells &cells)
{
    QStringList row;
    for (const std::string &cell : cells)
        row << QString::fromStdString(cell);
    store.appendRow(row);
}

struct RowsCase
{
    const char *name;
    std::vector<Cells> rows;
};

class RowsRoundTrip : public testing::TestWithParam<RowsCase>
{
};

TEST_P(RowsRoundTrip, ReadsBackWhatWasAppended)
{
    RowStore store;
    for (const Cells &row : GetParam().rows)
        append(store, row);
    EXPECT_EQ(store.rowCount(), qsizetype(GetParam().rows.size()));
    EXPECT_EQ(utf8(store), GetParam().rows);
    for (size_t r = 0; r < GetParam().rows.size(); ++r) {
        const Cells &row = GetParam().rows[r];
        EXPECT_EQ(store.cellCount(qsizetype(r)), qsizetype(row.size()));
        // Past the row's cells a cell is empty.
        EXPECT_TRUE(store.cell(qsizetype(r), qsizetype(row.size())).isEmpty());
        EXPECT_TRUE(store.cell(qsizetype(r), -1).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowsRoundTrip,
    testing::Values(RowsCase{"EmptyCellsAnywhere", {{"", "b", ""}, {"", "", ""}, {"a", "", "", "", "e"}}},
                    RowsCase{"RowsWithoutCells", {{}, {"x"}, {}}},
                    RowsCase{"ChineseAndOutsideTheBmp", {{"卡罗拉", "𠀀𠀁", "TPS315A1/TPS433B2"}}},
                    RowsCase{"ManyCellsInARow", {Cells(5000, "c"), Cells(3, "d")}}),
    [](const testing::TestParamInfo<RowsCase> &info) { return std::string(info.param.name); });

// Cells longer than a 16-bit end can say, and a row larger than any block:
// each is read back whole, and the rows around them are not disturbed.
TEST(RowStore, LongCellsAndRowsLargerThanABlock)
{
    const QString wide(70000, u'长');
    const QString huge(3 * 1024 * 1024, u'H');
    RowStore store;
    store.appendRow(QStringList{u"before"_qs});
    store.appendRow(QStringList{wide, u""_qs, u"after"_qs});
    store.appendRow(QStringList{u"a"_qs, huge, u"z"_qs});
    // Two cells of 40,000 each: the row's text passes 65,535 only at its end.
    store.appendRow(QStringList{QString(40000, u'x'), QString(40000, u'y')});
    store.appendRow(QStringList{u"last"_qs});
    ASSERT_EQ(store.rowCount(), 5);
    EXPECT_EQ(store.cell(0, 0), u"before");
    EXPECT_EQ(store.cell(1, 0), wide);
    EXPECT_TRUE(store.cell(1, 1).isEmpty());
    EXPECT_EQ(store.cell(1, 2), u"after");
    EXPECT_EQ(store.cell(2, 1), huge);
    EXPECT_EQ(store.cell(2, 2), u"z");
    EXPECT_EQ(store.cell(3, 0), QString(40000, u'x'));
    EXPECT_EQ(store.cell(3, 1), QString(40000, u'y'));
    EXPECT_EQ(store.cell(4, 0), u"last");
}

TEST(RowStore, OutsideTheStoreIsEmpty)
{
    RowStore store;
    EXPECT_TRUE(store.cell(0, 0).isEmpty());
    EXPECT_TRUE(store.row(0).isEmpty());
    EXPECT_EQ(store.cellCount(-1), 0);
    store.appendRow(QStringList{u"a"_qs});
    EXPECT_TRUE(store.cell(1, 0).isEmpty());
    EXPECT_TRUE(store.cell(-1, 0).isEmpty());
    EXPECT_EQ(store.cellCount(1), 0);
}

// Rows like a search result's: ten cells, some repeated, some unique. A row
// costs its text and a few bytes a cell; the blocks held are hardly more than
// what the rows use; and clearing gives every block back.
TEST(RowStore, ManyRowsCostAboutTheirTextAndClearingGivesTheBlocksBack)
{
    std::mt19937 random(5);
    RowStore store;
    constexpr int kRows = 200000;
    constexpr int kCells = 10;
    size_t textBytes = 0;
    std::vector<QStringList> kept;
    for (int r = 0; r < kRows; ++r) {
        QStringList row;
        for (int c = 0; c < kCells; ++c)
            row << (random() % 4 == 0 ? QString() : QStringLiteral("cell %1-%2 华感").arg(r).arg(c));
        for (const QString &cell : row)
            textBytes += size_t(cell.size()) * 2;
        store.appendRow(row);
        if (r % 997 == 0)
            kept.push_back(row);
    }
    ASSERT_EQ(store.rowCount(), kRows);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(store.row(qsizetype(i) * 997), kept[i]);
    EXPECT_EQ(store.cell(kRows - 1, 9), store.row(kRows - 1).at(9));

    EXPECT_GT(store.blockCount(), 1u);
    EXPECT_GE(store.bytesUsed(), textBytes);
    EXPECT_LE(store.bytesUsed(), textBytes + size_t(kRows) * (8 + 2 * kCells));
    EXPECT_GE(store.bytesReserved(), store.bytesUsed());
    EXPECT_LE(store.bytesReserved(), store.bytesUsed() + store.bytesUsed() / 50 + 2 * 1024 * 1024);

    store.clear();
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_EQ(store.blockCount(), 0u);
    EXPECT_EQ(store.bytesReserved(), 0u);
    EXPECT_EQ(store.bytesUsed(), 0u);
    // And it is a store as before.
    store.appendRow(QStringList{u"again"_qs});
    EXPECT_EQ(store.row(0), QStringList{u"again"_qs});
}

// A few rows keep to one small block.
TEST(RowStore, ASmallStoreStaysSmall)
{
    RowStore store;
    EXPECT_EQ(store.bytesReserved(), 0u);
    store.appendRow(QStringList{u"序号"_qs, u"车型"_qs});
    EXPECT_EQ(store.blockCount(), 1u);
    EXPECT_LE(store.bytesReserved(), 64u * 1024);
}

// Batches read on other threads join a store in their order; each batch is
// left empty, and a moved store takes the rows along.
TEST(RowStore, BatchesFromOtherThreadsJoinInOrder)
{
    constexpr int kBatches = 8;
    constexpr int kRowsPerBatch = 5000;
    std::vector<std::future<RowStore>> batches;
    for (int b = 0; b < kBatches; ++b) {
        batches.push_back(std::async(std::launch::async, [b] {
            RowStore batch;
            for (int i = 0; i < kRowsPerBatch; ++i)
                batch.appendRow(QStringList{QString::number(b * kRowsPerBatch + i), u"行"_qs});
            return batch;
        }));
    }
    RowStore rows;
    for (auto &future : batches) {
        RowStore batch = future.get();
        const size_t blocks = batch.blockCount();
        const bool wasEmpty = rows.isEmpty();
        rows.append(std::move(batch));
        EXPECT_TRUE(batch.isEmpty());
        EXPECT_EQ(batch.bytesReserved(), 0u);
        if (wasEmpty) {
            EXPECT_EQ(rows.blockCount(), blocks); // the first batch's blocks are taken over
        }
    }
    ASSERT_EQ(rows.rowCount(), kBatches * kRowsPerBatch);
    for (int i = 0; i < kBatches * kRowsPerBatch; i += 331)
        EXPECT_EQ(rows.cell(i, 0), QString::number(i));
    EXPECT_EQ(rows.cell(kBatches * kRowsPerBatch - 1, 1), u"行");

    RowStore moved(std::move(rows));
    EXPECT_EQ(moved.rowCount(), kBatches * kRowsPerBatch);
    EXPECT_TRUE(rows.isEmpty());
    RowStore assigned;
    assigned.appendRow(QStringList{u"dropped"_qs});
    assigned = std::move(moved);
    EXPECT_EQ(assigned.cell(0, 0), u"0");
    EXPECT_EQ(assigned.rowCount(), kBatches * kRowsPerBatch);
}

} // namespace
