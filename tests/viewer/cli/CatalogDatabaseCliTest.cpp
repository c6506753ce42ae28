// tpms-catalog build and search: the catalogue database made from the region
// folders of a test catalogue and searched as the search window does, the
// failures each prints Carvio's text for, and the password kept out of sight.

#include "CatalogCliRun.h"

#include "tests/support/TestFiles.h"
#include "viewer/core/SheetWriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace CatalogCliTest;

const QString kPassword = QStringLiteral("Tc9-x7Pw;q2Zk");
const QByteArray kSettings = "[System]\r\nDbPassword=" + kPassword.toUtf8() + "\r\n";
const QStringList kTitles{"ID", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"};
const QString kTitleHint = QStringLiteral("请进入菜单[车型库]中进行[整理资料]后,再打开数据检索[查询]");
const QString kPasswordTxt = QStringLiteral(
    "Carvio.ini 中的资料库密码 DbPassword 打不开资料库：密码不符，或文件不是本程序生成的资料库。");

// The rows the build stores from the catalogue below, in import order: regions
// and makers in listing order, lines in file order.
QJsonArray expectedRows()
{
    const auto row = [](int id, const char *dir, const char *file, int oldId, QStringList cells) {
        QJsonArray r{id, QString::fromUtf8(dir), QString::fromUtf8(file), oldId};
        for (const QString &cell : cells)
            r.append(cell);
        return r;
    };
    return {
        row(1, "Europe", "Audi", 1,
            {"A4", "2015-2020 433MHz", "TPS433B2/4F0907275", "S1", "Veltrix", "自学习"}),
        row(2, "Europe", "Audi", 2, {"Q5", "2016 315MHz", "TPS315A1", "", "", "OBD\tTool"}),
        row(3, "Europe", "BMW", 1, {"X5 'Sport'; DROP", "2018", "TPS433C7/36106881890", "HG1", "华感", ""}),
        row(4, "Europe", "BMW", 2, {"i3 50%_off", "", "", "", "", ""}),
        row(5, "中国", "比亚迪", 1, {"唐", "2019-2022 433MHz", "TPS433B2", "S9", "川野精工", "手动"}),
    };
}

#ifdef Q_OS_UNIX
// What a terminal's other side reads until `wanted` shows (or the tool closes
// its side, or the guard runs out); waits for the bytes, never for a time.
QByteArray readUntil(int master, const QByteArray &wanted)
{
    QByteArray shown;
    QDeadlineTimer guard(kGuardMs);
    while (!shown.contains(wanted) && !guard.hasExpired()) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, int(guard.remainingTime())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
    }
    return shown;
}
#endif

