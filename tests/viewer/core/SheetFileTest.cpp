#include "viewer/core/SheetFile.h"
#include "viewer/core/SheetWriter.h"

#include "common/CodePage.h"
#include "common/DataMath.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString kId = QStringLiteral("序号");

using Rows = std::vector<std::vector<std::string>>;

// The grid as standard strings, so that a failure prints it.
Rows utf8(const std::vector<QStringList> &rows);

// Every grid row of the sheet, blank rows too.
std::vector<QStringList> grid(const SheetData &sheet)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < sheet.gridRows(); ++r)
        rows.push_back(sheet.row(r));
    return rows;
}

Rows utf8(const SheetData &sheet)
{
    return utf8(grid(sheet));
}

Rows utf8(const std::vector<QStringList> &rows)
{
    Rows out;
    for (const QStringList &row : rows) {
        std::vector<std::string> cells;
        for (const QString &cell : row)
            cells.push_back(cell.toStdString());
        out.push_back(cells);
    }
    return out;
}

QByteArray gbk(const char *text)
{
    return CodePage::fromUnicode(QString::fromUtf8(text), "GBK");
}

// Hex-coded cell text as a writer puts it: the GBK bytes' digits and one
// dropped character.
QByteArray hex(const char *text, char end = 'H')
{
    return DataMath::BytesToHex(gbk(text)) + end;
}

// The code page in force for one test.
class CodePageInForce
{
public:
    explicit CodePageInForce(const QByteArray &name) { CodePage::setCurrent(name); }
    ~CodePageInForce() { CodePage::setCurrent("GBK"); }
};

class SheetFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CodePage::setCurrent("GBK"); }

    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("Toyota.csv"))
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    }

    QTemporaryDir m_dir;
};

struct SheetCase
{
    const char *name;
    QByteArray file;
    bool decrypt;
    int lines;
    int records;
    Rows rows; // every row of the grid, seven cells or more
};

class SheetCases : public SheetFileTest, public testing::WithParamInterface<SheetCase>
{
};

TEST_P(SheetCases, ReadsTheGrid)
{
    const SheetCase &c = GetParam();
    const QString path = write(c.file);
    int counted = -1;
    ASSERT_TRUE(SheetFile::CountCsvLines(path, &counted));
    EXPECT_EQ(counted, c.lines);

    const SheetData sheet = SheetFile::OpenCSVFile(path, c.decrypt, kId);
    EXPECT_TRUE(sheet.opened);
    EXPECT_EQ(sheet.CsvSumLineNum, c.lines);
    EXPECT_EQ(sheet.records, c.records);
    EXPECT_EQ(utf8(sheet), c.rows);
}

