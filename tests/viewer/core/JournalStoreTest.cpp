#include "viewer/core/JournalStore.h"
#include "viewer/core/JournalRows.h"

#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace JournalRows;

struct RoundTripCase
{
    const char *name;
    QByteArray field; // as the journal's writer had it, before CSV quoting
};

// A field in a CSV line, quoted where it must be.
QByteArray csv(const QByteArray &field)
{
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n'))
        return field;
    QByteArray quoted = field;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

class JournalStoreRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// A field goes into the file, through the reader into the packed rows and
// comes back as it was, in every column and beside fields of other lengths.
TEST_P(JournalStoreRoundTrip, GivesBackTheFieldsAsWritten)
{
    const QByteArray &field = GetParam().field;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    QByteArray file = "time,firmware,check_code,id,result,vehicle,position\n";
    for (int column = 0; column < FieldCount; ++column) {
        QList<QByteArray> fields{
            "2026-12-14T09:00:00+08:00", "TPS315A1.tphe", "CFFF", "1A2B3C4D", "ok", "", ""};
        fields[column] = field;
        for (QByteArray &f : fields)
            f = csv(f);
        file += fields.join(',') + '\n';
    }
    ASSERT_TRUE(TestSupport::writeFile(path, file));
    const Chunk chunk = read(path, {});
    ASSERT_TRUE(chunk.ok) << chunk.error.toStdString();
    Store store;
    for (Pack pack : chunk.packs)
        store.append(std::move(pack));
    ASSERT_EQ(store.rowCount(), FieldCount);
    for (int column = 0; column < FieldCount; ++column) {
        const Fields fields = store.fields(column);
        EXPECT_EQ(fields[column], field) << "column " << column;
        EXPECT_EQ(fields[IdField == column ? TimeField : IdField],
                  IdField == column ? "2026-12-14T09:00:00+08:00" : "1A2B3C4D");
        const Row row = store.row(column);
        const QString texts[] = {row.time,   row.firmware, row.checkCode, row.id,
                                 row.result, row.vehicle,  row.position};
        EXPECT_EQ(texts[column], QString::fromUtf8(field)) << "column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, JournalStoreRoundTrip,
                         ::testing::Values(RoundTripCase{"empty", ""},
                                           RoundTripCase{"commaAndQuotes", "Audi, A3 \"8V\""},
                                           RoundTripCase{"lineEnd", "North America / Ford\nF-150"},
                                           RoundTripCase{"chinese", "刷机失败：超时"},
                                           RoundTripCase{"notUtf8", "\xff\xfe\x80z"},
                                           RoundTripCase{"longerThanOneLengthByte", QByteArray(200, 'v')},
                                           RoundTripCase{"longerThanTwoLengthBytes", QByteArray(20000, 'w')}),
                         [](const auto &info) { return std::string(info.param.name); });

// The fields of row `n` of the many-row cases.
QList<QByteArray> numbered(int n)
{
    return {"t" + QByteArray::number(n), "fw",
            QByteArray(n % 300, 'c'),    QByteArray::number(n),
            n % 3 ? "ok" : "失败",       n % 2 ? "" : "Audi, A3"};
}

// Rows appended in readings of all sizes (packs that are merged and packs that
// are not) are found again one by one and in runs from anywhere, and a day's
// counts add up over the packs.
TEST(JournalStore, FindsEveryRowOverPacksOfAnySize)
{
    Store store;
    const QDate day(2026, 12, 14);
    int rows = 0;
    for (const int size : {1, 1, 7, 16, 17, 5000, 1, 3, 40000, 2}) {
        Pack pack;
        for (int i = 0; i < size; ++i, ++rows)
            pack.append(numbered(rows), rows % 5 ? day : QDate());
        store.append(std::move(pack));
    }
    ASSERT_EQ(store.rowCount(), rows);
    for (int n = 0; n < rows; n += n < 200 ? 1 : 97) {
        const Fields fields = store.fields(n);
        ASSERT_EQ(fields[IdField], QByteArray::number(n));
        ASSERT_EQ(fields[CheckCodeField].size(), n % 300);
    }
    for (const auto &[from, to] :
         {std::pair{0, rows}, std::pair{15, 17}, std::pair{5040, 5050}, std::pair{rows - 3, rows}}) {
        QList<int> seen;
        store.visit(from, to, [&](qsizetype row, const Fields &fields) {
            seen << int(row);
            return fields[IdField] == QByteArray::number(row);
        });
        ASSERT_EQ(seen.size(), to - from);
        EXPECT_EQ(seen.front(), from);
        EXPECT_EQ(seen.back(), to - 1);
    }
    int programmed = 0;
    int failed = 0;
    for (int n = 0; n < rows; ++n) {
        if (n % 5)
            ++(n % 3 ? programmed : failed);
    }
    EXPECT_EQ(store.countsOn(day).programmed, programmed);
    EXPECT_EQ(store.countsOn(day).failed, failed);
    EXPECT_EQ(store.countsOn(day.addDays(1)).programmed, 0);
    // A copy stays as it was while the rows grow.
    const Store copy = store;
    Pack more;
    more.append(numbered(rows), day);
    store.append(std::move(more));
    EXPECT_EQ(copy.rowCount(), rows);
    EXPECT_EQ(store.rowCount(), rows + 1);
    EXPECT_EQ(store.fields(rows)[IdField], QByteArray::number(rows));
    EXPECT_EQ(copy.fields(rows - 1)[IdField], QByteArray::number(rows - 1));
}

// A row of short fields takes about what its line takes in the file.
TEST(JournalStore, HoldsShortRowsInAboutTheirLinesBytes)
{
    Store store;
    Pack pack;
    qsizetype lineBytes = 0;
    for (int n = 0; n < 100000; ++n) {
        const QList<QByteArray> fields{
            "2026-12-14T09:00:00+08:00", "TPS315A1.tphe", "CFFF", QByteArray::number(n, 16), "ok", ""};
        lineBytes += fields.join(',').size() + 1;
        pack.append(fields, QDate(2026, 12, 14));
        if (pack.full()) {
            store.append(std::move(pack));
            pack = Pack();
        }
    }
    store.append(std::move(pack));
    EXPECT_LE(store.bytes(), size_t(lineBytes) * 11 / 10);
}

} // namespace