// A Carvio folder with a small catalogue and the password in Carvio.ini. Every
// run checks that the password shows in none of the tool's output.
class CatalogDb : public CatalogCli
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        write(QStringLiteral("Carvio.ini"), kSettings);
        writeSheet(QStringLiteral("Europe/Audi.csv"), kTitles,
                   {{"A4", "2015-2020 433MHz", "TPS433B2/4F0907275", "S1", "Veltrix", "自学习"}});
        // A line whose first field is empty is no row and leaves no gap in OldId.
        write(QStringLiteral("Europe/Audi.csv"),
              TestSupport::readFile(path(QStringLiteral("Europe/Audi.csv"))) + ",skipped\r\n" +
                  SheetFile::dataLine({"Q5", "2016 315MHz", "TPS315A1", "", "", "OBD\tTool"}));
        writeSheet(QStringLiteral("Europe/BMW.CSV"), kTitles,
                   {{"X5 'Sport'; DROP", "2018", "TPS433C7/36106881890", "HG1", "华感"}, {"i3 50%_off"}});
        writeSheet(QStringLiteral("Europe/~BMW.csv"), kTitles, {{"temporary"}});
        writeSheet(QStringLiteral("中国/比亚迪.csv"), kTitles,
                   {{"唐", "2019-2022 433MHz", "TPS433B2", "S9", "川野精工", "手动"}});
        writeSheet(QStringLiteral("image/Logo.csv"), kTitles, {{"no region"}});
    }

    QString database() const { return path(QStringLiteral("Carvio.tpms")); }

    ToolRun run(const QStringList &args) const { return checked(runCatalog(withDir(args))); }

    static ToolRun checked(const ToolRun &r)
    {
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed);
        EXPECT_FALSE(r.out.contains(kPassword)) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(kPassword)) << r.err.toStdString();
        return r;
    }

    void build() const
    {
        const ToolRun r = run({QStringLiteral("build")});
        ASSERT_EQ(r.exitCode, 0) << describe(r).toStdString();
    }

    // The rows of a JSON search; fails the test when the output is no such object.
    static QJsonArray jsonRows(const ToolRun &r)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        EXPECT_EQ(doc.object().keys(), (QStringList{"firmware", "rows"})) << r.out.toStdString();
        const QJsonArray rows = doc.object().value(QStringLiteral("rows")).toArray();
        // One array of firmware marks a row, one mark a part-number name.
        const QJsonArray marks = doc.object().value(QStringLiteral("firmware")).toArray();
        EXPECT_EQ(marks.size(), rows.size()) << r.out.toStdString();
        for (qsizetype i = 0; i < qMin(marks.size(), rows.size()); ++i) {
            EXPECT_EQ(marks.at(i).toArray().size(), rows.at(i).toArray().at(6).toString().split(u'/').size())
                << i;
        }
        return rows;
    }

    // The firmware marks of a JSON search.
    static QJsonArray jsonMarks(const ToolRun &r)
    {
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("firmware")).toArray();
    }

    // A sheet of `rows` lines of long cells.
    void writeBigSheet(const QString &name, int rows) const
    {
        QList<QStringList> lines;
        for (int i = 0; i < rows; ++i)
            lines << QStringList{QStringLiteral("Model %1").arg(i), QStringLiteral("2010-2020 433MHz"),
                                 QStringLiteral("TPS433B2/36106881%1").arg(i), QStringLiteral("HG%1").arg(i)};
        writeSheet(name, kTitles, lines);
    }

    // Files of builds left beside the catalogue: a new file and its journal.
    QStringList leftovers() const
    {
        return QDir(folder()).entryList({QStringLiteral("Carvio.tpms.build-*")}, QDir::Files | QDir::Hidden);
    }

    // The sqlcipher shell opens the catalogue with its key, finds it whole and
    // counts `rows` rows in it.
    void expectWholeInShell(int rows) const
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (shell.isEmpty()) {
            ADD_FAILURE() << "the sqlcipher shell is not installed (Debian package sqlcipher)";
            return;
        }
        QProcess process;
        process.start(shell, {database()});
        process.write(
            QStringLiteral("PRAGMA key='%1';\nPRAGMA integrity_check;\nSELECT count(*) FROM TpmsTable;\n")
                .arg(kPassword)
                .toUtf8());
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(kGuardMs));
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QStringLiteral("ok\n%1").arg(rows));
    }

    static QList<int> ids(const QJsonArray &rows)
    {
        QList<int> list;
        for (const QJsonValue &row : rows)
            list << row.toArray().at(0).toInt(-1);
        return list;
    }
};

// --- build ---------------------------------------------------------------------------

// The rows stored, plain and as JSON; standard error stays empty when it is no
// terminal. A second build replaces the file rather than adding to it.
TEST_F(CatalogDb, buildPrintsTheRowsStored)
{
    const ToolRun plain = run({QStringLiteral("build")});
    EXPECT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    EXPECT_EQ(plain.out, QStringLiteral("5 rows\n"));
    EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();
    EXPECT_TRUE(QFileInfo(database()).isFile());

    const ToolRun json = run({QStringLiteral("build"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0) << describe(json).toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object(), (QJsonObject{{"rows", 5}}))
        << json.out.toStdString();
    EXPECT_EQ(ids(jsonRows(run({QStringLiteral("search"), QStringLiteral("--json"), QString()}))),
              (QList<int>{1, 2, 3, 4, 5}));
}

// A folder without regions builds an empty table, which a search then reads.
TEST_F(CatalogDb, buildWithoutRegionsStoresNothing)
{
    for (const char *region : {"Europe", "中国", "image"})
        ASSERT_TRUE(QDir(path(QString::fromUtf8(region))).removeRecursively());
    const ToolRun built = run({QStringLiteral("build")});
    EXPECT_EQ(built.exitCode, 0) << describe(built).toStdString();
    EXPECT_EQ(built.out, QStringLiteral("0 rows\n"));
    const ToolRun found = run({QStringLiteral("search"), QStringLiteral("--json"), QString()});
    EXPECT_EQ(found.exitCode, 0) << describe(found).toStdString();
    EXPECT_TRUE(jsonRows(found).isEmpty());
}

// The name of the database is taken by a folder with something in it: the file
// cannot be made, Carvio's text says so, and the folder keeps its content.
TEST_F(CatalogDb, buildThatCannotMakeTheFileSaysCreatDBTxt)
{
    write(QStringLiteral("Carvio.tpms/keep.txt"), "kept");
    const ToolRun r = run({QStringLiteral("build")});
    EXPECT_EQ(r.exitCode, 1) << describe(r).toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("数据库创建失败！请关闭所有查询后再执行数据整理。\n"));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Carvio.tpms/keep.txt"))), "kept");
}