const std::vector<std::string> kBlank(7);

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetCases,
    testing::Values(SheetCase{"HeaderAndThreeLines",
                              gbk("ID,车型,年份\r\n1,") + hex("卡罗拉") + ",," + hex("TPS315A1") + "\r\n1," +
                                  hex("凯美瑞") + "\r\nx," + hex("RAV4") + "," + hex("2019") + "\r\n",
                              false,
                              4,
                              4,
                              {{"序号", "车型", "年份", "", "", "", ""},
                               {"1", "卡罗拉", "", "TPS315A1", "", "", ""},
                               {"2", "凯美瑞", "", "", "", "", ""},
                               {"3", "RAV4", "2019", "", "", "", ""}}},
                    // An empty line and a line that begins with a comma take no row; the
                    // rows they leave stay blank at the end. The header is the first record.
                    SheetCase{"SkippedLines",
                              "\r\n,orphan\r\nID,A\r\n1," + hex("x") + "\r\n\r\n,\r\n1," + hex("y") + "\r\n",
                              false,
                              7,
                              3,
                              {{"序号", "A", "", "", "", "", ""},
                               {"1", "x", "", "", "", "", ""},
                               {"2", "y", "", "", "", "", ""},
                               kBlank,
                               kBlank,
                               kBlank,
                               kBlank}},
                    // A field of only the dropped character, or without hex digits, is an
                    // empty cell; the dropped character may be anything, a GBK one too.
                    SheetCase{"OneCharacterFieldsAndOddEnds",
                              "ID\n1,H,41,41\xD6\xD0," + hex("丰田", '~') + ",zz,4\n",
                              false,
                              2,
                              2,
                              {{"序号", "", "", "", "", "", ""}, {"1", "", "\x04", "A", "丰田", "", ""}}},
                    // Beyond the seventh cell fields are kept; a short header leaves blanks.
                    SheetCase{
                        "FieldsBeyondTheSeventhAreKept",
                        "ID,a,b\n1,,,,,,," + hex("七") + ",," + hex("九") + "\n",
                        false,
                        2,
                        2,
                        {{"序号", "a", "b", "", "", "", ""}, {"1", "", "", "", "", "", "", "七", "", "九"}}},
                    // LF alone ends a line as CR LF does; a CR at the very end is dropped
                    // too, a CR inside a line is data (here in a plain header title).
                    SheetCase{"LineEnds",
                              "ID,A\rB,C\n1," + hex("x") + "\r\n1," + hex("y") + "\r",
                              false,
                              3,
                              3,
                              {{"序号", "A\rB", "C", "", "", "", ""},
                               {"1", "x", "", "", "", "", ""},
                               {"2", "y", "", "", "", "", ""}}},
                    SheetCase{"PlainCellsWhenDecrypted",
                              gbk("ID,车型\n1,卡罗拉,41H\n"),
                              true,
                              2,
                              2,
                              {{"序号", "车型", "", "", "", "", ""}, {"1", "卡罗拉", "41H", "", "", "", ""}}},
                    // Bytes that GBK cannot map show as U+FFFD, the rest as it decodes.
                    SheetCase{"BytesInvalidInTheCodePage",
                              "ID,\xFFt\xFF\n1,81H,4142\xFF\n",
                              false,
                              2,
                              2,
                              {{"序号", "\xEF\xBF\xBDt\xEF\xBF\xBD", "", "", "", "", ""},
                               {"1", "\xEF\xBF\xBD", "AB", "", "", "", ""}}},
                    SheetCase{"OneLineLoadsNothing", "ID,A,B\r\n", false, 1, 0, {kBlank}},
                    SheetCase{"OneLineWithoutItsEnd", "ID,A,B", false, 1, 0, {kBlank}},
                    SheetCase{"EmptyFile", "", false, 0, 0, {}}),
    [](const testing::TestParamInfo<SheetCase> &info) { return std::string(info.param.name); });

// Nothing is read from what is not an ordinary file, and nothing hangs: not
// from a FIFO (which would wait for a writer), a device, or a kernel file
// behind a link (/proc/kmsg waits for the next kernel message for good,
// /proc/self/pagemap runs through the whole address space for an empty sheet).
TEST_F(SheetFileTest, MissingFilesFoldersFifosAndKernelFilesAreNotOpened)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Folder.csv")));
    struct Case
    {
        QString path;
        QString reason;
    };
    std::vector<Case> cases{{m_dir.filePath(QStringLiteral("missing.csv")), "No such file or directory"},
                            {m_dir.filePath(QStringLiteral("Folder.csv")), "is a folder"},
                            {QString(), "no file named"}};
#ifdef Q_OS_UNIX
    const QString fifo = m_dir.filePath(QStringLiteral("Pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto link = [this](const char *name, const QString &target) {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(TestSupport::makeSymlink(path, target)) << name;
        return path;
    };
    cases.push_back({fifo, "is not a regular file"});
    cases.push_back({link("PipeLink.csv", fifo), "is not a regular file"});
    cases.push_back({link("Zero.csv", QStringLiteral("/dev/zero")), "is not a regular file"});
#endif
#ifdef Q_OS_LINUX
    cases.push_back({link("Kernel.csv", TestSupport::endlessKernelFile()), "is a file of proc"});
    cases.push_back({link("Pagemap.csv", QStringLiteral("/proc/self/pagemap")), "is a file of proc"});
    cases.push_back({link("Sys.csv", QStringLiteral("/sys/kernel/uevent_seqnum")), "is a file of sysfs"});
#endif
    for (const Case &c : cases) {
        int lines = -1;
        EXPECT_FALSE(SheetFile::CountCsvLines(c.path, &lines)) << c.path.toStdString();
        EXPECT_EQ(lines, -1);
        const SheetData sheet = SheetFile::OpenCSVFile(c.path, false, kId);
        EXPECT_FALSE(sheet.opened) << c.path.toStdString();
        EXPECT_EQ(sheet.gridRows(), 0);
        EXPECT_EQ(sheet.CsvSumLineNum, 0);
        EXPECT_TRUE(sheet.error.contains(c.reason))
            << c.path.toStdString() << ": " << sheet.error.toStdString();
    }
}

