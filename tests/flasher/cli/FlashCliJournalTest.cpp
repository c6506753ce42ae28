// tpms-flash journal: the journal of programmed sensors printed for scripts,
// whatever the file holds.

#include "FlashCliRun.h"

#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <optional>

namespace {

using namespace FlashCliTest;
using TestSupport::writeFile;

// A journal begun before the vehicle was kept (its header has no vehicle),
// then lines of both kinds, quotes and commas, a line end inside a quoted
// field, a line ended CR LF, and two broken lines.
const QByteArray kJournal =
    "time,firmware,check_code,id,result\n"                  // 1
    "2026-12-14T09:00:00+08:00,OLD.tphe,CFFF,00000001,ok\n" // 2
    "2026-12-15T10:00:00+08:00,\"odd, \"\"name\"\".tphe\",CFFF,00000002,"
    "\xe5\x88\xb7\xe6\x9c\xba\xe5\xa4\xb1\xe8\xb4\xa5,\"Europe / Audi / A3, S3 / 2013\"\n" // 3
    "2026-12-15T11:00:00+08:00,A.tphe,CFFF,00000003\n"                                     // 4: 4 fields
    "2026-12-16T08:00:00+08:00,\"two\nlines.tphe\",CFFF,00000004,ok,\n"                    // 5-6
    "2026-12-16T09:00:00+08:00,\"never closed,CFFF,00000005,ok,\n"                         // 7: broken
    "2026-12-16T10:00:00+08:00,B.tphe,CFFF,00000006,ok,\"T \x1b]0;x\x07\"\r\n";            // 8

// The tool prints these seven columns itself, parted by tabs: the header in kJournal names only
// five.
const QString kHeader = QStringLiteral("time\tfirmware\tcheck_code\tid\tresult\tvehicle\tposition");
// The line has five fields in the file; the two tabs at the end stand for the vehicle and position
// it lacks.
const QString kLine2 = QStringLiteral("2026-12-14T09:00:00+08:00\tOLD.tphe\tCFFF\t00000001\tok\t\t");
// The quotes round a field go, a doubled quote becomes one, and commas inside stay. Six fields in
// the file leave one tab at the end, for the position.
const QString kLine3 =
    QStringLiteral("2026-12-15T10:00:00+08:00\todd, \"name\".tphe\tCFFF\t00000002\t刷机失败\tEurope / Audi / "
                   "A3, S3 / 2013\t");
// The line end inside the quoted name is printed as a backslash and an n, so that one record stays
// one line of output for a script.
const QString kLine5 = QStringLiteral("2026-12-16T08:00:00+08:00\ttwo\\nlines.tphe\tCFFF\t00000004\tok\t\t");
// The two control characters come out as the visible texts \x1b and \x07, so a terminal does not
// act on them, and the CR before the LF is not taken into the last field.
const QString kLine8 =
    QStringLiteral("2026-12-16T10:00:00+08:00\tB.tphe\tCFFF\t00000006\tok\tT \\x1b]0;x\\x07\t");

// Gives each test a folder whose settings name journal.csv, so the tool finds the journal without
// --journal. Tests that need other contents write over either file before they run the tool.
class FlashCliJournalRead : public FlashCli
{
protected:
    void SetUp() override
    {
        // The base goes first: it checks that the folder exists and writes a Burnix.ini of its
        // own, which the next step replaces.
        FlashCli::SetUp();
        ASSERT_TRUE(writeFile(path(QStringLiteral("Burnix.ini")), "[System]\r\nJournal=journal.csv\r\n"));
        ASSERT_TRUE(writeFile(path(QStringLiteral("journal.csv")), kJournal));
    }
    ToolRun journal(QStringList args = {}) const
    {
        // The command has to stand first, because withDir() puts --dir and the folder at places 1
        // and 2: "--since D" becomes "journal --dir FOLDER --since D".
        args.prepend(QStringLiteral("journal"));
        return runFlash(withDir(args));
    }
    // The message expected for a broken line. `line` counts the lines of the file from 1, the
    // header included, and not the records.
    QString passedOver(int line, const char *reason) const
    {
        return QStringLiteral("tpms-flash: '%1' line %2 passed over: %3")
            .arg(QDir::toNativeSeparators(path(QStringLiteral("journal.csv"))))
            .arg(line)
            .arg(QLatin1String(reason));
    }
};

TEST_F(FlashCliJournalRead, printsEveryRecordAndNamesTheBrokenLines)
{
    const ToolRun run = journal();
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    // Broken lines are only reported on standard error; the run still succeeds, and the good
    // records round them are all printed.
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(TestSupport::outLines(run), (QStringList{kHeader, kLine2, kLine3, kLine5, kLine8}))
        << describe(run).toStdString();
    EXPECT_EQ(
        run.err.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{passedOver(4, "4 fields, not 5 to 7"), passedOver(7, "a quoted field is not closed")}))
        << describe(run).toStdString();
}