// Without a password nothing is built and the database already there is kept.
TEST_F(CatalogDb, missingPasswordNamesTheSetting)
{
    build();
    const QByteArray before = TestSupport::readFile(database());
    for (const QByteArray &settings :
         {QByteArray("[System]\r\n"), QByteArray("[System]\r\nDbPassword=\r\n")}) {
        write(QStringLiteral("Carvio.ini"), settings);
        for (const QStringList &args : {QStringList{"build"}, QStringList{"search", "A4"}}) {
            const ToolRun r = run(args);
            EXPECT_EQ(r.exitCode, 1) << describe(r).toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(r.err.startsWith(QLatin1String("tpms-catalog: DbPassword in section System of ")))
                << r.err.toStdString();
            EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        }
    }
    EXPECT_EQ(TestSupport::readFile(database()), before);
}

// A file size limit, a signal that holds or kills a process and a terminal
// on standard error are POSIX systems' means.
#ifdef Q_OS_UNIX
// A real storage failure (the file may not grow past 64 KiB) part-way through
// the rows: the build says so in the shop's language, then the system's words,
// and the catalogue from before is there byte for byte, whole for the sqlcipher
// shell and for a search; the new file is gone. A first build that fails
// leaves no database.
TEST_F(CatalogDb, buildThatFailsKeepsTheOldCatalogue)
{
    const auto limitedBuild = [this] {
        return checked(runCatalogWith(withDir({QStringLiteral("build")}), [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }));
    };
    writeBigSheet(QStringLiteral("Europe/Big.csv"), 3000);
    const ToolRun first = limitedBuild();
    EXPECT_EQ(first.exitCode, 1) << describe(first).toStdString();
    EXPECT_TRUE(first.out.isEmpty()) << first.out.toStdString();
    EXPECT_TRUE(first.err.startsWith(QStringLiteral("数据整理失败。 未生成资料库。 ")))
        << first.err.toStdString();
    EXPECT_EQ(first.err.count(u'\n'), 1) << first.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(database()));
    EXPECT_EQ(leftovers(), QStringList());

    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Europe/Big.csv"))));
    build();
    const QByteArray before = TestSupport::readFile(database());
    writeBigSheet(QStringLiteral("Europe/Big.csv"), 3000);
    const ToolRun again = limitedBuild();
    EXPECT_EQ(again.exitCode, 1) << describe(again).toStdString();
    EXPECT_TRUE(again.err.startsWith(QStringLiteral("数据整理失败。 原资料库保持不变，仍可查询。 ")))
        << again.err.toStdString();
    // The system's words follow the shop's sentences: the library's, and the
    // system's own reason behind them.
    const QString words = again.err.mid(again.err.indexOf(QStringLiteral("仍可查询。 ")) + 6).trimmed();
    EXPECT_TRUE(words == QStringLiteral("database or disk is full") ||
                words == QStringLiteral("disk I/O error: File too large"))
        << words.toStdString();
    EXPECT_EQ(TestSupport::readFile(database()), before);
    EXPECT_EQ(leftovers(), QStringList());
    expectWholeInShell(5);
    EXPECT_EQ(ids(jsonRows(run({QStringLiteral("search"), QStringLiteral("--json"), QString()}))),
              (QList<int>{1, 2, 3, 4, 5}));
}

