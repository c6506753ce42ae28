/*
 * Writes small journal files into temporary folders, reads them with JournalReader::read and
 * compares what its two callbacks report. readBack flattens records and passed-over lines into one
 * list of texts, so most tests compare a whole reading in a single step. Besides the table of line
 * forms, tests cover the length limit, paths that are refused, and a round trip through
 * SensorJournal. The last suite calls the overload that takes a range, to check where a later
 * reading has to go on.
 */
#include "common/JournalReader.h"

#include "flasher/core/SensorJournal.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record or a passed-over line, as one text: "N: field|field|..." or "N! reason".
std::vector<std::string> readBack(const QString &path, QString *error = nullptr)
{
    // Both callbacks append to the same list, so a comparison also checks the order in which
    // records and passed-over lines are reported.
    std::vector<std::string> seen;
    QString ignored;
    const bool ok = JournalReader::read(
        path,
        [&](const JournalReader::Record &r) {
            seen.push_back(std::to_string(r.line) + ": " + r.fields.join(u'|').toStdString());
        },
        [&](qint64 line, const QString &reason) {
            seen.push_back(std::to_string(line) + "! " + reason.toStdString());
        },
        error ? error : &ignored);
    // Comes after anything already reported, so a reading that delivers records and then fails
    // differs from one that fails at once.
    if (!ok)
        seen.push_back("error");
    return seen;
}

struct Case
{
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters and
    // digits.
    const char *name;
    // Raw bytes rather than a QString, so a case can hold invalid UTF-8. A literal given here ends
    // at its first zero byte.
    QByteArray text;
    std::vector<std::string> seen;
};

class JournalText : public testing::TestWithParam<Case>
{
};

