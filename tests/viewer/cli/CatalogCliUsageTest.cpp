// tpms-catalog's command line: help, version and usage errors.

#include "CatalogCliRun.h"

#include "tests/support/ToolUsage.h"
#include "viewer/core/CarvioVersion.h"

namespace {

using namespace CatalogCliTest;

// Runs the catalogue tool as a process and checks the three things it answers without touching a
// catalogue: help, version and a mistake on the command line. Help and usage mistakes are tables
// of cases, each row an argument list and the text expected back, and one parameterized body per
// table runs the tool once for a row. Help and version must exit 0 and leave standard error empty,
// while a mistake goes through the shared usage check. A new command or option needs its text in
// the help lists and its mistakes in the last table.
struct HelpCase
{
    // Becomes the end of the test's name, so it must be unique within the table and hold only
    // ASCII letters, digits and underscores, as GoogleTest demands.
    const char *name;
    QStringList args;
    QStringList contains; // texts the help must hold
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const HelpCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has no folder of its own: the cases pass no --dir, so help has to work without any settings
// prepared for it.
class CatalogCliHelp : public ::testing::TestWithParam<HelpCase>
{
};

TEST_P(CatalogCliHelp, printsHelpOnStandardOutput)
{
    const HelpCase &c = GetParam();
    const ToolRun run = runCatalog(c.args);
    // Ends the test here, since the exit code and output of a run that did not finish mean
    // nothing.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The case's own texts plus four that all help shares, so "regionsHelp" looks for 2 + 4 = 6
    // texts. Matching is by exact substring: a line break put inside one of these phrases in the
    // help fails the test.
    for (const QString &text :
         c.contains + QStringList{"Exit status: 0 ", "2 usage error", "--dir D", "-h, --help"})
        EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " missing from\n"
                                            << run.out.toStdString();
}

// Used for both "--help" and "help", which holds the two spellings to the same text.
const QStringList kToolHelp{
    "usage: tpms-catalog COMMAND", "regions", "sheet", "build", "search", "--version"};
const QStringList kSheetHelp{"usage: tpms-catalog sheet [--dir D] [--json] FILE", "REGION/MAKER", "--json"};
const QStringList kBuildHelp{"usage: tpms-catalog build [--dir D] [--json]", "DbPassword", "CreatDBTxt",
                             "{\"rows\": N}"};
const QStringList kSearchHelp{"usage: tpms-catalog search [--dir D] [--columns LIST] [--json] KEYWORD",
                              "--columns LIST",
                              "Sel0",
                              "the ticks the search window stored",
                              "\"double quotes\"",
                              "2015-2020, 2015~2020, 2015- or -2016",
                              "TitleHint",
                              "LIKE",
                              "OE_Part_Number",
                              "\"firmware\": [[true, false], ...]",
                              "FirmwarePath of Burnix.ini"};

INSTANTIATE_TEST_SUITE_P(
    Texts, CatalogCliHelp,
    ::testing::Values(HelpCase{"longOption", {"--help"}, kToolHelp},
                      HelpCase{"helpCommand", {"help"}, kToolHelp},
                      HelpCase{"helpSheet", {"help", "sheet"}, kSheetHelp},
                      // Asking for help wins over a mistake on the same line.
                      HelpCase{"sheetHelpAfterAMistake", {"sheet", "--bogus", "-h"}, kSheetHelp},
                      HelpCase{
                          "regionsHelp", {"regions", "--help"}, {"usage: tpms-catalog regions", "--json"}},
                      HelpCase{"helpBuild", {"help", "build"}, kBuildHelp},
                      HelpCase{"searchHelp", {"search", "--help"}, kSearchHelp}),
    [](const ::testing::TestParamInfo<HelpCase> &info) { return std::string(info.param.name); });

TEST(CatalogCliVersion, printsCarviosVersion)
{
    const ToolRun run = runCatalog({QStringLiteral("--version")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Compares the whole output, so an extra line fails too; the number comes from the constant
    // and follows a version change.
    EXPECT_EQ(run.out, QStringLiteral("tpms-catalog %1\n").arg(QLatin1String(Carvio::kProductVersion)));
    EXPECT_TRUE(run.err.isEmpty());
}

using TestSupport::UsageCase;

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one of CatalogCli.
class CatalogCliUsage : public CatalogCli, public ::testing::WithParamInterface<UsageCase>
{
};

// Exit 2 with the reason first and the usage after it, and nothing printed.
TEST_P(CatalogCliUsage, namesTheMistake)
{
    const UsageCase &c = GetParam();
    // Gives "dirThatIsAFile" a real file to name as its folder.
    write(QStringLiteral("Carvio.ini"), "[System]\r\n");
    // The folder is known only once the test runs, so the table writes %D for it.
    const ToolRun run = runCatalog(TestSupport::expanded(c.args, folder()));
    TestSupport::expectUsageError(run, "tpms-catalog", c.reason);
}

// Column entries run from 0 to 7 in plain digits: "2,8" is refused naming the 8 alone, and "04" is
// refused although it would read as 4. An empty entry quotes the whole list instead, as there is
// nothing else to show. "-1" after --columns is taken as its value, not as an option. A missing
// --dir value and an empty one have separate messages.
INSTANTIATE_TEST_SUITE_P(
    Lines, CatalogCliUsage,
    ::testing::Values(
        UsageCase{"noCommand", {}, "a command is needed"},
        // The tool's own to read: the toolkit takes no option from its command line.
        UsageCase{
            "toolkitOption", {"regions", "-qmljsdebugger=port:5555"}, "unknown option '-qmljsdebugger'"},
        UsageCase{"unknownCommand", {"makers"}, "unknown command 'makers'"},
        UsageCase{
            "optionBeforeTheCommand", {"--json", "regions"}, "the command comes first, before '--json'"},
        UsageCase{"helpForAnUnknownCommand", {"help", "makers"}, "unknown command 'makers'"},
        UsageCase{"versionWithMore", {"--version", "regions"}, "--version takes nothing after it"},
        UsageCase{"unknownOption", {"regions", "--all"}, "unknown option '--all'"},
        UsageCase{"jsonTwice", {"regions", "--json", "--json"}, "--json given twice"},
        UsageCase{"missingDirValue", {"regions", "--dir"}, "missing value after '--dir'"},
        UsageCase{"regionsWithAnArgument", {"regions", "Europe"}, "unexpected argument 'Europe'"},
        UsageCase{"sheetWithoutFile", {"sheet", "--json"}, "sheet needs a sheet file or REGION/MAKER"},
        UsageCase{"sheetWithAnEmptyFile", {"sheet", ""}, "not an empty name"},
        UsageCase{"sheetWithTwoFiles", {"sheet", "a.csv", "b.csv"}, "unexpected argument 'b.csv'"},
        UsageCase{"dirThatDoesNotExist", {"regions", "--dir", "%D/missing"}, "does not exist"},
        UsageCase{"dirThatIsAFile", {"sheet", "--dir", "%D/Carvio.ini", "R/M"}, "is not a folder"},
        UsageCase{"emptyDir", {"regions", "--dir", ""}, "--dir needs a folder"},
        UsageCase{"buildWithAnArgument", {"build", "Europe"}, "unexpected argument 'Europe'"},
        UsageCase{"searchWithoutKeyword", {"search", "--json"}, "search needs a KEYWORD"},
        UsageCase{"searchWithTwoKeywords", {"search", "TPS", "433"}, "unexpected argument '433'"},
        UsageCase{"columnsWithoutValue", {"search", "A4", "--columns"}, "missing value after '--columns'"},
        UsageCase{
            "columnsTwice", {"search", "--columns", "1", "--columns", "2", "A4"}, "--columns given twice"},
        UsageCase{"columnsOnBuild", {"build", "--columns", "1"}, "--columns is not an option of build"},
        UsageCase{"columnBeyondSeven", {"search", "--columns", "2,8", "A4"}, "not '8'"},
        UsageCase{"columnNine", {"search", "--columns", "9", "A4"}, "not '9'"},
        UsageCase{"negativeColumn", {"search", "--columns", "-1", "A4"}, "not '-1'"},
        UsageCase{"columnNotANumber", {"search", "--columns", "x", "A4"}, "not 'x'"},
        UsageCase{"columnWithLeadingZero", {"search", "--columns", "04", "A4"}, "not '04'"},
        UsageCase{"columnByName", {"search", "--columns", "CarModel", "A4"}, "not 'CarModel'"},
        UsageCase{"emptyColumnEntry", {"search", "--columns", "1,,2", "A4"}, "'1,,2' has an empty entry"},
        UsageCase{"trailingComma", {"search", "--columns", "4,", "A4"}, "'4,' has an empty entry"}),
    [](const ::testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.name); });

} // namespace
