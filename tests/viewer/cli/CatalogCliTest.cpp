// tpms-catalog's commands on catalogue folders written by the tests: the
// navigator's regions and makers, a sheet by path and by REGION/MAKER as its
// window shows it, the language and code page of Carvio's folder, and the sheets
// it cannot show.

#include "CatalogCliRun.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using namespace CatalogCliTest;

QJsonObject jsonObject(const ToolRun &run)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_TRUE(doc.isObject()) << run.out.toStdString();
    return doc.object();
}

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray()) {
        EXPECT_TRUE(v.isString());
        list << v.toString();
    }
    return list;
}

// --- regions -------------------------------------------------------------------------

struct RegionsCase
{
    const char *name;
    QStringList entries; // files, or folders when ending in "/"
    QString iniName;     // empty: no settings file
    QByteArray iniText;
    QStringList expected; // the plain output: a region, then its makers indented
};

void PrintTo(const RegionsCase &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogCliRegions : public CatalogCli, public ::testing::WithParamInterface<RegionsCase>
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        const RegionsCase &c = GetParam();
        // Folders whose names differ in letter case alone are one folder there.
        if (!TestSupport::kCaseSensitiveNames) {
            QStringList folders;
            for (const QString &entry : c.entries)
                folders << entry.section(u'/', 0, 0);
            folders.removeDuplicates();
            for (const QString &folder : folders) {
                if (folders
                        .filter(QRegularExpression(u'^' + QRegularExpression::escape(folder) + u'$',
                                                   QRegularExpression::CaseInsensitiveOption))
                        .size() > 1)
                    GTEST_SKIP() << TestSupport::kCaseInsensitiveNames;
            }
        }
        for (const QString &entry : c.entries) {
            if (entry.endsWith(u'/'))
                ASSERT_TRUE(QDir().mkpath(path(entry)));
            else
                write(entry, SheetFile::headerLine({QStringLiteral("ID"), QStringLiteral("车型")}));
        }
        if (!c.iniName.isEmpty())
            write(c.iniName, c.iniText);
    }
};

TEST_P(CatalogCliRegions, listsTheNavigatorInOrder)
{
    const RegionsCase &c = GetParam();
    const ToolRun plain = runCatalog(withDir({QStringLiteral("regions")}));
    ASSERT_TRUE(plain.finished);
    EXPECT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    EXPECT_TRUE(plain.err.isEmpty()) << plain.err.toStdString();
    EXPECT_EQ(outLines(plain), c.expected);

    // The same content as one object: {"regions": [{"name": ..., "makers": [...]}, ...]}.
    QJsonArray expected;
    for (const QString &line : c.expected) {
        if (!line.startsWith(QLatin1String("  "))) {
            expected.append(
                QJsonObject{{QStringLiteral("name"), line}, {QStringLiteral("makers"), QJsonArray()}});
            continue;
        }
        QJsonObject region = expected.last().toObject();
        QJsonArray makers = region.value(QStringLiteral("makers")).toArray();
        makers.append(line.mid(2));
        region.insert(QStringLiteral("makers"), makers);
        expected.replace(expected.size() - 1, region);
    }
    const ToolRun json = runCatalog(withDir({QStringLiteral("regions"), QStringLiteral("--json")}));
    ASSERT_TRUE(json.finished);
    EXPECT_EQ(json.exitCode, 0) << describe(json).toStdString();
    EXPECT_EQ(
        QJsonDocument(jsonObject(json)).toJson(QJsonDocument::Compact),
        QJsonDocument(QJsonObject{{QStringLiteral("regions"), expected}}).toJson(QJsonDocument::Compact));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CatalogCliRegions,
    ::testing::Values(RegionsCase{"emptyFolder", {}, {}, {}, {}},
                      // Folders and makers in listing order (upper-cased names); only CSV files
                      // in any case, not temporary ones, not bare extensions; a region without
                      // sheets still shows; files beside the regions are none.
                      RegionsCase{
                          "navigatorOrderAndMakerFiles",
                          {"Zeta/Toyota.csv", "Zeta/Ford.CSV", "Zeta/~Temp.csv", "Zeta/readme.txt",
                           "Zeta/Old.csv.bak", "Zeta/.csv", "alpha/b.csv", "alpha/A.csv", "Empty/",
                           "中国/比亚迪.csv", "loose.csv"},
                          {},
                          {},
                          {"alpha", "  A", "  b", "Empty", "Zeta", "  Ford", "  Toyota", "中国", "  比亚迪"}},
                      // The default exclusions match the folder name exactly, case and all.
                      RegionsCase{"defaultExclusions",
                                  {"image/Logo.csv", "Firmware/TPS.csv", "Image/Audi.csv"},
                                  {},
                                  {},
                                  {"Image", "  Audi"}},
                      // A setting replaces the defaults; a quoted name keeps its blank.
                      RegionsCase{"excludeDirSetting",
                                  {"Zeta/a.csv", "My Region/b.csv", "image/c.csv", "Other/d.csv"},
                                  "Carvio.ini",
                                  "[System]\r\nExcludeDir=Zeta,\"My Region\"\r\n",
                                  {"image", "  c", "Other", "  d"}},
                      RegionsCase{"settingsFileInAnyCase",
                                  {"Zeta/a.csv", "Other/d.csv"},
                                  "carvio.INI",
                                  "[System]\r\nExcludeDir=Zeta\r\n",
                                  {"Other", "  d"}}),
    [](const ::testing::TestParamInfo<RegionsCase> &info) { return std::string(info.param.name); });