TEST_P(JournalText, ReadsRecordsAndPassesOverBrokenLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.csv");
    ASSERT_TRUE(TestSupport::writeFile(path, GetParam().text));
    EXPECT_EQ(readBack(path), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Journal, JournalText,
    testing::Values(
        Case{"Empty", "", {}},
        Case{"HeaderOnly", "time,firmware,check_code,id,result,vehicle,position\n", {}},
        Case{"OldLineGetsAnEmptyVehicle",
             "time,firmware,check_code,id,result\nT,F,C,I,ok\n",
             {"2: T|F|C|I|ok||"}},
        Case{"LineBeforeTheWheelGetsAnEmptyPosition",
             "time,firmware,check_code,id,result,vehicle\nT,F,C,I,ok,V\n",
             {"2: T|F|C|I|ok|V|"}},
        Case{"NewLine", "T,F,C,I,ok,V,FL\n", {"1: T|F|C|I|ok|V|FL"}},
        Case{"LastLineWithoutItsEnd", "T,F,C,I,ok,V", {"1: T|F|C|I|ok|V|"}},
        Case{"CrLf", "T,F,C,I,ok,V\r\nT2,F,C,I,ok,\r\n", {"1: T|F|C|I|ok|V|", "2: T2|F|C|I|ok||"}},
        Case{"CrLfInsideAQuotedField", "T,\"a\r\nb\",C,I,ok,\r\n", {"1: T|a\r\nb|C|I|ok||"}},
        Case{"QuotesAndCommas", "T,\"a, \"\"b\"\"\",C,I,ok,\"x,y\"\n", {"1: T|a, \"b\"|C|I|ok|x,y|"}},
        Case{"LineEndInAQuotedField",
             "T,\"two\nlines\",C,I,ok,\nT2,F,C,I,ok,\n",
             {"1: T|two\nlines|C|I|ok||", "3: T2|F|C|I|ok||"}},
        Case{"StrayQuoteIsKept", "T,a\"b,C,I,ok,\n", {"1: T|a\"b|C|I|ok||"}},
        Case{"TextAfterAClosingQuote",
             "T,\"a\"b,C,I,ok,\nT2,F,C,I,ok,\n",
             {"1! text follows a closing quote", "2: T2|F|C|I|ok||"}},
        // The open quote closes on the next line, and text follows it: the
        // line with the open quote is the broken one.
        Case{"QuoteClosedOnALaterLineInTheWrongPlace",
             "T,\"open,C,I,ok,\nT2,F,C,I,ok,\"V\"\n",
             {"1! a quoted field is not closed", "2: T2|F|C|I|ok|V|"}},
        Case{"TooFewFields", "T,F,C,I\nT2,F,C,I,ok,\n", {"1! 4 fields, not 5 to 7", "2: T2|F|C|I|ok||"}},
        Case{"TooManyFields", "T,F,C,I,ok,V,FL,X\n", {"1! 8 fields, not 5 to 7"}},
        Case{"BlankLinesAreNoRecords", "\n\nT,F,C,I,ok,\n\n", {"3: T|F|C|I|ok||"}},
        // The open quote would take the lines after it: only its own line is lost.
        Case{"QuoteNeverClosed",
             "T,\"open,C,I,ok,\nT2,F,C,I,ok,\nT3,F,C,I,ok,\n",
             {"1! a quoted field is not closed", "2: T2|F|C|I|ok||", "3: T3|F|C|I|ok||"}},
        // A quoted field goes on over at most 8 lines.
        Case{"QuoteOpenForTooManyLines",
             "T,\"a\n\n\n\n\n\n\n\n\n\"\nT2,F,C,I,ok,\n",
             {"1! a quoted field is not closed", "10! a quoted field is not closed", "11: T2|F|C|I|ok||"}},
        Case{"NotUtf8", "T,\xff\xfe,C,I,ok,\n", {"1: T|\xef\xbf\xbd\xef\xbf\xbd|C|I|ok||"}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(JournalReader, ALineTooLongIsPassedOverWithoutBeingHeld)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.csv");
    // One byte over the limit, and all commas: the length must be the reason given, not the number
    // of fields.
    const QByteArray line(JournalReader::kMaxLineBytes + 1, ',');
    // The second long line has no line end, so the limit is also checked at the end of the file.
    ASSERT_TRUE(TestSupport::writeFile(path, line + "\nT,F,C,I,ok,\n" + line));
    EXPECT_EQ(readBack(path), (std::vector<std::string>{"1! longer than 65536 bytes", "2: T|F|C|I|ok||",
                                                        "3! longer than 65536 bytes"}));
}

TEST(JournalReader, WhatIsNoOrdinaryFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    QStringList refused{dir.path(), dir.filePath("missing.csv")};
    // Opening a fifo to read normally blocks until a writer comes, so a reader that simply opened
    // it would hang here.
    if (TestSupport::kHaveFifos) {
        ASSERT_TRUE(TestSupport::makeFifo(dir.filePath("fifo.csv")));
        refused << dir.filePath("fifo.csv");
    }
    for (const QString &path : refused) {
        QString error;
        EXPECT_EQ(readBack(path, &error), std::vector<std::string>{"error"}) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// What the journal writes, it reads back as it was.
TEST(JournalReader, ReadsWhatTheJournalWrote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.csv");
    // The firmware name holds a comma, quotes and a line end, so each entry needs quoting and
    // takes two lines of the file.
    SensorJournal::Entry e{QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5), Qt::OffsetFromUTC, 8 * 3600),
                           QStringLiteral("odd, \"name\"\n.tphe"),
                           "CFFF",
                           "1A2B3C4D",
                           QStringLiteral("刷机故障！故障代码：258"),
                           QStringLiteral("中国 / 比亚迪 / 唐, \"DM\""),
                           QStringLiteral("RR")};
    ASSERT_TRUE(SensorJournal(path).append(e));
    // A new object on the same path must add to the file without a second header.
    ASSERT_TRUE(SensorJournal(path).append(e));
    // The time as the machine's zone writes it.
    const QString time = QString::fromUtf8(SensorJournal::csvLine(e).split(',').constFirst());
    const std::string fields =
        QStringList{time,      e.firmware, QStringLiteral("CFFF"), QStringLiteral("1A2B3C4D"), e.result,
                    e.vehicle, e.position}
            .join(u'|')
            .toStdString();
    EXPECT_EQ(readBack(path), (std::vector<std::string>{"2: " + fields, "4: " + fields}));
}

} // namespace

namespace {

struct ResumeCase
{
    const char *name;
    QByteArray text;
    std::vector<std::string> seen; // from the first call
    // Counted from the start of `text`; the test adds the header's length.
    qint64 offset;                 // where the next call goes on
    qint64 nextLine;
};

class JournalReaderResume : public ::testing::TestWithParam<ResumeCase>
{
};

// With whole lines only, a reading stops before a line still being written and
// says where to go on from.
TEST_P(JournalReaderResume, stopsBeforeALineNotYetWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    const QByteArray header = "time,firmware,check_code,id,result,vehicle\n";
    ASSERT_TRUE(TestSupport::writeFile(path, header + GetParam().text));
    JournalReader::Range range;
    range.from = header.size();
    // The reading starts behind the header, so it has to be told the number of its first line.
    range.firstLine = 2;
    range.wholeLinesOnly = true;
    JournalReader::Reached reached;
    std::vector<std::string> seen;
    QString error;
    ASSERT_TRUE(JournalReader::read(
        path, range,
        [&](const JournalReader::Record &r) {
            seen.push_back(std::to_string(r.line) + ": " + r.fields.join(u'|').toStdString());
        },
        [&](qint64 line, const QString &) { seen.push_back(std::to_string(line) + "!"); }, &error, &reached));
    EXPECT_EQ(seen, GetParam().seen);
    EXPECT_EQ(reached.offset, header.size() + GetParam().offset);
    EXPECT_EQ(reached.nextLine, GetParam().nextLine);
    // The size covers the whole file, including an unfinished tail that the offset stops short of.
    EXPECT_EQ(reached.size, header.size() + GetParam().text.size());
}

INSTANTIATE_TEST_SUITE_P(
    Journal, JournalReaderResume,
    ::testing::Values(
        ResumeCase{
            "wholeLines", "t,f,c,1,ok,\nt,f,c,2,ok,v\n", {"2: t|f|c|1|ok||", "3: t|f|c|2|ok|v|"}, 25, 4},
        ResumeCase{"halfALine", "t,f,c,1,ok,\nt,f,c,2,o", {"2: t|f|c|1|ok||"}, 12, 3},
        ResumeCase{"quotedFieldStillOpen", "t,f,c,1,ok,\"a\nb", {}, 0, 2},
        ResumeCase{"brokenLineIsPassedOver", "x,\"y\"z\nt,f,c,1,ok,\n", {"2!", "3: t|f|c|1|ok||"}, 19, 4}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
