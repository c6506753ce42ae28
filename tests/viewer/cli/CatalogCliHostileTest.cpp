// tpms-catalog on catalogues that do not play fair: cells and names full of
// control characters, names in the Windows code page or in none, and sheets
// that are links to kernel files or FIFOs. Its output stays one line per row
// and region, and every command ends, on its own and on a terminate signal.

#include "CatalogCliRun.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetWriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace CatalogCliTest;

const QByteArray kSettings = "[System]\r\nDbPassword=Hx4-pw\r\n";
const QStringList kTitles{"ID", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"};

QJsonObject jsonObject(const ToolRun &run)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return doc.object();
}

// --- control characters in plain output ------------------------------------------------

struct EscapeCase
{
    const char *name;
    QString text;  // a cell's text
    QString plain; // as plain output writes it
};

// Every control character is written as an escape; JSON keeps the text exact.
const EscapeCase kEscapes[] = {
    {"terminalTitle", QStringLiteral("\x1b]0;owned\x07"), QStringLiteral("\\x1b]0;owned\\x07")},
    {"colour", QStringLiteral("\x1b[31mred"), QStringLiteral("\\x1b[31mred")},
    {"nul", QString(QChar(u'\0')) + u'a', QStringLiteral("\\x00a")},
    {"backspaceAndDelete", QStringLiteral("ab\x08\x7f"), QStringLiteral("ab\\x08\\x7f")},
    {"c1Controls", QString::fromUtf16(u"\u009b31m\u0085"), QStringLiteral("\\x9b31m\\x85")},
    {"lineAndParagraphSeparators", QString::fromUtf16(u"a\u2028b\u2029c"),
     QStringLiteral("a\\u2028b\\u2029c")},
    {"tabsLineEndsAndBackslash", QStringLiteral("a\tb\nc\rd\\e"), QStringLiteral("a\\tb\\nc\\rd\\\\e")},
    {"plainTextStays", QStringLiteral("中文 ok ÿ"), QStringLiteral("中文 ok ÿ")},
};

// One sheet with a row per case, its cells in UTF-8 so that any character can
// be written; read by `sheet`, built and read back by `search`.
class CatalogCliEscapes : public CatalogCli
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        write(QStringLiteral("Carvio.ini"), kSettings + "CodePage=UTF-8\r\n");
        CodePage::setCurrent("UTF-8");
        QList<QStringList> rows;
        for (const EscapeCase &c : kEscapes)
            rows << QStringList{QString::fromUtf8(c.name), c.text};
        writeSheet(QStringLiteral("R/M.csv"), kTitles, rows);
    }
    void TearDown() override { CodePage::setCurrent("GBK"); }
};

TEST_F(CatalogCliEscapes, sheetEscapesEveryControlCharacter)
{
    const ToolRun plain = runCatalog(withDir({QStringLiteral("sheet"), QStringLiteral("R/M")}));
    ASSERT_TRUE(plain.finished);
    ASSERT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    const QStringList lines = outLines(plain);
    ASSERT_EQ(lines.size(), int(std::size(kEscapes)) + 1) << plain.out.toStdString();
    const ToolRun json = runCatalog(withDir({QStringLiteral("sheet"), QStringLiteral("--json"), "R/M"}));
    ASSERT_EQ(json.exitCode, 0) << describe(json).toStdString();
    const QJsonArray rows = jsonObject(json).value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), qsizetype(std::size(kEscapes)));
    for (size_t i = 0; i < std::size(kEscapes); ++i) {
        const EscapeCase &c = kEscapes[i];
        EXPECT_EQ(lines[qsizetype(i) + 1],
                  QStringLiteral("%1\t%2\t%3\t\t\t\t").arg(i + 1).arg(QString::fromUtf8(c.name), c.plain))
            << c.name;
        EXPECT_EQ(rows[qsizetype(i)].toArray().at(2).toString(), c.text) << c.name;
    }
}

TEST_F(CatalogCliEscapes, searchEscapesEveryControlCharacter)
{
    const ToolRun built = runCatalog(withDir({QStringLiteral("build")}));
    ASSERT_EQ(built.exitCode, 0) << describe(built).toStdString();
    const ToolRun plain = runCatalog(withDir({QStringLiteral("search"), QString()}));
    ASSERT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    const QStringList lines = outLines(plain);
    ASSERT_EQ(lines.size(), int(std::size(kEscapes)) + 1) << plain.out.toStdString();
    const ToolRun json = runCatalog(withDir({QStringLiteral("search"), QStringLiteral("--json"), QString()}));
    ASSERT_EQ(json.exitCode, 0) << describe(json).toStdString();
    const QJsonArray rows = jsonObject(json).value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), qsizetype(std::size(kEscapes)));
    for (size_t i = 0; i < std::size(kEscapes); ++i) {
        const EscapeCase &c = kEscapes[i];
        EXPECT_EQ(lines[qsizetype(i) + 1].split(u'\t').value(5), c.plain) << c.name;
        EXPECT_EQ(lines[qsizetype(i) + 1].count(u'\t'), 9) << c.name;
        EXPECT_EQ(rows[qsizetype(i)].toArray().at(5).toString(), c.text) << c.name;
    }
}