// Without --dir the tool reads the folder it is in: the bundle, with the demo catalogue.
TEST(CatalogCliDefaultFolder, isTheToolsOwnFolder)
{
    const QString own = QFileInfo(QStringLiteral(TPMS_CATALOG_PATH)).absolutePath();
    const ToolRun implicit = runCatalog({QStringLiteral("regions")}, QDir::tempPath());
    const ToolRun explicitDir = runCatalog({QStringLiteral("regions"), QStringLiteral("--dir"), own});
    ASSERT_TRUE(implicit.finished && explicitDir.finished);
    EXPECT_EQ(implicit.exitCode, 0) << describe(implicit).toStdString();
    EXPECT_TRUE(implicit.out.contains(QStringLiteral("中国\n"))) << implicit.out.toStdString();
    EXPECT_EQ(implicit.out, explicitDir.out);
}

// --- sheet -----------------------------------------------------------------------------

const QStringList kTitles{"ID", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"};

// Header, a record, a line the reader skips, two records, and an empty last line:
// the skipped lines leave blank rows at the grid's end, which are no records.
class CatalogCliSheet : public CatalogCli
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        write(QStringLiteral("Europe/Audi.csv"),
              SheetFile::headerLine(kTitles) +
                  SheetFile::dataLine(
                      {"A4", "2015-2020 433MHz", "TPS433B2/4F0907275", "S1", "Veltrix", "自学习"}) +
                  ",skipped,line\r\n" +
                  SheetFile::dataLine({"Q5 \\ Sport", "", "TPS315A1", "", "", "OBD"}, "x", '*') +
                  SheetFile::dataLine({"tab\there", "line\nbreak", "cr\rx", "a,b", "华感", "手动"}) + "\r\n");
    }

    static QList<QStringList> expectedGrid()
    {
        return {{"序号", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"},
                {"1", "A4", "2015-2020 433MHz", "TPS433B2/4F0907275", "S1", "Veltrix", "自学习"},
                {"2", "Q5 \\ Sport", "", "TPS315A1", "", "", "OBD"},
                {"3", "tab\there", "line\nbreak", "cr\rx", "a,b", "华感", "手动"}};
    }
};

struct SheetAccess
{
    const char *name;
    QStringList args;    // "%D": the test's folder
    const char *workDir; // relative to the test's folder; nullptr: the test's process folder
};

