/*
 * Checks how a list of command-line arguments becomes run options or an error text. Two tables
 * drive most of it: accepted argument lists, each with a function that inspects the parsed
 * options, and refused ones, each with a text the error has to contain. Both go through
 * parseCommandLine() without building a device. A last test covers the help switches and checks
 * that the usage text names the options listed there.
 */
#include "tools/tpms-device/DeviceOptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tpmsdevice;

namespace {

struct GoodCase
{
    // Becomes the last part of the test's name, so it has to be unique in its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char *name;
    std::vector<std::string> args;
    // Looks only at the fields its arguments should have changed; the Defaults row is the one that
    // pins untouched values.
    std::function<void(const RunOptions &)> verify;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// GoodCase. Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const GoodCase &c, std::ostream *os)
{
    *os << c.name;
}

class GoodOptionsTest : public ::testing::TestWithParam<GoodCase>
{
};

TEST_P(GoodOptionsTest, Parses)
{
    const auto commandLine = parseCommandLine(GetParam().args);
    // ASSERT rather than EXPECT: after a parse error the options mean nothing, so verify must not
    // run on them.
    ASSERT_EQ(commandLine.error, "");
    GetParam().verify(commandLine.options);
}

INSTANTIATE_TEST_SUITE_P(
    Options, GoodOptionsTest,
    ::testing::Values(
        GoodCase{"Defaults",
                 {},
                 [](const RunOptions &o) {
                     // The default is twelve text characters, one per byte, so the bytes are
                     // turned into a string for the comparison.
                     EXPECT_EQ(std::string(o.device.deviceBytes.begin(), o.device.deviceBytes.end()),
                               "123456789ABC");
                     EXPECT_EQ(o.device.progress, (std::vector<std::string>{"000", "050", "100"}));
                     EXPECT_EQ(o.device.programEnd, ProgramEnd::Complete);
                     // Zero stands for "no such command" here and in exitAfter, since commands
                     // count from 1; --silent below is stored as 1.
                     EXPECT_EQ(o.device.silentFrom, 0);
                     EXPECT_EQ(o.device.exitAfter, 0);
                     EXPECT_TRUE(o.linkPath.empty());
                 }},
        GoodCase{"DeviceBytesAnyCase",
                 {"--device-bytes", "00ff7Fa0000000000000000B"},
                 [](const RunOptions &o) {
                     // The 24 hex digits are read in pairs from the left, in either letter case:
                     // 00, ff, 7F, a0 and so on up to 0B at index 11.
                     EXPECT_EQ(o.device.deviceBytes[1], 0xFF);
                     EXPECT_EQ(o.device.deviceBytes[2], 0x7F);
                     EXPECT_EQ(o.device.deviceBytes[3], 0xA0);
                     EXPECT_EQ(o.device.deviceBytes[11], 0x0B);
                 }},
        GoodCase{"RefuseSeveralBlocks",
                 {"--refuse-block", "0:3", "--refuse-block=175:1"},
                 [](const RunOptions &o) {
                     // A repeated option adds to the map, block index to number of refusals,
                     // instead of replacing the earlier entry. The row also mixes the two ways to
                     // give a value, as the next argument and after an equals sign.
                     EXPECT_EQ(o.device.refusedBlocks, (std::map<int, int>{{0, 3}, {175, 1}}));
                 }},
        GoodCase{"SplitAndDelay",
                 {"--split", "7:250", "--delay=300", "--noise", "0d0A"},
                 [](const RunOptions &o) {
                     // The value is a byte count, a colon and a gap in milliseconds, so 7:250
                     // fills two fields.
                     EXPECT_EQ(o.device.splitAt, 7);
                     EXPECT_EQ(o.device.splitGapMs, 250);
                     EXPECT_EQ(o.device.replyDelayMs, 300);
                     // Noise is written as hex pairs, so 0d0A becomes the two bytes CR and LF, not
                     // four characters.
                     EXPECT_EQ(o.device.noise, "\r\n");
                 }},
        GoodCase{"NoiseBeforeSomeReplies",
                 {"--noise", "A5", "--noise-before", "connect,final"},
                 [](const RunOptions &o) {
                     EXPECT_EQ(o.device.noise, "\xA5");
                     // Each reply kind is a bit of a mask, and the comma-separated names are
                     // combined with OR.
                     EXPECT_EQ(o.device.noiseBefore,
                               unsigned(ReplyKind::Connect) | unsigned(ReplyKind::Final));
                 }},
        GoodCase{"NoiseBeforeEveryKindNamed",
                 {"--noise-before=connect,block,check,program,progress,final"},
                 [](const RunOptions &o) { EXPECT_EQ(o.device.noiseBefore, kEveryReply); }},
        GoodCase{"TrickleAndGlue",
                 {"--trickle=2", "--glue-final", "--progress-gap", "0"},
                 [](const RunOptions &o) {
                     EXPECT_EQ(o.device.trickleMs, 2);
                     EXPECT_TRUE(o.device.glueFinal);
                     // Zero is a valid gap and has to be accepted, while --trickle 0 is refused in
                     // the table further down.
                     EXPECT_EQ(o.device.progressGapMs, 0);
                 }},
        GoodCase{"FaultCodeMostSignificantFirst",
                 {"--fault", "00000102", "--progress", "none"},
                 [](const RunOptions &o) {
                     // One option sets two fields: it selects the fault ending and stores the
                     // code.
                     EXPECT_EQ(o.device.programEnd, ProgramEnd::Fault);
                     EXPECT_EQ(o.device.faultCode, 0x102u);
                     // The word none gives an empty list, just as an empty value does in a later
                     // row.
                     EXPECT_TRUE(o.device.progress.empty());
                 }},
        GoodCase{"ProgressPaddedAndRaw",
                 {"--progress", "5,50,100,a?b"},
                 [](const RunOptions &o) {
                     // Numbers are padded with zeros to three characters, so 5 becomes 005, while
                     // other text has to be three characters long already and is kept as it is.
                     // That is why ab and 1000 are refused below.
                     EXPECT_EQ(o.device.progress, (std::vector<std::string>{"005", "050", "100", "a?b"}));
                 }},
        GoodCase{"EmptyProgressList",
                 {"--progress="},
                 [](const RunOptions &o) { EXPECT_TRUE(o.device.progress.empty()); }},
        GoodCase{"SilenceAndExit",
                 {"--silent-from", "3", "--exit-after", "9", "--connect-only"},
                 [](const RunOptions &o) {
                     EXPECT_EQ(o.device.silentFrom, 3);
                     EXPECT_EQ(o.device.exitAfter, 9);
                     EXPECT_TRUE(o.device.connectOnly);
                 }},
        GoodCase{"Silent", {"--silent"}, [](const RunOptions &o) { EXPECT_EQ(o.device.silentFrom, 1); }},
        GoodCase{"Files",
                 {"--link", "/tmp/a", "--log", "/tmp/b", "--image-out", "/tmp/c", "--lifetime", "60"},
                 [](const RunOptions &o) {
                     EXPECT_EQ(o.linkPath, "/tmp/a");
                     EXPECT_EQ(o.logPath, "/tmp/b");
                     EXPECT_EQ(o.imagePath, "/tmp/c");
                     EXPECT_EQ(o.lifetimeSeconds, 60);
                 }},
        GoodCase{"SameEndingTwice",
                 {"--uncomplete", "--uncomplete"},
                 [](const RunOptions &o) { EXPECT_EQ(o.device.programEnd, ProgramEnd::UnComplete); }}),
    [](const auto &info) { return std::string(info.param.name); });

struct BadCase
{
    const char *name;
    std::vector<std::string> args;
    // Usually the option at fault, so the row proves that the refusal came from that argument and
    // not from some other check.
    std::string reasonMentions;
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadOptionsTest : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(BadOptionsTest, RefusedWithOneLineReason)
{
    const auto commandLine = parseCommandLine(GetParam().args);
    // This also fails when the arguments were wrongly accepted: the error is then empty, and none
    // of the texts looked for is.
    EXPECT_NE(commandLine.error.find(GetParam().reasonMentions), std::string::npos) << commandLine.error;
    EXPECT_EQ(commandLine.error.find('\n'), std::string::npos);
}

// Several rows sit just outside a limit: block 176 when the last one is 175, zero refusals, a
// split after zero bytes, a trickle of zero, and silence from command zero. TwoEndings is refused
// for the combination, as each of its options is valid alone, whereas repeating the same ending is
// accepted in the table above.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionsTest,
    ::testing::Values(
        BadCase{"Unknown", {"--frobnicate"}, "--frobnicate"}, BadCase{"Positional", {"extra"}, "extra"},
        BadCase{"MissingValue", {"--delay"}, "--delay"}, BadCase{"ValueOnFlag", {"--silent=yes"}, "--silent"},
        BadCase{"NegativeDelay", {"--delay", "-5"}, "--delay"},
        BadCase{"DelayNotANumber", {"--delay", "12ms"}, "--delay"},
        BadCase{"DeviceBytesTooShort", {"--device-bytes", "0011"}, "--device-bytes"},
        BadCase{"DeviceBytesNotHex", {"--device-bytes", "GG0000000000000000000000"}, "--device-bytes"},
        BadCase{"RefuseBlockOutOfRange", {"--refuse-block", "176:1"}, "--refuse-block"},
        BadCase{"RefuseBlockNoTimes", {"--refuse-block", "3"}, "--refuse-block"},
        BadCase{"RefuseBlockZeroTimes", {"--refuse-block", "3:0"}, "--refuse-block"},
        BadCase{"SplitZeroBytes", {"--split", "0:10"}, "--split"},
        BadCase{"NoiseOddDigits", {"--noise", "ABC"}, "--noise"},
        BadCase{"NoiseBeforeUnknownKind", {"--noise-before", "connect,sometimes"}, "--noise-before"},
        BadCase{"NoiseBeforeEmptyItem", {"--noise-before", "block,"}, "--noise-before"},
        BadCase{"TrickleZero", {"--trickle", "0"}, "--trickle"},
        BadCase{"FaultTooLong", {"--fault", "0000000102"}, "--fault"},
        BadCase{"ProgressTooLong", {"--progress", "1000"}, "--progress"},
        BadCase{"ProgressEmptyItem", {"--progress", "10,,20"}, "--progress"},
        BadCase{"ProgressShortText", {"--progress", "ab"}, "--progress"},
        BadCase{"SilentFromZero", {"--silent-from", "0"}, "--silent-from"},
        BadCase{"TwoEndings", {"--fault", "00000001", "--uncomplete"}, "only one of"},
        BadCase{"EmptyLink", {"--link", ""}, "--link"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceOptions, HelpIsRecognisedInBothSpellings)
{
    EXPECT_TRUE(parseCommandLine({"--help"}).helpRequested);
    EXPECT_TRUE(parseCommandLine({"-h"}).helpRequested);
    // Every fault option is documented in the usage text other engineers read.
    const auto usage = usageText();
    // The list is kept by hand, so a new option is checked only once it is added here. Streaming
    // the name into the failure message tells which one the usage text lacks.
    for (const char *option :
         {"--bad-connect-sum", "--refuse-block", "--swap-check",  "--split",        "--delay",
          "--noise",           "--silent",       "--silent-from", "--connect-only", "--progress-then-silence",
          "--fault",           "--uncomplete",   "--exit-after",  "--progress",     "--unknown-head",
          "--device-bytes",    "--link",         "--log",         "--trickle",      "--glue-final",
          "--noise-before"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