// A region or maker whose name holds a line end or an escape sequence stays one
// line of its own: "New\nLine" is no region "Line".
TEST_F(CatalogCli, regionsEscapeTheirNames)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows's file names hold no control characters";
#endif
    write(QStringLiteral("New\nLine/Audi.csv"), SheetFile::headerLine(kTitles));
    write(QStringLiteral("R/\x1b]0;owned\x07.csv"), SheetFile::headerLine(kTitles));
    const ToolRun plain = runCatalog(withDir({QStringLiteral("regions")}));
    ASSERT_TRUE(plain.finished);
    EXPECT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    EXPECT_EQ(outLines(plain), (QStringList{"New\\nLine", "  Audi", "R", "  \\x1b]0;owned\\x07"}));
    const ToolRun json = runCatalog(withDir({QStringLiteral("regions"), QStringLiteral("--json")}));
    const QJsonArray regions = jsonObject(json).value(QStringLiteral("regions")).toArray();
    ASSERT_EQ(regions.size(), 2);
    EXPECT_EQ(regions[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("New\nLine"));
    EXPECT_EQ(regions[1].toObject().value(QStringLiteral("makers")).toArray().at(0).toString(),
              QStringLiteral("\x1b]0;owned\x07"));
}

// --- names in the Windows code page ----------------------------------------------------

// File names as bytes are POSIX's: Windows keeps every name as UTF-16 text, so a
// name there always reads. The kernel files, the FIFOs and the terminal below
// are POSIX's too.
#ifdef Q_OS_UNIX

// A catalogue as an archive made on Windows unpacks it: the region 中国 and its
// sheet 比亚迪 named by their GBK bytes, beside a folder and a sheet whose
// names GBK cannot read either.
class CatalogCliCodePageNames : public CatalogCli
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        write(QStringLiteral("Carvio.ini"), kSettings);
        writeSheet(QStringLiteral("Europe/Audi.csv"), kTitles, {{"A4", "2016"}});
        const QByteArray root = QFile::encodeName(folder()) + '/';
        ASSERT_EQ(::mkdir(QByteArray(root + kChina).constData(), 0700), 0);
        ASSERT_EQ(::mkdir(QByteArray(root + "Bad\xFF").constData(), 0700), 0);
        QByteArray sheet = SheetFile::headerLine(kTitles) + SheetFile::dataLine({"唐", "2019-2022 433MHz"});
        rawFile(root + kChina + '/' + kByd, sheet);
        rawFile(root + kChina + "/\xFF\xFE.csv", sheet);
        rawFile(root + kChina + "/\xFF\xFE.txt", sheet);
    }

    // QTemporaryDir cannot remove what Qt cannot name.
    void TearDown() override { TestSupport::removeTree(folder()); }

    static void rawFile(const QByteArray &path, const QByteArray &bytes)
    {
        std::FILE *f = std::fopen(path.constData(), "wb");
        ASSERT_TRUE(f) << path.toStdString();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }

    static const QString kPassedOver;
    inline static const QByteArray kChina{"\xD6\xD0\xB9\xFA"};           // 中国
    inline static const QByteArray kByd{"\xB1\xC8\xD1\xC7\xB5\xCF.csv"}; // 比亚迪.csv
};

// Said once each, with the bytes that are no text written \xNN.
const QString CatalogCliCodePageNames::kPassedOver = QStringLiteral(
    "tpms-catalog: passed over 'Bad\\xff': its name reads neither as UTF-8 nor in code page GBK\n"
    "tpms-catalog: passed over '\\xd6\\xd0\\xb9\\xfa/\\xff\\xfe.csv': its name reads neither as UTF-8 nor in "
    "code page GBK\n");

TEST_F(CatalogCliCodePageNames, regionsShowThemAndNameTheUnreadable)
{
    const ToolRun plain = runCatalog(withDir({QStringLiteral("regions")}));
    ASSERT_TRUE(plain.finished);
    EXPECT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    EXPECT_EQ(outLines(plain), (QStringList{"Europe", "  Audi", "中国", "  比亚迪"}));
    EXPECT_EQ(plain.err, kPassedOver);
}