struct SinceCase
{
    // Also the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char *name;
    const char *since;
    QStringList lines; // without the header
};

// GoogleTest finds this through the type's namespace and shows the name in its messages, in place
// of the bytes of the struct.
void PrintTo(const SinceCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliJournalSince : public FlashCliJournalRead, public ::testing::WithParamInterface<SinceCase>
{
};

// The day is the one the line's time is written with; the same lines in JSON,
// with their fields as they are.
TEST_P(FlashCliJournalSince, keepsTheLinesOfThatDayAndLater)
{
    const SinceCase &c = GetParam();
    const ToolRun run = journal({QStringLiteral("--since"), QLatin1String(c.since)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    // The header is printed even when no line is left, as in afterAll, so a script can always skip
    // the first line.
    EXPECT_EQ(TestSupport::outLines(run), QStringList{kHeader} + c.lines) << describe(run).toStdString();

    const ToolRun json =
        journal({QStringLiteral("--json"), QStringLiteral("--since"), QLatin1String(c.since)});
    ASSERT_TRUE(json.finished);
    EXPECT_EQ(json.exitCode, 0) << describe(json).toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    ASSERT_TRUE(doc.isArray());
    const QJsonArray records = doc.array();
    // This has to stop the test when the counts differ, since the loop takes c.lines by the index
    // of the record.
    ASSERT_EQ(records.size(), c.lines.size()) << json.out.toStdString();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject o = records[i].toObject();
        // A record of five fields in the file still has all seven keys, so a reader need not ask
        // whether one is there.
        EXPECT_EQ(o.keys().size(), 7);
        // The split keeps empty parts, so places 0 and 3 are the time and the identifier in every
        // line. These two hold nothing that the tabbed output escapes, so they can be compared as
        // they are.
        const QStringList fields = c.lines[i].split(u'\t');
        EXPECT_EQ(o.value("time").toString(), fields[0]);
        EXPECT_EQ(o.value("id").toString(), fields[3]);
    }
    if (!records.isEmpty() && c.lines.last() == kLine8) {
        // Exactly as written: the control characters are JSON's to escape.
        EXPECT_EQ(records.last().toObject().value("vehicle").toString(), QStringLiteral("T \x1b]0;x\x07"));
        // Only kLine3 can come first with a vehicle. When kLine2 or kLine5 comes first, the field
        // was absent or empty in the file, and both must read as empty.
        EXPECT_EQ(records.first().toObject().value("vehicle").toString().isEmpty(),
                  c.lines.first() != kLine3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dates, FlashCliJournalSince,
    ::testing::Values(SinceCase{"beforeAll", "2020-01-01", {kLine2, kLine3, kLine5, kLine8}},
                      SinceCase{"aDayOfLines", "2026-12-15", {kLine3, kLine5, kLine8}},
                      SinceCase{"theLastDay", "2026-12-16", {kLine5, kLine8}},
                      SinceCase{"afterAll", "2027-01-01", {}}),
    [](const ::testing::TestParamInfo<SinceCase> &info) { return std::string(info.param.name); });

TEST_F(FlashCliJournalRead, aDateThatIsNoneIsAUsageError)
{
    // Days that the calendar lacks, parts without their leading zero, other orders, and a good
    // date with something before or after it: the whole text has to be the date.
    for (const char *since : {"2026-13-01", "2026-02-30", "2026-1-5", "yesterday", "15.12.2026", "",
                              "2026-12-15T00:00", " 2026-12-15"}) {
        const ToolRun run = journal({QStringLiteral("--since"), QLatin1String(since)});
        ASSERT_TRUE(run.finished);
        // Wrong usage ends with 2, while a journal that cannot be read ends with 1, so a script
        // can tell them apart.
        EXPECT_EQ(run.exitCode, 2) << since;
        EXPECT_TRUE(run.out.isEmpty()) << since;
        EXPECT_TRUE(run.err.startsWith(
            QStringLiteral("tpms-flash: --since needs a date written YYYY-MM-DD, not '%1'").arg(since)))
            << describe(run).toStdString();
    }
}

// --- journals that cannot be read, and hostile ones -------------------------------

struct FileCase
{
    const char *name;
    // Makes the journal in the folder; its name there (empty: no file made).
    std::function<QString(const QString &folder)> make;
    // 1 when the journal cannot be read at all; 0 when it can, however little of it makes sense.
    int exitCode;
    QString err; // a part of standard error
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Built on FlashCli itself, so the settings name no journal and the tool can only take the one
// given with --journal.
class FlashCliJournalFiles : public FlashCli, public ::testing::WithParamInterface<FileCase>
{
};

// Each ends at once: nothing waits for a writer or reads without end.
TEST_P(FlashCliJournalFiles, endWithAReason)
{
    const FileCase &c = GetParam();
    const QString name = c.make(m_dir.path());
    // A maker returns a null name when the system would not make its file; that skips the case and
    // does not fail it.
    if (name.isNull())
        GTEST_SKIP() << "cannot be made here";
    const ToolRun run =
        runFlash(withDir({QStringLiteral("journal"), QStringLiteral("--journal"), path(name)}));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode) << describe(run).toStdString();
    EXPECT_TRUE(run.err.contains(c.err)) << describe(run).toStdString();
    if (c.exitCode != 0) {
        // Not even the header may come out on failure, or a script could take the result for a
        // journal without records.
        EXPECT_TRUE(run.out.isEmpty()) << describe(run).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, FlashCliJournalFiles,
    ::testing::Values(FileCase{"missing", [](const QString &) { return QStringLiteral("none.csv"); }, 1,
                               QStringLiteral("cannot read the journal")},
                      FileCase{"folder",
                               [](const QString &folder) {
                                   return QDir(folder).mkdir(QStringLiteral("j")) ? QStringLiteral("j")
                                                                                  : QString();
                               },
                               1, QStringLiteral("cannot read the journal")},
                      FileCase{"fifo",
                               [](const QString &folder) {
                                   // No process opens this FIFO for writing, so a plain blocking
                                   // open would hang and the run would never finish.
                                   return TestSupport::makeFifo(
                                              QDir(folder).filePath(QStringLiteral("fifo.csv")))
                                              ? QStringLiteral("fifo.csv")
                                              : QString();
                               },
                               1, QStringLiteral("cannot read the journal")},
                      FileCase{"empty",
                               [](const QString &folder) {
                                   // A file of no bytes counts as a journal without records, not
                                   // as one that cannot be read.
                                   return writeFile(QDir(folder).filePath(QStringLiteral("e.csv")), {})
                                              ? QStringLiteral("e.csv")
                                              : QString();
                               },
                               0, QString()},
                      // A megabyte of noise: line ends, quotes, NULs and bytes that are no UTF-8.
                      FileCase{"binary",
                               [](const QString &folder) {
                                   QByteArray noise(1 << 20, '\0');
                                   // The fixed seed gives the same noise on each run, so a failure
                                   // can be repeated.
                                   QRandomGenerator random(7);
                                   for (char &b : noise)
                                       b = char(random.bounded(256));
                                   return writeFile(QDir(folder).filePath(QStringLiteral("b.csv")), noise)
                                              ? QStringLiteral("b.csv")
                                              : QString();
                               },
                               0, QStringLiteral("passed over")}),
    [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

// A line of 3 MB, all quotes: neither held nor taken for a field that goes on.
TEST_F(FlashCliJournalRead, aHugeLineIsPassedOverAndTheNextOneRead)
{
    // The first line has 3145728 bytes, 48 times the 65536 a line may have. There is no header
    // line in this file, and the record after the long line must still be found.
    ASSERT_TRUE(
        writeFile(path(QStringLiteral("journal.csv")),
                  QByteArray(3 << 20, '"') + "\n2026-12-16T10:00:00+08:00,B.tphe,CFFF,00000006,ok,\n"));
    const ToolRun run = journal();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(
        TestSupport::outLines(run),
        (QStringList{kHeader, QStringLiteral("2026-12-16T10:00:00+08:00\tB.tphe\tCFFF\t00000006\tok\t\t")}));
    // The whole text is compared, so the long line has to be reported once, not once for each
    // piece read, and has to count as one line.
    EXPECT_EQ(run.err.trimmed(), passedOver(1, "longer than 65536 bytes"));
}

TEST_F(FlashCliJournalRead, withoutAJournalItSaysHowToNameOne)
{
    ASSERT_TRUE(writeFile(path(QStringLiteral("Burnix.ini")), "[System]\r\n"));
    // An empty --journal names no file, and has to end with the same message as no option and no
    // setting.
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("--journal"), QString()}}) {
        const ToolRun run = journal(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << describe(run).toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("tpms-flash: no journal")))
            << describe(run).toStdString();
    }
}

} // namespace

namespace {

// The job card of a vehicle from the journal, as a PDF: its text read back has
// the title, the vehicle and each wheel with its identifier in hex and in
// decimal, Chinese text intact; another vehicle's line is not on it.
TEST_F(FlashCliJournalRead, writesTheVehiclesJobCardAsAPdf)
{
    // The card can only be checked by reading its text back, so without this program the whole
    // test is skipped, the cases that need no PDF text included.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_TRUE(writeFile(path(QStringLiteral("Burnix.ini")),
                          "[System]\r\nJournal=journal.csv\r\nShopName=老王轮胎店\r\n"));
    // Two wheels of the vehicle asked for, then a sensor of another vehicle whose identifier must
    // not reach the card.
    ASSERT_TRUE(
        writeFile(path(QStringLiteral("journal.csv")),
                  "time,firmware,check_code,id,result,vehicle,position\n"
                  "2026-12-18T09:00:00+08:00,TPS315A1.tphe,CFFF,001FCB3E,ok,中国 / 长城 / 哈弗H6,FL\n"
                  "2026-12-18T09:01:00+08:00,TPS315A1.tphe,CFFF,0ABCDEF1,ok,中国 / 长城 / 哈弗H6,FR\n"
                  "2026-12-18T09:02:00+08:00,TPS315A1.tphe,CFFF,12345678,ok,Europe / Audi / Q5,RR\n"));
    const QString pdf = path(QStringLiteral("card.pdf"));
    const ToolRun run =
        runFlash(withDir({QStringLiteral("card"), QStringLiteral("--vehicle"),
                          QStringLiteral("中国 / 长城 / 哈弗H6"), QStringLiteral("--pdf"), pdf}));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << describe(run).toStdString();
    // The "-" sends the text to standard output, where it is collected like the output of any run.
    const ToolRun text =
        TestSupport::runProgram(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << describe(text).toStdString();
    // The decimal forms are the same identifiers read as one number, first byte highest: 001FCB3E
    // is 31 * 65536 + 203 * 256 + 62 = 2083646. The codes FL and FR appear as their Chinese names.
    for (const char *shown : {"TPMS 传感器作业单", "老王轮胎店", "中国 / 长城 / 哈弗H6", "TPS315A1.tphe",
                              "左前", "001FCB3E", "2083646", "右前", "0ABCDEF1", "180150001"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(shown))) << shown << "\n" << text.out.toStdString();
    EXPECT_FALSE(text.out.contains(QStringLiteral("12345678")));

#ifdef Q_OS_UNIX
    // A FIFO named as the file stays one, and nothing waits for a reader.
    const QString fifo = path(QStringLiteral("pipe.pdf"));
    ASSERT_TRUE(TestSupport::makeFifo(fifo));
    const ToolRun onFifo =
        runFlash(withDir({QStringLiteral("card"), QStringLiteral("--vehicle"),
                          QStringLiteral("中国 / 长城 / 哈弗H6"), QStringLiteral("--pdf"), fifo}));
    EXPECT_EQ(onFifo.exitCode, 1);
    EXPECT_TRUE(onFifo.err.endsWith(QStringLiteral("pipe.pdf': not a regular file\n")))
        << onFifo.err.toStdString();
#endif

    // The path is the one that took a card above, so the failure comes from the vehicle and not
    // from the file.
    const ToolRun missing =
        runFlash(withDir({QStringLiteral("card"), QStringLiteral("--vehicle"),
                          QStringLiteral("Europe / BMW / X5"), QStringLiteral("--pdf"), pdf}));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("holds no line of the vehicle 'Europe / BMW / X5'")))
        << missing.err.toStdString();
}

} // namespace
