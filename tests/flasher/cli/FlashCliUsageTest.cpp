// tpms-flash's command line: help, version, usage errors and the values it
// refuses before it touches a firmware file or a port.

#include "FlashCliRun.h"

#include "tests/support/ToolUsage.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "tests/support/flasher/StandIn.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

using namespace FlashCliTest;
using TestSupport::StandIn;
using TestSupport::writeFile;

// "%D" in an argument stands for the test's Burnix folder.
// --- help and version -------------------------------------------------------------

struct HelpCase
{
    // Used as the test name's suffix as well, so it must be unique and made of letters and digits.
    const char *name;
    QStringList args;
    // Looked up one by one anywhere in the output, so their order and the text between them are
    // free to change.
    QStringList contains; // texts the help must hold
};

void PrintTo(const HelpCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliHelp : public FlashCli, public ::testing::WithParamInterface<HelpCase>
{
};

// Help that was asked for is a success: exit status 0, the text on standard output and nothing on
// standard error. No folder is passed, so the help must work without one.
TEST_P(FlashCliHelp, printsHelpOnStandardOutput)
{
    const HelpCase &c = GetParam();
    const ToolRun run = runFlash(c.args);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // Added to the texts of each case, so the tool's help and each command's help must both
    // explain the exit status.
    const QStringList exitStatus{QStringLiteral("Exit status: 0 "), QStringLiteral("2 usage error")};
    for (const QString &text : c.contains + exitStatus)
        EXPECT_TRUE(run.out.contains(text)) << text.toStdString() << " missing from\n"
                                            << run.out.toStdString();
}

// Shared by the three ways of asking for the general help, which must therefore all list the same
// commands and options.
const QStringList kToolHelp{"usage: tpms-flash COMMAND",
                            "inspect",
                            "ports",
                            "connect",
                            "flash",
                            "journal",
                            "--version",
                            "--dir D",
                            "-h, --help"};
// The last entry is the form of the summary line that ends a flash run, so a change to that line's
// wording needs the help changed as well.
const QStringList kFlashHelp{"usage: tpms-flash flash",
                             "--firmware NAME-OR-PATH",
                             "--port P",
                             "--id ID",
                             "--decimal",
                             "--count N",
                             "(default: 1)",
                             "--journal FILE",
                             "--vehicle TEXT",
                             "--position W",
                             "--dir D",
                             "-h, --help",
                             "sensors programmed: N of M"};

INSTANTIATE_TEST_SUITE_P(
    Texts, FlashCliHelp,
    ::testing::Values(
        HelpCase{"longOption", {"--help"}, kToolHelp}, HelpCase{"shortOption", {"-h"}, kToolHelp},
        HelpCase{"helpCommand", {"help"}, kToolHelp}, HelpCase{"helpFlash", {"help", "flash"}, kFlashHelp},
        HelpCase{"flashHelp", {"flash", "--help"}, kFlashHelp},
        // Asking for help wins over a mistake on the same line.
        HelpCase{"flashHelpAfterAMistake", {"flash", "--count", "x", "-h"}, kFlashHelp},
        HelpCase{"inspectHelp", {"inspect", "--help"}, {"usage: tpms-flash inspect", "--json"}},
        HelpCase{"portsHelp", {"help", "ports"}, {"usage: tpms-flash ports", "--dir D"}},
        HelpCase{"connectHelp", {"connect", "-h"}, {"usage: tpms-flash connect", "--port P"}},
        HelpCase{"journalHelp",
                 {"journal", "--help"},
                 {"usage: tpms-flash journal", "--since DATE", "YYYY-MM-DD", "--json", "--journal FILE"}}),
    [](const ::testing::TestParamInfo<HelpCase> &info) { return std::string(info.param.name); });

// Compares the two texts with each other instead of with a fixed one, so that neither way of
// asking can drift from the other. A plain TEST is enough, as no folder or device is used.
TEST(FlashCliHelpText, isTheSameAskedEitherWay)
{
    for (const char *command : {"inspect", "ports", "connect", "flash", "journal"}) {
        const ToolRun viaHelp = runFlash({QStringLiteral("help"), QLatin1String(command)});
        const ToolRun viaOption = runFlash({QLatin1String(command), QStringLiteral("--help")});
        // Without this check, two runs that both printed nothing would count as equal.
        EXPECT_FALSE(viaHelp.out.isEmpty()) << command;
        EXPECT_EQ(viaHelp.out, viaOption.out) << command;
    }
}

TEST(FlashCliVersion, printsTheProjectVersion)
{
    const ToolRun run = runFlash({QStringLiteral("--version")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // TPMS_VERSION is joined to the texts on both sides by the preprocessor's literal
    // concatenation, so it has to be defined as a quoted string. The comparison is exact, down to
    // the single line feed.
    EXPECT_EQ(run.out, QStringLiteral("tpms-flash " TPMS_VERSION "\n"));
    EXPECT_TRUE(run.err.isEmpty());
}

// --- usage errors -----------------------------------------------------------------

using TestSupport::UsageCase;

// Takes its parameter type from the shared test support, so no PrintTo is defined for it here.
class FlashCliUsage : public FlashCli, public ::testing::WithParamInterface<UsageCase>
{
};

// Exit 2 with the reason first and the usage after it, and nothing done.
TEST_P(FlashCliUsage, namesTheMistake)
{
    const UsageCase &c = GetParam();
    // Only "%D" is replaced and no --dir is added, unlike the tests that use withDir. The line
    // must stay as the case wrote it, since several cases are about --dir itself or about having
    // no command.
    const ToolRun run = runFlash(TestSupport::expanded(c.args, m_dir.path()));
    TestSupport::expectUsageError(run, "tpms-flash", c.reason);
}

// An option given twice is refused even when the two forms differ, as with --firmware=a and
// --firmware b. "-1" after --count is taken as its value, so the complaint is about the number and
// not about an unknown option. 99999999999 is made of digits only but does not fit 32 bits, so it
// gets a reason of its own. dirThatIsAFile needs Burnix.ini to be in the test's folder before the
// tool starts.
INSTANTIATE_TEST_SUITE_P(
    Lines, FlashCliUsage,
    ::testing::Values(
        UsageCase{"noCommand", {}, "a command is needed"},
        // The tool's own to read: the toolkit takes no option from its command line.
        UsageCase{"toolkitOption",
                  {"inspect", "-qmljsdebugger=port:5555", "fw"},
                  "unknown option '-qmljsdebugger'"},
        UsageCase{"unknownCommand", {"erase"}, "unknown command 'erase'"},
        UsageCase{
            "optionBeforeTheCommand", {"--dir", "%D", "ports"}, "the command comes first, before '--dir'"},
        UsageCase{"helpForAnUnknownCommand", {"help", "erase"}, "unknown command 'erase'"},
        UsageCase{"versionWithMore", {"--version", "flash"}, "--version takes nothing after it"},
        UsageCase{"unknownOption", {"connect", "--speed", "9600"}, "unknown option '--speed'"},
        UsageCase{"unknownShortOption", {"ports", "-x"}, "unknown option '-x'"},
        UsageCase{
            "optionOfAnotherCommand", {"inspect", "--port", "P", "fw"}, "--port is not an option of inspect"},
        UsageCase{"missingValue", {"flash", "--firmware", "fw", "--count"}, "missing value after '--count'"},
        UsageCase{"valueForASwitch", {"inspect", "--json=yes", "fw"}, "unexpected value after '--json'"},
        UsageCase{"countTwice",
                  {"flash", "--firmware", "fw", "--count", "1", "--count", "2"},
                  "--count given twice"},
        UsageCase{"firmwareTwiceInEitherForm",
                  {"flash", "--firmware=a", "--firmware", "b"},
                  "--firmware given twice"},
        UsageCase{"idTwice", {"flash", "--firmware", "fw", "--id", "1", "--id", "2"}, "--id given twice"},
        UsageCase{
            "switchTwice", {"flash", "--firmware", "fw", "--decimal", "--decimal"}, "--decimal given twice"},
        UsageCase{"journalTwice",
                  {"flash", "--firmware", "fw", "--journal", "a", "--journal", "b"},
                  "--journal given twice"},
        UsageCase{"dirTwice", {"ports", "--dir", "%D", "--dir", "%D"}, "--dir given twice"},
        UsageCase{"jsonTwice", {"inspect", "--json", "--json", "fw"}, "--json given twice"},
        UsageCase{"negativeCount", {"flash", "--firmware", "fw", "--count", "-1"}, "--count needs a number"},
        UsageCase{"zeroCount", {"flash", "--firmware", "fw", "--count", "0"}, "--count needs a number"},
        UsageCase{"hugeCount", {"flash", "--firmware", "fw", "--count", "99999999999"}, "too large"},
        UsageCase{"garbageCount", {"flash", "--firmware", "fw", "--count", "2x"}, "--count needs a number"},
        UsageCase{"emptyCount", {"flash", "--firmware", "fw", "--count", ""}, "--count needs a number"},
        UsageCase{"signedCount", {"flash", "--firmware", "fw", "--count", "+2"}, "--count needs a number"},
        UsageCase{"flashWithoutFirmware", {"flash", "--count", "2"}, "flash needs --firmware"},
        UsageCase{"inspectWithoutFile", {"inspect", "--json"}, "inspect needs a firmware file or name"},
        UsageCase{"inspectTwoFiles", {"inspect", "a", "b"}, "unexpected argument 'b'"},
        UsageCase{"portsWithAnArgument", {"ports", "x"}, "unexpected argument 'x'"},
        UsageCase{"journalWithAnArgument", {"journal", "journal.csv"}, "unexpected argument 'journal.csv'"},
        UsageCase{"sinceTwice",
                  {"journal", "--since", "2026-12-15", "--since", "2026-12-16"},
                  "--since given twice"},
        UsageCase{"sinceWithoutADate", {"journal", "--since"}, "missing value after '--since'"},
        UsageCase{"vehicleTwice",
                  {"flash", "--firmware", "fw", "--vehicle", "a", "--vehicle", "b"},
                  "--vehicle given twice"},
        UsageCase{"cardWithoutAFile", {"card", "--vehicle", "Europe / Audi / Q5"}, "card needs --pdf"},
        UsageCase{"cardWithoutAVehicle", {"card", "--pdf", "x.pdf"}, "card needs --vehicle"},
        UsageCase{"positionOfNoWheel",
                  {"flash", "--firmware", "fw", "--position", "front"},
                  "--position needs FL, FR, RR, RL or SP, not 'front'"},
        UsageCase{"vehicleOfAnotherCommand",
                  {"journal", "--vehicle", "a"},
                  "--vehicle is not an option of journal"},
        UsageCase{"emptyPort", {"connect", "--port", ""}, "--port needs a port name"},
        UsageCase{"dirThatDoesNotExist", {"ports", "--dir", "%D/missing"}, "does not exist"},
        UsageCase{"dirThatIsAFile", {"connect", "--dir", "%D/Burnix.ini"}, "is not a folder"},
        UsageCase{"emptyDir", {"inspect", "--dir", "", "fw"}, "--dir needs a folder"}),
    [](const ::testing::TestParamInfo<UsageCase> &info) { return std::string(info.param.name); });

// --port is the one option that repeats: the ports are tried in the order given.
TEST_F(FlashCli, triesRepeatedPortsInOrder)
{
    StandIn device;
    ASSERT_FALSE(device.port().isEmpty());
    // Put first on the command line, so the tool has to get past a port that fails before it
    // reaches the working one.
    const QString missing = path(QStringLiteral("no-such-port"));
    const ToolRun run = runFlash(withDir({QStringLiteral("connect"), QStringLiteral("--port"), missing,
                                          QStringLiteral("--port"), device.port()}));
    ASSERT_TRUE(run.finished);
    // One port that answers is enough: the failure of the earlier one is reported on standard
    // error but does not change the exit status.
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    // The report must begin with the missing port, which shows that it was tried before anything
    // else was complained about.
    EXPECT_TRUE(run.err.startsWith(missing + QStringLiteral(": "))) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(device.port() + QStringLiteral("连接到TPMS刷机设备 ") + kDeviceHex))
        << run.out.toStdString();
}

// --- identifiers refused before anything is done ----------------------------------

struct IdCase
{
    const char *name;
    QString id;
    // Adds --decimal to the command line; without it the identifier is read as hex.
    bool decimal;
    // Looked for anywhere in the message, after the fixed opening that quotes the identifier.
    QString reason;
};

void PrintTo(const IdCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliRefusedId : public FlashCli, public ::testing::WithParamInterface<IdCase>
{
};

// Gives the tool a good firmware file and a device that answers, so the identifier is the only
// thing that can make the run fail. The checks at the end then show that it was refused before
// either was used.
TEST_P(FlashCliRefusedId, failsBeforeTheFirmwareOrAPort)
{
    const IdCase &c = GetParam();
    const QString firmware = writeGoodFirmware();
    ASSERT_FALSE(firmware.isEmpty());
    StandIn device(path(QStringLiteral("device.log")));
    ASSERT_FALSE(device.port().isEmpty());
    QStringList args{
        QStringLiteral("flash"), QStringLiteral("--firmware"), firmware, QStringLiteral("--port"),
        device.port(),           QStringLiteral("--id"),       c.id};
    if (c.decimal)
        args << QStringLiteral("--decimal");

    const ToolRun run = runFlash(withDir(args));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    // A value that cannot be sent ends with 1, not with the 2 of a usage error: the command line
    // itself was well formed.
    EXPECT_EQ(run.exitCode, 1) << describe(run).toStdString();
    // The identifier is quoted just as it was typed, so an empty one shows as two quotes with
    // nothing between them.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("tpms-flash: identifier '%1' cannot be sent: ").arg(c.id)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
    // Not even the firmware's opening message, and the device heard nothing.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Stronger than looking for program commands: even the connect command, which comes first in a
    // normal run, must not have been sent.
    EXPECT_TRUE(device.commands().isEmpty());
}

// Eight hex digits fill the four identifier bytes, so nine are too many. Decimal values are signed
// 32-bit: 2147483648 is one more than the largest, 2147483647, and is refused. A minus sign is
// allowed only with --decimal, so "-1" fails here as hex.
INSTANTIATE_TEST_SUITE_P(
    Ids, FlashCliRefusedId,
    ::testing::Values(IdCase{"notHex", "XYZ", false, "Illegal character in hex string"},
                      IdCase{"signInHex", "-1", false, "Illegal character in hex string"},
                      IdCase{"nineHexDigits", "123456789", false, "more than 8 hex digits"},
                      IdCase{"emptyHex", "", false, "empty"}, IdCase{"emptyDecimal", "", true, "empty"},
                      IdCase{"decimalPastInt32", "2147483648", true, "not a valid integer value"},
                      IdCase{"decimalFraction", "1.5", true, "not a valid integer value"},
                      IdCase{"hexDigitsAsDecimal", "1A", true, "not a valid integer value"}),
    [](const ::testing::TestParamInfo<IdCase> &info) { return std::string(info.param.name); });

// --- an empty firmware name ---------------------------------------------------------

struct EmptyNameCase
{
    const char *name;
    // The empty name is a real argument of length zero, not a missing one; leaving it out would be
    // a usage error with exit status 2.
    QStringList args;
    bool english;
    bool onStdout;   // flash prints its messages on standard output, inspect its failure on standard error
    QString message; // the whole line
};

void PrintTo(const EmptyNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliEmptyName : public FlashCli, public ::testing::WithParamInterface<EmptyNameCase>
{
};

// An empty name is handled as a firmware that was not found, with exit status 1. The text "(empty
// name)" stands where the name would be, so the message does not end in nothing.
TEST_P(FlashCliEmptyName, isAFirmwareNotFound)
{
    const EmptyNameCase &c = GetParam();
    if (c.english) {
        // The language is chosen in the folder's settings and its texts come from English.lng
        // beside them. Both files must be there before the tool starts.
        ASSERT_TRUE(writeFile(path(QStringLiteral("Burnix.ini")), "[System]\r\nLanguage=English\r\n"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TPMS_ENGLISH_LNG), path(QStringLiteral("English.lng"))));
    }
    const ToolRun run = runFlash(withDir(c.args));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1) << describe(run).toStdString();
    // The same failure goes to different streams: flash reports it among its progress messages,
    // inspect as an error.
    const QStringList lines = (c.onStdout ? run.out : run.err).split(QLatin1Char('\n'));
    // Looks for the message as a complete line, so other lines may stand around it but nothing may
    // be added to it.
    EXPECT_TRUE(lines.contains(c.message)) << describe(run).toStdString();
}

// Covers the ways an empty name can reach the tool: as a plain argument, after "--", as the value
// following --firmware, and after the equals sign in "--firmware=".
INSTANTIATE_TEST_SUITE_P(
    Names, FlashCliEmptyName,
    ::testing::Values(
        EmptyNameCase{"inspect", {"inspect", ""}, false, false, "固件未发现：(empty name)"},
        EmptyNameCase{
            "inspectAfterTheEndOfOptions", {"inspect", "--", ""}, false, false, "固件未发现：(empty name)"},
        EmptyNameCase{"inspectInEnglish", {"inspect", ""}, true, false, "Firmware not found: (empty name)"},
        EmptyNameCase{"flash", {"flash", "--firmware", ""}, false, true, "固件未发现：(empty name)"},
        EmptyNameCase{"flashWithEquals", {"flash", "--firmware="}, false, true, "固件未发现：(empty name)"}),
    [](const ::testing::TestParamInfo<EmptyNameCase> &info) { return std::string(info.param.name); });

// The JSON form of the same failure: the message carries the same text as the plain one, but it is
// read from standard output.
TEST_F(FlashCli, reportsAnEmptyNameInJson)
{
    const ToolRun run = runFlash(withDir({QStringLiteral("inspect"), QStringLiteral("--json"), QString()}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // The default of true matters: if "ok" were missing, or the output were not JSON at all, the
    // value would read as true and the check would fail.
    EXPECT_FALSE(o.value(QStringLiteral("ok")).toBool(true));
    EXPECT_EQ(o.value(QStringLiteral("message")).toString(), QStringLiteral("固件未发现：(empty name)"));
}

} // namespace