TEST_F(CatalogCliCodePageNames, sheetOpensByRegionAndMaker)
{
    const ToolRun run = runCatalog(withDir({QStringLiteral("sheet"), QStringLiteral("中国/比亚迪")}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(outLines(run).value(1), QStringLiteral("1\t唐\t2019-2022 433MHz\t\t\t\t"));
}

// The build stores them under the names the navigator shows; the search finds them.
TEST_F(CatalogCliCodePageNames, buildStoresThemAsTheyRead)
{
    const ToolRun built = runCatalog(withDir({QStringLiteral("build")}));
    ASSERT_TRUE(built.finished);
    EXPECT_EQ(built.exitCode, 0) << describe(built).toStdString();
    EXPECT_EQ(built.out, QStringLiteral("2 rows\n"));
    EXPECT_EQ(built.err, kPassedOver);
    const ToolRun found =
        runCatalog(withDir({QStringLiteral("search"), QStringLiteral("--json"), QString()}));
    ASSERT_EQ(found.exitCode, 0) << describe(found).toStdString();
    const QJsonArray rows = jsonObject(found).value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toArray().at(1).toString(), QStringLiteral("中国"));
    EXPECT_EQ(rows[1].toArray().at(2).toString(), QStringLiteral("比亚迪"));
    EXPECT_EQ(rows[1].toArray().at(4).toString(), QStringLiteral("唐"));
}

// --- kernel files and FIFOs among the sheets -------------------------------------------

// A catalogue whose first sheets are links to a kernel file that never ends
// and to a FIFO nobody writes, then enough sheets that the build's progress
// fills a terminal that is not read.
class CatalogCliHostileSheets : public CatalogCli
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        write(QStringLiteral("Carvio.ini"), kSettings);
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("A"))));
        ASSERT_TRUE(TestSupport::makeSymlink(path(QStringLiteral("A/0Kernel.csv")),
                                             TestSupport::endlessKernelFile()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("A/Pipe"))).constData(), 0600), 0);
        ASSERT_TRUE(
            TestSupport::makeSymlink(path(QStringLiteral("A/1Pipe.csv")), path(QStringLiteral("A/Pipe"))));
        ASSERT_TRUE(TestSupport::makeSymlink(path(QStringLiteral("A/2Pagemap.csv")),
                                             QStringLiteral("/proc/self/pagemap")));
        QList<QStringList> rows;
        for (int r = 0; r < kRowsPerSheet; ++r)
            rows << QStringList{QStringLiteral("Model %1").arg(r), QStringLiteral("2020")};
        for (int n = 0; n < kSheets; ++n)
            writeSheet(QStringLiteral("B/Sheet%1.csv").arg(n, 2, 10, QLatin1Char('0')), kTitles, rows);
    }

    static constexpr int kSheets = 60;
    static constexpr int kRowsPerSheet = 150;
};

// The links are passed over: the build ends on its own with the other rows.
TEST_F(CatalogCliHostileSheets, buildEndsOnItsOwn)
{
    const ToolRun run = runCatalog(withDir({QStringLiteral("build")}));
    ASSERT_TRUE(run.finished) << "a sheet it cannot read held the build up";
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(run.out, QStringLiteral("%1 rows\n").arg(kSheets * kRowsPerSheet));
    const ToolRun regions = runCatalog(withDir({QStringLiteral("regions")}));
    ASSERT_TRUE(regions.finished);
    EXPECT_EQ(outLines(regions).mid(0, 2), (QStringList{"A", "B"}));
}

// Everything a terminal shows until it has shown `wanted`, or until the tool
// lets go of it (the read then fails); empty when the guard ran out first.
QByteArray readTerminal(int master, const QByteArray &wanted, const QDeadlineTimer &guard)
{
    QByteArray shown;
    char buffer[4096];
    while (wanted.isEmpty() || !shown.contains(wanted)) {
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMax<qint64>(guard.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, n);
    }
    return shown;
}

// A terminate signal in the middle of the build ends it after the row being
// stored: the links at its start hold nothing up, and the signal is not lost
// while the tool waits to write its progress on a terminal nobody reads.
TEST_F(CatalogCliHostileSheets, buildEndsOnTerminate)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([slave] { ::dup2(slave, 2); });
    process.start(QStringLiteral(TPMS_CATALOG_PATH), withDir({QStringLiteral("build")}));
    ASSERT_TRUE(process.waitForStarted(kGuardMs));
    process.closeWriteChannel();
    ::close(slave);

    const QDeadlineTimer guard(kGuardMs);
    // The first sheet is being opened: the build is under way. Its progress
    // (some 250 KB) cannot all fit in the terminal while nobody reads it, so
    // the build cannot end before the signal.
    const QByteArray started = readTerminal(master, "%", guard);
    ASSERT_FALSE(started.isEmpty()) << "the build showed no progress";
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    const QByteArray rest = readTerminal(master, {}, guard);
    ::close(master);
    const bool ended = process.waitForFinished(int(qMax<qint64>(guard.remainingTime(), 1)));
    if (!ended) {
        process.kill();
        process.waitForFinished(kGuardMs);
    }
    ASSERT_TRUE(ended) << "the terminate signal did not end the build";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString shown = QString::fromUtf8(started + rest);
    // A first build that is stopped leaves no catalogue, and says so.
    EXPECT_TRUE(shown.contains(QStringLiteral("数据整理已中断。"))) << shown.right(400).toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

#endif // Q_OS_UNIX

} // namespace
