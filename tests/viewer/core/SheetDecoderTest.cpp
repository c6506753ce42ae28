#include "viewer/core/SheetDecoder.h"

#include "common/CodePage.h"
#include "common/DataMath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows utf8(const RowStore &store)
{
    Rows rows;
    for (qsizetype r = 0; r < store.rowCount(); ++r) {
        std::vector<std::string> cells;
        for (const QString &cell : store.row(r))
            cells.push_back(cell.toStdString());
        rows.push_back(cells);
    }
    return rows;
}

QByteArray gbk(const char *utf8Text)
{
    return CodePage::fromUnicode(QString::fromUtf8(utf8Text), "GBK");
}

// A hex-coded cell as a writer puts it: the GBK bytes' digits and one dropped
// character.
QByteArray hex(const char *utf8Text)
{
    return DataMath::BytesToHex(gbk(utf8Text)) + 'H';
}

struct DecoderCase
{
    const char *name;
    std::vector<QByteArray> lines; // without their line ends
    bool decrypt;
    std::vector<bool> records; // what addLine said for each line
    Rows rows;
};

class DecoderCases : public testing::TestWithParam<DecoderCase>
{
};

// Line by line: which lines are records, and the rows they become, each as
// wide as its last cell with text.
TEST_P(DecoderCases, TurnsLinesIntoRows)
{
    const DecoderCase &c = GetParam();
    RowStore rows;
    SheetDecoder decoder(rows, "GBK", c.decrypt, QStringLiteral("序号"));
    std::vector<bool> records;
    for (const QByteArray &line : c.lines)
        records.push_back(decoder.addLine(line.constData(), line.size()));
    decoder.flush();
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(decoder.records(), int(c.rows.size()));
    EXPECT_EQ(utf8(rows), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DecoderCases,
    testing::Values(
        DecoderCase{"HeaderThenNumberedRecords",
                    {gbk("ID,车型,年份"), "x," + hex("卡罗拉") + ",," + hex("TPS315A1"), "1," + hex("RAV4")},
                    false,
                    {true, true, true},
                    {{"序号", "车型", "年份"}, {"1", "卡罗拉", "", "TPS315A1"}, {"2", "RAV4"}}},
        // A line whose first field is empty takes no row; blanks are data.
        DecoderCase{"SkippedLinesAndBlanks",
                    {""_qba, ",A"_qba, " ID, a "_qba, ",,"_qba, "1," + hex(" b ")},
                    false,
                    {false, false, true, false, true},
                    {{"序号", " a "}, {"1", " b "}}},
        // Nothing but the dropped character, or nothing at all: blank cells,
        // and a record of blanks is its number alone.
        DecoderCase{"BlankCells", {"ID"_qba, "1,H,,~,"_qba}, false, {true, true}, {{"序号"}, {"1"}}},
        DecoderCase{"PlainWhenDecrypted",
                    {"ID,A"_qba, "1,41H,b"_qba},
                    true,
                    {true, true},
                    {{"序号", "A"}, {"1", "41H", "b"}}}),
    [](const testing::TestParamInfo<DecoderCase> &info) { return std::string(info.param.name); });

// Records wait for their batch: some reach the store only at the flush, and
// all of them in the order they were read.
TEST(SheetDecoder, RecordsReachTheStoreInOrderByTheFlush)
{
    RowStore rows;
    SheetDecoder decoder(rows, "GBK", false, QStringLiteral("序号"));
    decoder.addLine("ID,A", 4);
    constexpr int kRecords = 10000;
    for (int i = 1; i <= kRecords; ++i) {
        // Chinese cells wait for the code page, ASCII ones do not.
        const QByteArray line =
            "1," + hex(i % 2 ? "丰田" : "Toyota") + ',' + hex(QByteArray::number(i).constData());
        decoder.addLine(line.constData(), line.size());
    }
    EXPECT_EQ(decoder.records(), kRecords + 1);
    EXPECT_LT(rows.rowCount(), kRecords + 1);
    decoder.flush();
    ASSERT_EQ(rows.rowCount(), kRecords + 1);
    for (int i = 1; i <= kRecords; ++i) {
        ASSERT_EQ(rows.cell(i, 0), QString::number(i));
        ASSERT_EQ(rows.cell(i, 1), i % 2 ? u"丰田" : u"Toyota");
        ASSERT_EQ(rows.cell(i, 2), QString::number(i));
    }
}

} // namespace