// A reading asked to stop (its window closed, its build stopped) ends before
// the next line, with the lines read so far; asked before it starts, it reads
// nothing.
TEST_F(SheetFileTest, AReadingAskedToStopEndsAtTheNextLine)
{
    QByteArray file = "ID,A\r\n";
    for (int i = 0; i < 1000; ++i)
        file += "1," + hex("a") + "\r\n";
    const QString path = write(file);
    int lines = 0;
    const SheetData stopped = SheetFile::OpenCSVFile(
        path, false, kId, [&](int) { ++lines; }, [&] { return lines >= 10; });
    EXPECT_FALSE(stopped.opened);
    EXPECT_EQ(stopped.records, 10);
    EXPECT_EQ(stopped.error, QStringLiteral("the reading was stopped"));
    const SheetData never = SheetFile::OpenCSVFile(path, false, kId, {}, [] { return true; });
    EXPECT_FALSE(never.opened);
    EXPECT_EQ(never.gridRows(), 0);
}

// The percentage after every line: records so far over all lines, halves to
// the even neighbour; skipped lines hold it back.
TEST_F(SheetFileTest, ProgressAfterEveryLineRoundsHalvesToEven)
{
    struct Case
    {
        QByteArray file;
        std::vector<int> percents;
    };
    const QByteArray data = "1," + hex("x") + "\n";
    for (const Case &c : {Case{"ID\n" + data.repeated(7), {12, 25, 38, 50, 62, 75, 88, 100}},
                          Case{"ID\n\n" + data + ",skipped\n", {25, 25, 50, 50}}}) {
        std::vector<int> seen;
        SheetFile::OpenCSVFile(write(c.file), false, kId, [&](int p) { seen.push_back(p); });
        EXPECT_EQ(seen, c.percents);
    }
}

// The file changes between counting and reading: the count bounds the reading.
TEST_F(SheetFileTest, AFileThatGrowsOrShrinksAfterCountingStaysInsideTheGrid)
{
    const QByteArray header = "ID,A\r\n";
    auto line = [](const char *text) { return "1," + hex(text) + "\r\n"; };
    struct Case
    {
        const char *name;
        QByteArray before;
        QByteArray after;
        Rows rows;
        int progressCalls;
    };
    const std::vector<Case> cases{
        {"grown",
         header + line("a") + line("b"),
         header + line("a") + line("b") + line("c") + line("d"),
         {{"序号", "A", "", "", "", "", ""}, {"1", "a", "", "", "", "", ""}, {"2", "b", "", "", "", "", ""}},
         3},
        // The last counted line, cut short before, is read whole: up to its end.
        {"grownInsideTheLastLine",
         header + "1,61",
         header + line("a") + line("b"),
         {{"序号", "A", "", "", "", "", ""}, {"1", "a", "", "", "", "", ""}},
         2},
        {"shrunk",
         header + line("a") + line("b") + line("c"),
         header + line("a"),
         {{"序号", "A", "", "", "", "", ""}, {"1", "a", "", "", "", "", ""}, kBlank, kBlank},
         2},
        {"emptied", header + line("a"), QByteArray(), {kBlank, kBlank}, 0},
    };
    for (const Case &c : cases) {
        const QString path = write(c.before);
        int lines = 0;
        ASSERT_TRUE(SheetFile::CountCsvLines(path, &lines)) << c.name;
        write(c.after);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int calls = 0;
        const SheetData sheet = SheetFile::readSheet(file, lines, false, kId, [&](int) { ++calls; });
        EXPECT_TRUE(sheet.opened) << c.name;
        EXPECT_EQ(sheet.CsvSumLineNum, lines) << c.name;
        EXPECT_EQ(utf8(sheet), c.rows) << c.name;
        EXPECT_EQ(calls, c.progressCalls) << c.name;
    }
}

// A line far longer than any buffer, with and without a comma in it, at the
// end of the file without its line end.
TEST_F(SheetFileTest, AFiftyMegabyteLineWithoutItsEnd)
{
    const qsizetype pairs = 25 * 1024 * 1024;
    const QByteArray cell = QByteArray("41").repeated(pairs) + 'H';
    for (const QByteArray &file : {"ID,A\n1," + cell, "ID,A\n" + cell}) {
        const SheetData sheet = SheetFile::OpenCSVFile(write(file), false, kId);
        ASSERT_TRUE(sheet.opened);
        ASSERT_EQ(sheet.gridRows(), 2);
        EXPECT_EQ(sheet.row(1)[0], QStringLiteral("1"));
        if (file.startsWith("ID,A\n1,")) {
            EXPECT_EQ(sheet.row(1)[1].size(), pairs);
            EXPECT_EQ(sheet.row(1)[1].count(u'A'), pairs);
        } else {
            EXPECT_TRUE(sheet.row(1)[1].isEmpty());
        }
    }
}