// A build killed outright (SIGKILL once it reports the rows it is storing):
// while it was running, a second build and a search were told that a build
// runs; after it, the catalogue from before is whole and searched as before,
// and the next build takes over the dead build's lock and removes its file.
TEST_F(CatalogDb, buildKilledMidwayKeepsTheOldCatalogue)
{
    build();
    const QByteArray before = TestSupport::readFile(database());
    writeBigSheet(QStringLiteral("Europe/Big.csv"), 40000);

    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess building;
    building.setChildProcessModifier([slave] { ::dup2(slave, 2); });
    building.start(QStringLiteral(TPMS_CATALOG_PATH), withDir({QStringLiteral("build")}));
    ASSERT_TRUE(building.waitForStarted(kGuardMs));
    ::close(slave);
    // The progress line of the rows being stored; then the build is held
    // where it is, so that it cannot end before it is killed.
    const QByteArray shown = readUntil(master, QStringLiteral("Big.csv表数据加载中...").toUtf8());
    ::close(master);
    ASSERT_TRUE(shown.contains(QStringLiteral("Big.csv表数据加载中...").toUtf8())) << shown.toStdString();
    ASSERT_EQ(::kill(pid_t(building.processId()), SIGSTOP), 0);

    const QString running = QStringLiteral("资料库正在整理中，请等整理完成后再试。\n");
    const ToolRun search = run({QStringLiteral("search"), QStringLiteral("--json"), QString()});
    EXPECT_EQ(search.exitCode, 1) << describe(search).toStdString();
    EXPECT_TRUE(search.out.isEmpty()) << search.out.toStdString();
    EXPECT_EQ(search.err, running);
    const ToolRun second = run({QStringLiteral("build")});
    EXPECT_EQ(second.exitCode, 1) << describe(second).toStdString();
    EXPECT_EQ(second.err, running);
    // The running build's file (and its journal) are left alone.
    const QStringList runningFiles = leftovers();
    EXPECT_EQ(
        runningFiles.filter(QRegularExpression(QStringLiteral("^Carvio\\.tpms\\.build-[a-z0-9]{6}$"))).size(),
        1)
        << runningFiles.join(u' ').toStdString();

    ASSERT_EQ(::kill(pid_t(building.processId()), SIGKILL), 0);
    ASSERT_TRUE(building.waitForFinished(kGuardMs));
    EXPECT_EQ(building.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(TestSupport::readFile(database()), before);
    expectWholeInShell(5);
    const ToolRun after = run({QStringLiteral("search"), QStringLiteral("--json"), QString()});
    EXPECT_EQ(after.exitCode, 0) << describe(after).toStdString();
    EXPECT_EQ(jsonRows(after), expectedRows());
    EXPECT_EQ(leftovers(), runningFiles);
    EXPECT_TRUE(QFileInfo::exists(database() + QStringLiteral(".lock")));

    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Europe/Big.csv"))));
    const ToolRun rebuilt = run({QStringLiteral("build")});
    EXPECT_EQ(rebuilt.exitCode, 0) << describe(rebuilt).toStdString();
    EXPECT_EQ(rebuilt.out, QStringLiteral("5 rows\n"));
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(database() + QStringLiteral(".lock")));
}

// On a terminal standard error shows the file being loaded and its percentage,
// redrawn on one line, and the line is cleared at the end; standard output
// holds the result alone.
TEST_F(CatalogDb, buildShowsProgressOnATerminal)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const ToolRun r =
        checked(runCatalogWith(withDir({QStringLiteral("build")}), [slave] { ::dup2(slave, 2); }));
    ::close(slave);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray terminal;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        terminal.append(buffer, n);
    ::close(master);

    EXPECT_EQ(r.exitCode, 0) << describe(r).toStdString();
    EXPECT_EQ(r.out, QStringLiteral("5 rows\n"));
    const QString shown = QString::fromUtf8(terminal);
    for (const char *step : {"\r文件打开加载数据 0%\x1b[K", "\rAudi.csv表数据加载中... 50%\x1b[K",
                             "\rBMW.CSV表数据加载中... 100%\x1b[K", "\r比亚迪.csv表数据加载中... 50%\x1b[K"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(step))) << step << " not in\n" << shown.toStdString();
    EXPECT_FALSE(shown.contains(u'\n')) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\r\x1b[K"))) << shown.toStdString();
}

#endif // Q_OS_UNIX

// --- search --------------------------------------------------------------------------