void PrintTo(const SheetAccess &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogCliSheetAccess : public CatalogCliSheet, public ::testing::WithParamInterface<SheetAccess>
{
protected:
    QStringList args(bool json) const
    {
        QStringList list{QStringLiteral("sheet")};
        if (json)
            list << QStringLiteral("--json");
        for (const QString &a : GetParam().args)
            list << QString(a).replace(QLatin1String("%D"), folder());
        return list;
    }
    QString workDir() const
    {
        return GetParam().workDir ? path(QLatin1String(GetParam().workDir)) : QString();
    }
};

TEST_P(CatalogCliSheetAccess, printsTheGridAsTheWindowShowsIt)
{
    const ToolRun json = runCatalog(args(true), workDir());
    ASSERT_TRUE(json.finished);
    ASSERT_EQ(json.exitCode, 0) << describe(json).toStdString();
    EXPECT_TRUE(json.err.isEmpty()) << json.err.toStdString();
    const QJsonObject sheet = jsonObject(json);
    EXPECT_EQ(sheet.keys(), (QStringList{"header", "rows"}));
    QList<QStringList> grid{texts(sheet.value(QStringLiteral("header")))};
    for (const QJsonValue &row : sheet.value(QStringLiteral("rows")).toArray())
        grid << texts(row);
    EXPECT_EQ(grid, expectedGrid());
}

// Tab-separated; a tab, line end or backslash in a cell is escaped.
TEST_P(CatalogCliSheetAccess, printsTabSeparatedLines)
{
    const ToolRun plain = runCatalog(args(false), workDir());
    ASSERT_TRUE(plain.finished);
    ASSERT_EQ(plain.exitCode, 0) << describe(plain).toStdString();
    EXPECT_EQ(outLines(plain),
              (QStringList{"序号\t车型\t年份频率\t配件号\t印刷号\t原厂\t学习类型",
                           "1\tA4\t2015-2020 433MHz\tTPS433B2/4F0907275\tS1\tVeltrix\t自学习",
                           "2\tQ5 \\\\ Sport\t\tTPS315A1\t\t\tOBD",
                           "3\ttab\\there\tline\\nbreak\tcr\\rx\ta,b\t华感\t手动"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CatalogCliSheetAccess,
    ::testing::Values(SheetAccess{"byAbsolutePath", {"%D/Europe/Audi.csv"}, nullptr},
                      SheetAccess{"byPathFromTheCurrentFolder", {"Audi.csv"}, "Europe"},
                      SheetAccess{"byRegionAndMaker", {"--dir", "%D", "Europe/Audi"}, nullptr},
                      // A path given as such needs no scan and no --dir.
                      SheetAccess{
                          "byPathWithAnotherDir", {"--dir", "%D/Europe", "%D/Europe/Audi.csv"}, nullptr}),
    [](const ::testing::TestParamInfo<SheetAccess> &info) { return std::string(info.param.name); });

// A grid with fewer lines than a header and a record shows a blank header only.
TEST_F(CatalogCli, sheetWithoutRecordsShowsABlankHeader)
{
    for (const QByteArray &bytes : {QByteArray(), SheetFile::headerLine(kTitles)}) {
        write(QStringLiteral("R/M.csv"), bytes);
        const ToolRun run = runCatalog(withDir({QStringLiteral("sheet"), QStringLiteral("--json"), "R/M"}));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
        const QJsonObject sheet = jsonObject(run);
        EXPECT_EQ(texts(sheet.value(QStringLiteral("header"))), QStringList(7, QString())) << bytes.size();
        EXPECT_TRUE(sheet.value(QStringLiteral("rows")).toArray().isEmpty()) << bytes.size();
    }
}

// Seven columns, never more or fewer: a short header leaves blank titles, fields
// past the seventh are not shown.
TEST_F(CatalogCli, sheetShowsSevenColumns)
{
    write(QStringLiteral("R/M.csv"),
          SheetFile::headerLine({"ID", "车型"}) +
              SheetFile::dataLine({"a", "b", "c", "d", "e", "f", "extra", "more"}));
    const ToolRun run = runCatalog(withDir({QStringLiteral("sheet"), "R/M"}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(outLines(run), (QStringList{"序号\t车型\t\t\t\t\t", "1\ta\tb\tc\td\te\tf"}));
}

// The cells are read in the code page that Carvio.ini names.
TEST_F(CatalogCli, sheetIsReadInTheCodePageOfTheSettings)
{
    write(QStringLiteral("Carvio.ini"), "[System]\r\nCodePage=Big5\r\n");
    CodePage::setCurrent("Big5");
    write(QStringLiteral("台灣/裕隆.csv"),
          SheetFile::headerLine({"ID", "車型"}) + SheetFile::dataLine({"納智捷", "2015-2020 315MHz"}));
    const ToolRun run = runCatalog(withDir({QStringLiteral("sheet"), QStringLiteral("台灣/裕隆")}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(outLines(run), (QStringList{"序号\t車型\t\t\t\t\t", "1\t納智捷\t2015-2020 315MHz\t\t\t\t"}));
}

// A code page the system does not know is said once on standard error, and the
// sheets are read in the default one rather than garbled.
TEST_F(CatalogCli, anUnknownCodePageIsSaidAndTheDefaultRead)
{
    write(QStringLiteral("Carvio.ini"), "[System]\r\nCodePage=XYZ\r\n");
    writeSheet(QStringLiteral("中国/比亚迪.csv"), {"ID", "车型"}, {{"唐", "2019"}});
    const ToolRun run = runCatalog(withDir({QStringLiteral("sheet"), QStringLiteral("中国/比亚迪")}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_EQ(outLines(run), (QStringList{"序号\t车型\t\t\t\t\t", "1\t唐\t2019\t\t\t\t"}));
    EXPECT_EQ(run.err, QStringLiteral("设置 CodePage=XYZ 不是可识别的代码页，已改用 %1。\n")
                           .arg(QString::fromLatin1(CodePage::defaultName())));
}

// --- the language of the numbering title ------------------------------------------

struct LanguageCase
{
    const char *name;
    QString setting;        // Language in Carvio.ini
    QStringList files;      // language files in the folder
    QByteArray text;        // each file's text
    QString numberingTitle; // the header's first cell
    QString warning;        // standard error; empty: nothing
};

void PrintTo(const LanguageCase &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogCliLanguage : public CatalogCli, public ::testing::WithParamInterface<LanguageCase>
{
};

const QByteArray kTestLanguage = "[Carvio]\r\nVer=4.0.7\r\nIDTxt=No.\r\nResFileInva=Wrong version\r\n";

TEST_P(CatalogCliLanguage, setsTheNumberingTitle)
{
    const LanguageCase &c = GetParam();
    write(QStringLiteral("Carvio.ini"), "[System]\r\nLanguage=" + c.setting.toUtf8() + "\r\n");
    for (const QString &file : c.files)
        write(file, c.text);
    write(QStringLiteral("R/M.csv"), SheetFile::headerLine(kTitles) + SheetFile::dataLine({"A4"}));
    const ToolRun run = runCatalog(withDir({QStringLiteral("sheet"), "R/M"}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    const QStringList lines = outLines(run);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_EQ(lines[0].section(u'\t', 0, 0), c.numberingTitle);
    EXPECT_EQ(run.err, c.warning.isEmpty() ? QString() : c.warning + u'\n');
}

QStringList manyLanguages()
{
    QStringList files;
    for (int i = 1; i <= 12; ++i)
        files << QStringLiteral("A%1.lng").arg(i, 2, 10, QLatin1Char('0'));
    return files << QStringLiteral("Test.lng");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CatalogCliLanguage,
    ::testing::Values(LanguageCase{"applied", "Test", {"Test.lng"}, kTestLanguage, "No.", {}},
                      LanguageCase{"extensionInAnyCase", "Test", {"Test.LNG"}, kTestLanguage, "No.", {}},
                      LanguageCase{"settingInAnotherCase", "test", {"Test.lng"}, kTestLanguage, "序号", {}},
                      LanguageCase{"noSuchFile", "Other", {"Test.lng"}, kTestLanguage, "序号", {}},
                      LanguageCase{"noSetting", "", {"Test.lng"}, kTestLanguage, "序号", {}},
                      // The menu offers the first twelve files only.
                      LanguageCase{"thirteenthFile", "Test", manyLanguages(), kTestLanguage, "序号", {}},
                      // Another version is said, in the file's words, and the file applied all the same.
                      LanguageCase{"otherVersion",
                                   "Test",
                                   {"Test.lng"},
                                   "[Carvio]\r\nVer=1.0\r\nIDTxt=No.\r\nResFileInva=Wrong version\r\n",
                                   "No.",
                                   "Wrong version"},
                      LanguageCase{"noVersion",
                                   "Test",
                                   {"Test.lng"},
                                   "[Carvio]\r\nIDTxt=#\r\n",
                                   "#",
                                   "资源文件不正确！！或者版本不正确！"},
                      // A file without the key gives the key's default.
                      LanguageCase{
                          "noNumberingTitle", "Test", {"Test.lng"}, "[Carvio]\r\nVer=4.0.7\r\n", "序号", {}}),
    [](const ::testing::TestParamInfo<LanguageCase> &info) { return std::string(info.param.name); });

// --- sheets it cannot show -------------------------------------------------------------

struct MissingCase
{
    const char *name;
    QString target; // "%D": the test's folder
    QString reason;
};

void PrintTo(const MissingCase &c, std::ostream *os)
{
    *os << c.name;
}

class CatalogCliMissing : public CatalogCliSheet, public ::testing::WithParamInterface<MissingCase>
{
};

// Exit 1 with one line that says why, and nothing on standard output.
TEST_P(CatalogCliMissing, failsWithTheReason)
{
    const MissingCase &c = GetParam();
    write(QStringLiteral("image/Logo.csv"), SheetFile::headerLine(kTitles));
#ifdef Q_OS_LINUX
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("Europe/Pipe.csv"))).constData(), 0600), 0);
    // Links that a hostile archive or a careless hand leave in a region.
    ASSERT_TRUE(TestSupport::makeSymlink(path(QStringLiteral("Europe/PipeLink.csv")),
                                         path(QStringLiteral("Europe/Pipe.csv"))));
    ASSERT_TRUE(TestSupport::makeSymlink(path(QStringLiteral("Europe/Kernel.csv")),
                                         TestSupport::endlessKernelFile()));
    ASSERT_TRUE(TestSupport::makeSymlink(path(QStringLiteral("Europe/Pagemap.csv")),
                                         QStringLiteral("/proc/self/pagemap")));
#endif
    const ToolRun run = runCatalog(
        withDir({QStringLiteral("sheet"), QString(c.target).replace(QLatin1String("%D"), folder())}));
    ASSERT_TRUE(run.finished) << "a sheet it cannot read held it up";
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1) << describe(run).toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith(QLatin1String("tpms-catalog: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString(c.reason).replace(QLatin1String("%D"), folder())))
        << run.err.toStdString();
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CatalogCliMissing,
    ::testing::Values(MissingCase{"missingPath", "%D/Europe/BMW.csv",
                                  "no sheet '%D/Europe/BMW.csv': no such file"},
                      MissingCase{"unknownMaker", "Europe/BMW", "region 'Europe' has no maker 'BMW'"},
                      // Maker names match in their own case, as the navigator shows them.
                      MissingCase{"makerInAnotherCase", "Europe/audi", "region 'Europe' has no maker 'audi'"},
                      MissingCase{"unknownRegion", "Asia/Audi", "has no region 'Asia'"},
                      MissingCase{"excludedRegion", "image/Logo", "has no region 'image'"},
                      MissingCase{"notANavigatorName", "Europe/Audi/x", "no such file"},
                      MissingCase{"folder", "%D/Europe", "is a folder, not a sheet file"},
                      // The argument is echoed as a cell is printed: never a raw control.
                      MissingCase{"controlsInTheArgument", "Z/\x1b[2J.csv",
                                  "no sheet 'Z/\\x1b[2J.csv': no such file, and the catalogue in"}),
    [](const ::testing::TestParamInfo<MissingCase> &info) { return std::string(info.param.name); });

// FIFOs and links to the kernel's files, which Linux has.
#ifdef Q_OS_LINUX
INSTANTIATE_TEST_SUITE_P(
    SpecialFiles, CatalogCliMissing,
    ::testing::Values(
        MissingCase{"fifo", "%D/Europe/Pipe.csv", "is not a regular file"},
        MissingCase{"linkToAFifo", "%D/Europe/PipeLink.csv", "is not a regular file"},
        // A link to a kernel file is refused before anything is read:
        // /proc/kmsg would wait for the next kernel message for good,
        // /proc/self/pagemap run through the whole address space.
        MissingCase{"linkToAKernelFile", "%D/Europe/Kernel.csv",
                    "cannot read '%D/Europe/Kernel.csv': is a file of proc"},
        MissingCase{"linkToThePageMap", "%D/Europe/Pagemap.csv",
                    "cannot read '%D/Europe/Pagemap.csv': is a file of proc"},
        // Nor is such a link a maker of the navigator.
        MissingCase{"kernelFileAsMaker", "Europe/Kernel", "region 'Europe' has no maker 'Kernel'"},
        MissingCase{"fifoLinkAsMaker", "Europe/PipeLink", "region 'Europe' has no maker 'PipeLink'"}),
    [](const ::testing::TestParamInfo<MissingCase> &info) { return std::string(info.param.name); });
#endif

} // namespace