// The plain reading, line by line and cell by cell, that the reader's faster
// path must reproduce: the line through the code page, cut at commas, the hex
// field's last character dropped and the rest back to bytes.
std::vector<QStringList> referenceRows(const QByteArray &file, bool decrypt, const QByteArray &codePage)
{
    QList<QByteArray> lines = file.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    std::vector<QStringList> rows(size_t(lines.size()), QStringList(SheetFile::kColumns));
    if (lines.size() <= 1)
        return rows;
    int r = 0;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        ++r;
        const QStringList fields =
            DataMath::SplitText(CodePage::toUnicode(line, codePage), QStringLiteral(","));
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QString text = fields[i];
            if (text.isEmpty() && i == 0) {
                --r;
                break;
            }
            if (text.isEmpty())
                continue;
            if (i == 0) {
                text = r == 1 ? kId : QString::number(r - 1);
            } else if (!decrypt && r > 1) {
                // The last character goes, a surrogate pair as one. A byte the
                // code page cannot read stays a byte that is no hex digit.
                text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
                text.replace(QChar(QChar::ReplacementCharacter), u'?');
                text = CodePage::toUnicode(DataMath::HexToBytes(CodePage::fromUnicode(text, codePage)),
                                           codePage);
            }
            // A row reaches as far as its last cell with text in it.
            QStringList &row = rows[size_t(r - 1)];
            if (!text.isEmpty() && i >= row.size())
                row.resize(i + 1);
            if (!text.isEmpty())
                row[i] = text;
        }
    }
    return rows;
}

// Lines of random bytes, weighted to what trips a reader: hex digits, commas,
// CR, NUL, GBK lead and trail bytes, every other byte value.
QByteArray garbage(std::mt19937 &random, int lines)
{
    const QByteArray common =
        "0123456789abcdefABCDEF,,,\r\x00 H~\x81\xB7\xE1\xFE\x40\x7F\x80\xFF\xC3\xE4"_qba;
    QByteArray out;
    for (int l = 0; l < lines; ++l) {
        const int size = int(random() % 40);
        for (int i = 0; i < size; ++i) {
            const unsigned pick = random() % 4;
            out +=
                pick == 0 ? char(random() % 256) : common.at(qsizetype(random() % unsigned(common.size())));
        }
        out += '\n';
    }
    return out;
}

class SheetGarbage : public SheetFileTest, public testing::WithParamInterface<const char *>
{
};

// GB18030 has four-byte characters with digits inside, so that dropping the
// last byte of a field instead of its last character would leave digits to
// decode; UTF-8 and a single-byte code page for the rest.
INSTANTIATE_TEST_SUITE_P(CodePages, SheetGarbage, testing::Values("GBK", "GB18030", "UTF-8", "CP1252"));

TEST_P(SheetGarbage, MatchesTheCellByCellReading)
{
    const CodePageInForce codePage(GetParam());
    std::mt19937 random(20240611);
    for (int round = 0; round < 20; ++round) {
        const QByteArray file = garbage(random, 300);
        const QString path = write(file);
        for (bool decrypt : {false, true}) {
            const SheetData sheet = SheetFile::OpenCSVFile(path, decrypt, kId);
            ASSERT_TRUE(sheet.opened);
            ASSERT_EQ(utf8(sheet), utf8(referenceRows(file, decrypt, GetParam()))) << "round " << round;
        }
    }
}

// A sheet of thousands of rows whose cells recur (in the same column and in
// others, next to each other and far apart) among cells that never do, in
// Chinese and in ASCII: shared texts and batches must not mix cells up.
TEST_F(SheetFileTest, RecurringAndUniqueCellsMatchTheCellByCellReading)
{
    const CodePageInForce codePage("GBK");
    const QStringList common{QStringLiteral("自学习"),           QStringLiteral("OBD"),
                             QStringLiteral("华感电子"),         QStringLiteral("哈弗H6 四驱"),
                             QStringLiteral("2015-2018 433MHz"), QStringLiteral("手动")};
    std::mt19937 random(99);
    QByteArray file =
        SheetFile::headerLine({QStringLiteral("序号"), QStringLiteral("A"), QStringLiteral("B")});
    for (int row = 0; row < 5000; ++row) {
        QStringList cells;
        for (int column = 0; column < 8; ++column) {
            const unsigned pick = random() % 8;
            if (pick < 4)
                cells << common.at(qsizetype((column + pick) % unsigned(common.size())));
            else if (pick < 7)
                cells << QStringLiteral("唯一%1-%2").arg(row).arg(random() % 100000);
            else
                cells << QString();
        }
        file += SheetFile::dataLine(cells, "1", char("H~z"[random() % 3]));
    }
    const SheetData sheet = SheetFile::OpenCSVFile(write(file), false, kId);
    ASSERT_EQ(sheet.records, 5001);
    EXPECT_EQ(utf8(sheet), utf8(referenceRows(file, false, "GBK")));
}