// Every row with its ten cells, ID and OldId as numbers, in import order.
TEST_F(CatalogDb, searchPrintsRowsAsJson)
{
    build();
    const ToolRun r = run({QStringLiteral("search"), QStringLiteral("--json"), QString()});
    EXPECT_EQ(r.exitCode, 0) << describe(r).toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonArray rows = jsonRows(r);
    EXPECT_EQ(rows, expectedRows());
    for (const QJsonValue &row : rows) {
        EXPECT_TRUE(row.toArray().at(0).isDouble());
        EXPECT_TRUE(row.toArray().at(3).isDouble());
    }
}

// The ten titles, then tab-separated rows with a tab in a cell escaped.
TEST_F(CatalogDb, searchPrintsATable)
{
    build();
    const ToolRun r = run({QStringLiteral("search"), QStringLiteral("--columns"), "1", "Audi"});
    EXPECT_EQ(r.exitCode, 0) << describe(r).toStdString();
    EXPECT_EQ(
        outLines(r),
        (QStringList{"序号\t市场分类\t车商\t原序列号\t车型\t年份频率\t配件号 OE Part "
                     "Number\t印刷号 Number On Sensor\t原厂OE Manufactuer\t学习类型",
                     "1\tEurope\tAudi\t1\tA4\t2015-2020 433MHz\tTPS433B2/4F0907275\tS1\tVeltrix\t自学习",
                     "2\tEurope\tAudi\t2\tQ5\t2016 315MHz\tTPS315A1\t\t\tOBD\\tTool"}));

    // Finding nothing is no failure: the header alone.
    const ToolRun none = run({QStringLiteral("search"), QStringLiteral("nothing like it")});
    EXPECT_EQ(none.exitCode, 0) << describe(none).toStdString();
    EXPECT_EQ(outLines(none).size(), 1) << none.out.toStdString();
}