TEST_F(SheetFileTest, TheDroppedCharacterIsAWholeCharacter)
{
    const CodePageInForce codePage("GB18030");
    // "41" and U+0080, which GB18030 writes as 81 30 81 30.
    const SheetData sheet = SheetFile::OpenCSVFile(write("ID,A\n1,41\x81\x30\x81\x30\n"), false, kId);
    ASSERT_EQ(sheet.gridRows(), 2);
    EXPECT_EQ(sheet.row(1)[1], QStringLiteral("A"));
}

// Text that is no sheet at all (every byte value, long runs of NUL) opens and
// keeps to its counted rows.
TEST_F(SheetFileTest, BinaryFileOpensWithinItsCount)
{
    QByteArray file;
    std::mt19937 random(7);
    for (int i = 0; i < 1 << 20; ++i)
        file += char(random() % 256);
    file += QByteArray(4096, '\0') + "\n,\n" + QByteArray(4096, '\0');
    const QString path = write(file);
    int lines = 0;
    ASSERT_TRUE(SheetFile::CountCsvLines(path, &lines));
    const SheetData sheet = SheetFile::OpenCSVFile(path, false, kId);
    EXPECT_TRUE(sheet.opened);
    EXPECT_EQ(sheet.CsvSumLineNum, lines);
    EXPECT_EQ(sheet.gridRows(), lines);
    EXPECT_GT(sheet.records, 1);
    EXPECT_LE(sheet.records, lines);
    for (const QStringList &row : grid(sheet))
        EXPECT_GE(row.size(), SheetFile::kColumns);
}

// What the writer writes, the reader reads back; commas and line ends inside
// cells survive since the cells are hex-coded.
// In GB18030 too, with four-byte characters, one outside the BMP.
TEST_F(SheetFileTest, WriterRoundTripsThroughTheReader)
{
    const QStringList titles{QStringLiteral("序号"),      QStringLiteral("车型"),
                             QStringLiteral("年份/频率"), QStringLiteral("OE零件号"),
                             QStringLiteral("传感器"),    QStringLiteral("原厂"),
                             QStringLiteral("学习方式")};
    for (const char *name : {"GBK", "GB18030"}) {
        const CodePageInForce codePage(name);
        std::vector<QStringList> data{
            {QStringLiteral("卡罗拉 E210"), QStringLiteral("2019-2023 315MHz"),
             QStringLiteral("TPS315A1/TPS433B2"), QStringLiteral("S180052"),
             QStringLiteral("大陆, Continental"), QStringLiteral("自动学习")},
            {QStringLiteral("凯美瑞"), QString(), QStringLiteral("TPS433C7"), QString(),
             QStringLiteral("多行\r\n文本"), QStringLiteral("OBD")},
        };
        if (QByteArray(name) == "GB18030")
            data.push_back({QStringLiteral("\u0080𠀀"), QStringLiteral("𠀀")});
        QByteArray file = SheetFile::headerLine(titles);
        for (const QStringList &cells : data)
            file += SheetFile::dataLine(cells);
        file += SheetFile::dataLine({QStringLiteral("丰田")}, "x", '\x81');

        const SheetData sheet = SheetFile::OpenCSVFile(write(file), false, kId);
        const size_t rows = data.size() + 2;
        ASSERT_EQ(size_t(sheet.gridRows()), rows) << name;
        EXPECT_EQ(sheet.records, int(rows)) << name;
        EXPECT_EQ(utf8({sheet.row(0)}), utf8({titles})) << name;
        for (size_t r = 0; r < data.size(); ++r) {
            QStringList want = QStringList{QString::number(r + 1)} + data[r];
            while (want.size() < SheetFile::kColumns)
                want << QString();
            EXPECT_EQ(utf8({sheet.row(int(r) + 1)}), utf8({want})) << name;
        }
        EXPECT_EQ(sheet.row(int(rows) - 1).at(1), QStringLiteral("丰田")) << name;
    }

    const CodePageInForce codePage("GBK");
    EXPECT_EQ(SheetFile::dataLine({QStringLiteral("丰田"), QString(), QStringLiteral("A")}),
              "1,B7E1CCEFH,,41H\r\n");
    EXPECT_EQ(SheetFile::headerLine({QStringLiteral("序号"), QStringLiteral("A")}), "\xD0\xF2\xBA\xC5,A\r\n");
}

} // namespace