struct SearchCase
{
    const char *name;
    QStringList args;    // after "search --json"
    QByteArray search;   // section Search of Carvio.ini; empty: none
    QList<int> expected; // IDs of the rows found, in order
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogDbSearch : public CatalogDb, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(CatalogDbSearch, findsTheRows)
{
    const SearchCase &c = GetParam();
    build();
    if (!c.search.isEmpty())
        write(QStringLiteral("Carvio.ini"), kSettings + "[Search]\r\n" + c.search);
    const ToolRun r = run(QStringList{QStringLiteral("search"), QStringLiteral("--json")} + c.args);
    EXPECT_EQ(r.exitCode, 0) << describe(r).toStdString();
    EXPECT_EQ(ids(jsonRows(r)), c.expected) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, CatalogDbSearch,
    ::testing::Values(
        // Without --columns or settings only the part number is searched.
        SearchCase{"partNumberByDefault", {"TPS433B2"}, {}, {1, 5}},
        SearchCase{"modelNotSearchedByDefault", {"A4"}, {}, {}},
        // Blanks and control characters around the keyword go; LIKE ignores ASCII case.
        SearchCase{"keywordTrimmedAndCaseless", {" \ttps315a1 "}, {}, {2}},
        SearchCase{"emptyKeywordGivesAll", {""}, {}, {1, 2, 3, 4, 5}},
        SearchCase{"blankKeywordGivesAll", {"   "}, {}, {1, 2, 3, 4, 5}},
        SearchCase{"noColumnGivesAll", {"--columns", "", "A4"}, {}, {1, 2, 3, 4, 5}},
        SearchCase{"region", {"--columns", "0", "中国"}, {}, {5}},
        SearchCase{"makerOrModel", {"--columns", "1, 2", "bm"}, {}, {3, 4}},
        SearchCase{"indexTwice", {"--columns", "4,4", "TPS315"}, {}, {2}},
        SearchCase{"everyColumn", {"--columns", "0,1,2,3,4,5,6,7", "华感"}, {}, {3}},
        // The keyword is a parameter: a quote and a semicolon are characters.
        SearchCase{"quoteAndSemicolon", {"--columns", "2", "'Sport'; DROP"}, {}, {3}},
        SearchCase{"quoteOnly", {"--columns", "2", "'"}, {}, {3}},
        // % and _ are the wildcards of LIKE.
        SearchCase{"percentWildcard", {"--columns", "2", "X5%DROP"}, {}, {3}},
        SearchCase{"underscoreWildcard", {"--columns", "4", "TPS4_3"}, {}, {1, 3, 5}},
        SearchCase{"keywordAfterDashes", {"--columns", "3", "--", "-2020"}, {}, {1}},
        // The window's stored ticks, and --columns over them.
        SearchCase{"storedTicks", {"A4"}, "Sel2=1\r\nSel4=0\r\n", {1}},
        SearchCase{"storedTicksWithoutPartNumber", {"TPS315A1"}, "Sel2=1\r\nSel4=0\r\n", {}},
        SearchCase{"columnsOverStoredTicks", {"--columns", "4", "TPS315A1"}, "Sel2=1\r\nSel4=0\r\n", {2}},
        SearchCase{"storedNothingTickedGivesAll", {"A4"}, "Sel4=0\r\n", {1, 2, 3, 4, 5}},
        // Several words: each in one of the ticked columns; a year also inside a
        // span of the years column; a phrase in double quotes.
        SearchCase{"twoWordsAndAYear", {"--columns", "3,4", "TPS433 433MHz 2016"}, {}, {1}},
        SearchCase{"yearInsideASpan", {"--columns", "2,3,4", "TPS433B2 2021"}, {}, {5}},
        SearchCase{"yearWithTheStoredTicks", {"A4 2017"}, "Sel2=1\r\nSel3=1\r\nSel4=0\r\n", {1}},
        SearchCase{"yearWithTheYearsUnticked", {"--columns", "2", "A4 2017"}, {}, {}},
        SearchCase{"phrase", {"--columns", "2", "\"'Sport'; DROP\""}, {}, {3}},
        SearchCase{"phraseKeepsItsOrder", {"--columns", "2", "\"DROP 'Sport';\""}, {}, {}}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

// The texts of the language in force: the column titles and the hint.
TEST_F(CatalogDb, searchSpeaksTheLanguageInForce)
{
    build();
    write(QStringLiteral("Carvio.ini"), kSettings + "Language=Test\r\n");
    write(QStringLiteral("Test.lng"), "[Carvio]\r\nVer=4.0.7\r\nTitleHint=Build the database first\r\n"
                                      "[CarvioSearch]\r\nFDQuery1ID=No.\r\nFDQuery1Learn_type=Learning\r\n"
                                      "FDQuery1Sensor=\r\n");
    const ToolRun found = run({QStringLiteral("search"), QStringLiteral("A4")});
    EXPECT_EQ(found.exitCode, 0) << describe(found).toStdString();
    // An empty title in the file keeps the built-in one.
    EXPECT_EQ(outLines(found).value(0),
              QStringLiteral("No.\t市场分类\t车商\t原序列号\t车型\t年份频率\t配件号 OE Part "
                             "Number\t印刷号 Number On Sensor\t原厂OE Manufactuer\tLearning"));

    ASSERT_TRUE(QFile::remove(database()));
    const ToolRun missing = run({QStringLiteral("search"), QStringLiteral("A4")});
    EXPECT_EQ(missing.exitCode, 1) << describe(missing).toStdString();
    EXPECT_EQ(missing.err, QStringLiteral("Build the database first\n"));
}

// A keyword over the library's pattern limit is refused before the search,
// naming the limit; one at the limit is searched. Not searched for at all (no
// column ticked), it is no keyword. The limit is in bytes: the keyword is made
// of one-byte and of three-byte characters (Windows's command line holds at
// most 32767 characters, too few for the one-byte keyword).
TEST_F(CatalogDb, searchRefusesAKeywordOverTheLimit)
{
    build();
    struct Filler
    {
        QChar character;
        int bytes;
    };
    QList<Filler> fillers{{u'中', 3}};
#ifndef Q_OS_WIN
    fillers.prepend({u'x', 1});
#endif
    for (const Filler &filler : fillers) {
        const QString atLimit((50000 - 2) / filler.bytes, filler.character);
        ASSERT_EQ(atLimit.toUtf8().size(), 50000 - 2);
        const ToolRun over = run({QStringLiteral("search"), atLimit + filler.character});
        EXPECT_EQ(over.exitCode, 1) << over.err.left(200).toStdString();
        EXPECT_TRUE(over.out.isEmpty());
        EXPECT_EQ(over.err, QStringLiteral("查询关键字过长：最多 49998 字节（UTF-8）。\n"));
        const ToolRun at = run({QStringLiteral("search"), QStringLiteral("--json"), atLimit});
        EXPECT_EQ(at.exitCode, 0) << at.err.left(200).toStdString();
        EXPECT_TRUE(jsonRows(at).isEmpty());
        const ToolRun unused = run({QStringLiteral("search"), QStringLiteral("--json"),
                                    QStringLiteral("--columns"), QString(), atLimit + filler.character});
        EXPECT_EQ(unused.exitCode, 0) << unused.err.left(200).toStdString();
        EXPECT_EQ(jsonRows(unused).size(), 5);
    }
}

// Cells that read as numbers are stored, found and printed as the sheet holds
// them.
TEST_F(CatalogDb, cellsThatLookLikeNumbersStayText)
{
    const QStringList cells{"0123", "1.50", "1e3", " 12 ", "00", "12.0"};
    QList<QStringList> lines;
    for (const QString &cell : cells)
        lines << QStringList{cell, cell, cell, cell, cell, cell};
    writeSheet(QStringLiteral("Numbers/Numbers.csv"), kTitles, lines);
    build();
    const ToolRun r = run({QStringLiteral("search"), QStringLiteral("--json"), QStringLiteral("--columns"),
                           QStringLiteral("0"), QStringLiteral("Numbers")});
    EXPECT_EQ(r.exitCode, 0) << describe(r).toStdString();
    const QJsonArray rows = jsonRows(r);
    ASSERT_EQ(rows.size(), cells.size());
    for (int i = 0; i < cells.size(); ++i) {
        const QJsonArray row = rows.at(i).toArray();
        for (int c = 4; c < 10; ++c)
            EXPECT_EQ(row.at(c), QJsonValue(cells[i])) << i << " " << c;
        EXPECT_TRUE(row.at(3).isDouble());
    }
    const ToolRun found = run({QStringLiteral("search"), QStringLiteral("0123")});
    EXPECT_EQ(found.exitCode, 0) << describe(found).toStdString();
    ASSERT_EQ(outLines(found).size(), 2) << found.out.toStdString();
    EXPECT_TRUE(outLines(found).at(1).endsWith(QStringLiteral("\t0123\t0123\t0123\t0123\t0123\t0123")))
        << found.out.toStdString();
}

// What lies where the database should.
enum class Unopened { NoDatabase, WrongPassword, NotADatabase, EmptyFile, Folder, Fifo };

struct UnopenedCase
{
    const char *name;
    Unopened kind;
    QString said; // standard error's one line
};

void PrintTo(const UnopenedCase &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogDbUnopened : public CatalogDb, public ::testing::WithParamInterface<UnopenedCase>
{
};

// Why nothing can be searched, nothing on standard output, and nothing made or
// changed: a password that does not open the file says so (the library cannot
// tell it from a file that is no database); everything else is no database.
TEST_P(CatalogDbUnopened, searchSaysWhy)
{
    switch (GetParam().kind) {
    case Unopened::NoDatabase:
        break;
    case Unopened::WrongPassword:
        build();
        write(QStringLiteral("Carvio.ini"), "[System]\r\nDbPassword=other\r\n");
        break;
    case Unopened::NotADatabase:
        write(QStringLiteral("Carvio.tpms"), "ID,车型\r\n");
        break;
    case Unopened::EmptyFile:
        write(QStringLiteral("Carvio.tpms"), {});
        break;
    case Unopened::Folder:
        ASSERT_TRUE(QDir().mkpath(database()));
        break;
    case Unopened::Fifo: // would hold a reader for ever
        if (!TestSupport::kHaveFifos)
            GTEST_SKIP() << TestSupport::kNoFifos;
        ASSERT_TRUE(TestSupport::makeFifo(database()));
        break;
    }
    const QFileInfo before(database());
    const QByteArray bytes = before.isFile() ? TestSupport::readFile(database()) : QByteArray();

    const ToolRun r = run({QStringLiteral("search"), QStringLiteral("--json"), QStringLiteral("A4")});
    EXPECT_EQ(r.exitCode, 1) << describe(r).toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err, GetParam().said + u'\n');
    EXPECT_EQ(QFileInfo(database()).exists(), before.exists());
    if (before.isFile()) {
        EXPECT_EQ(TestSupport::readFile(database()), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CatalogDbUnopened,
    ::testing::Values(UnopenedCase{"noDatabase", Unopened::NoDatabase, kTitleHint},
                      UnopenedCase{"wrongPassword", Unopened::WrongPassword, kPasswordTxt},
                      UnopenedCase{"notADatabase", Unopened::NotADatabase, kPasswordTxt},
                      UnopenedCase{"emptyFile", Unopened::EmptyFile, kTitleHint},
                      UnopenedCase{"folder", Unopened::Folder, kTitleHint},
                      UnopenedCase{"fifo", Unopened::Fifo, kTitleHint}),
    [](const ::testing::TestParamInfo<UnopenedCase> &info) { return std::string(info.param.name); });

// The file is encrypted with DbPassword: the sqlcipher shell reads it after
// PRAGMA key with that password, and neither without one nor with another.
TEST_F(CatalogDb, databaseOpensInTheShellOnlyWithItsKey)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is not installed (Debian package sqlcipher)";
    build();
    EXPECT_FALSE(TestSupport::readFile(database()).startsWith("SQLite format 3"));
    EXPECT_FALSE(TestSupport::readFile(database()).contains("TPS433B2"));

    const auto count = [&](const QString &key) {
        QProcess process;
        process.start(shell, {database()});
        QString script = key.isNull() ? QString() : QStringLiteral("PRAGMA key='%1';\n").arg(key);
        script += QStringLiteral("SELECT count(*), max(OldId) FROM TpmsTable;\n");
        process.write(script.toUtf8());
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(kGuardMs));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(count(kPassword), QStringLiteral("5|2"));
    EXPECT_EQ(count(QString()), QString());
    EXPECT_EQ(count(QStringLiteral("other")), QString());
}

} // namespace

namespace {

struct MarksCase
{
    const char *name;
    QByteArray burnixIni; // empty: none
    QStringList files;
    QJsonArray expected;
};

class CatalogDbMarks : public CatalogDb, public ::testing::WithParamInterface<MarksCase>
{
};

// Which part-number names Burnix finds a firmware for, in its own firmware
// folder: one array a row, after the rows; the rows stay as they were.
TEST_P(CatalogDbMarks, FirmwareMarksFollowTheRows)
{
    const MarksCase &c = GetParam();
    build();
    if (!c.burnixIni.isEmpty())
        write(QStringLiteral("Burnix.ini"), c.burnixIni);
    for (const QString &file : c.files) {
        ASSERT_TRUE(QDir().mkpath(path(QFileInfo(file).path())));
        write(file, "x");
    }
    const ToolRun r = run({QStringLiteral("search"), QStringLiteral("--json"), QString()});
    EXPECT_EQ(r.exitCode, 0) << describe(r).toStdString();
    EXPECT_EQ(jsonRows(r), expectedRows());
    EXPECT_EQ(jsonMarks(r), c.expected) << r.out.toStdString();
    // The plain output has no marks.
    const ToolRun plain = run({QStringLiteral("search"), QStringLiteral("TPS315A1")});
    EXPECT_EQ(plain.out.count(u'\n'), 2) << plain.out.toStdString();
    EXPECT_FALSE(plain.out.contains(QStringLiteral("true")));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CatalogDbMarks,
    ::testing::Values(MarksCase{"noFirmwareFolder",
                                {},
                                {},
                                QJsonArray{QJsonArray{false, false}, QJsonArray{false},
                                           QJsonArray{false, false}, QJsonArray{false}, QJsonArray{false}}},
                      MarksCase{
                          "defaultFolder",
                          {},
                          {"Firmware/TPS433B2.tphe", "Firmware/TPS433C7-r2.tphe", "Firmware/tps315a1.tphe"},
                          QJsonArray{QJsonArray{true, false}, QJsonArray{false}, QJsonArray{true, false},
                                     QJsonArray{false}, QJsonArray{true}}},
                      MarksCase{"burnixOwnFolder",
                                "[System]\r\nFirmwarePath=fw\r\n",
                                {"Firmware/TPS433B2.tphe", "fw/TPS315A1.tphe"},
                                QJsonArray{QJsonArray{false, false}, QJsonArray{true},
                                           QJsonArray{false, false}, QJsonArray{false}, QJsonArray{false}}}),
    [](const ::testing::TestParamInfo<MarksCase> &info) { return std::string(info.param.name); });

} // namespace
