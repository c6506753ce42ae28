/*
 * Feeds command frames to a simulated device and checks what it answers, logs, stores and when it
 * would send. Options are set first, the device is built from them, and feed() then returns the
 * reply pieces with their delays, the log lines and whether the device goes away. Tables cover
 * reply bytes, the cutting of the stream into commands, and timing; single tests cover behaviour
 * that builds up over several feeds, such as the stored image, refusal counts and the exit.
 * Nothing sleeps, because delays are only compared as numbers.
 */
#include "tools/tpms-device/DeviceStandIn.h"
#include "DeviceFrames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tpmsdevice;
using namespace deviceframes;

namespace {

// Glues the pieces together and drops their delays, so a test of the reply bytes does not depend
// on how they are divided into writes.
std::string joined(const FeedResult &result)
{
    std::string all;
    for (const auto &piece : result.pieces)
        all += piece.bytes;
    return all;
}

// Takes integers so that zero bytes and values above 0x7F can be written plainly. A zero inside a
// string literal would end the text when the literal is converted to std::string.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// The sum covers the twelve device bytes and not the head: the digits 1 to 9 add up to 477 and A,
// B, C to 198, together 675 = 0x2A3, of which the low byte A3 is sent.
const std::string kConnectReply = "ACK+Connect123456789ABC" + bytes({0xA3}) + "\r\n";

// ---- Every reply layout and fault option: what goes out for a given input -------------------

struct ReplyCase
{
    const char *name;
    // Changes a default-constructed DeviceOptions, so a row states only what differs from the
    // defaults.
    std::function<void(DeviceOptions &)> setup;
    // Goes in with a single feed(), even when it holds several commands; their replies are then
    // expected back to back.
    std::string input;
    std::string expected;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ReplyTest, WritesExactlyTheseBytes)
{
    DeviceOptions options;
    GetParam().setup(options);
    // Built only after setup has run, as the device receives its options through the constructor.
    DeviceStandIn device(options);
    EXPECT_EQ(joined(device.feed(GetParam().input)), GetParam().expected);
}

// For rows that test the default behaviour; it leaves the options untouched.
const auto kNoSetup = [](DeviceOptions &) {};

// Block 1 of ramp(0): address 20 00 00 00 plus 0..31 = 0x20 + 496 -> 0x10.
// Block 175 of 0xFF bytes: E0 15 00 00 plus 32 x 0xFF -> 0xF5 + 0xE0 -> 0xD5.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{"ConnectDefaultDeviceBytes", kNoSetup, connect(), kConnectReply},
        ReplyCase{"ConnectGivenDeviceBytes",
                  [](DeviceOptions &o) {
                      // Twelve times 0xF0 is 2880, plus 0 to 11 is 2946 = 0xB82, which gives the
                      // expected sum byte 82. Values this high also show that the device bytes
                      // need not be text.
                      for (int i = 0; i < 12; ++i)
                          o.deviceBytes[i] = static_cast<std::uint8_t>(0xF0 + i);
                  },
                  connect(),
                  "ACK+Connect" + bytes({0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB}) +
                      bytes({0x82}) + "\r\n"},
        ReplyCase{"ConnectBadSum", [](DeviceOptions &o) { o.badConnectSum = true; }, connect(),
                  "ACK+Connect123456789ABC" + bytes({0xA4}) + "\r\n"},
        ReplyCase{"BlockSumOfAddressAndData", kNoSetup, block(1, ramp(0)), "ACK+Write32B" + bytes({0x10}) + "\r\n"},
        ReplyCase{"LastBlockSumWraps", kNoSetup, block(175, std::string(32, '\xFF')),
                  "ACK+Write32B" + bytes({0xD5}) + "\r\n"},
        // The reply reports what arrived, whatever checksum the host put in the frame.
        ReplyCase{"BlockSumIgnoresFrameChecksum", kNoSetup,
                  "CN+Write32B" + blockPayload(32, ramp(0)) + bytes({0x99}) + "\r\n",
                  "ACK+Write32B" + bytes({0x10}) + "\r\n"},
        ReplyCase{"CheckOfEmptyImage", kNoSetup, check(), "ACK+CheckLib" + bytes({0, 0}) + "\r\n"},
        ReplyCase{"CheckLowByteFirst", kNoSetup, block(1, ramp(0)) + check(),
                  "ACK+Write32B" + bytes({0x10}) + "\r\n" + "ACK+CheckLib" + bytes({0xF0, 0x01}) + "\r\n"},
        ReplyCase{"CheckSwapped", [](DeviceOptions &o) { o.swapCheck = true; }, block(1, ramp(0)) + check(),
                  "ACK+Write32B" + bytes({0x10}) + "\r\n" + "ACK+CheckLib" + bytes({0x01, 0xF0}) + "\r\n"},
        ReplyCase{"ProgramDefaultProgress", kNoSetup, program(0x1A2B3C4D),
                  "ACK+PP=000  \r\nACK+PP=050  \r\nACK+PP=100  \r\nACK+Complete\r\n"},
        ReplyCase{"ProgramGivenProgress", [](DeviceOptions &o) { o.progress = {"007", "x5z"}; },
                  program(1), "ACK+PP=007  \r\nACK+PP=x5z  \r\nACK+Complete\r\n"},
        ReplyCase{"ProgramFaultAfterProgress",
                  [](DeviceOptions &o) {
                      // One progress reply, then the fault. The code goes out high byte first as
                      // 00 00 01 02, followed by a space. All programming replies in this table,
                      // whatever the ending, are 14 bytes long: 12 characters and the line end.
                      o.progress = {"050"};
                      o.programEnd = ProgramEnd::Fault;
                      o.faultCode = 0x00000102;
                  },
                  program(1), "ACK+PP=050  \r\nNAK+PP=" + bytes({0, 0, 1, 2}) + " \r\n"},
        ReplyCase{"ProgramFaultAlone",
                  [](DeviceOptions &o) {
                      // Clearing the list leaves the ending as the only reply to the command.
                      o.progress.clear();
                      o.programEnd = ProgramEnd::Fault;
                      o.faultCode = 0xFFFFFFFE;
                  },
                  program(1), "NAK+PP=" + bytes({0xFF, 0xFF, 0xFF, 0xFE}) + " \r\n"},
        ReplyCase{"ProgramUnComplete",
                  [](DeviceOptions &o) {
                      // The expected text stops at UnComple, which keeps this reply at the same 14
                      // bytes as the others.
                      o.progress.clear();
                      o.programEnd = ProgramEnd::UnComplete;
                  },
                  program(1), "NAK+UnComple\r\n"},
        ReplyCase{"ProgramProgressThenSilence", [](DeviceOptions &o) { o.programEnd = ProgramEnd::Silence; },
                  program(1), "ACK+PP=000  \r\nACK+PP=050  \r\nACK+PP=100  \r\n"},
        ReplyCase{"ProgramUnknownHead",
                  [](DeviceOptions &o) {
                      // A reply with the usual length and line end but a head that matches none of
                      // the other replies.
                      o.progress.clear();
                      o.programEnd = ProgramEnd::UnknownHead;
                  },
                  program(1), "ACK+Unknown?\r\n"},
        ReplyCase{"NoiseBeforeEveryReply", [](DeviceOptions &o) { o.noise = bytes({0x00, 0xAA}); },
                  connect() + check(),
                  bytes({0x00, 0xAA}) + kConnectReply + bytes({0x00, 0xAA}) + "ACK+CheckLib" + bytes({0, 0}) + "\r\n"},
        // "!" marks where the noise goes: before the replies of the kinds chosen only.
        ReplyCase{"NoiseBeforeConnectOnly",
                  [](DeviceOptions &o) {
                      // The check between the two connects gets no mark, so the mask is applied to
                      // each reply and not once per feed.
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::Connect);
                  },
                  connect() + check() + connect(), "!" + kConnectReply + "ACK+CheckLib" + bytes({0, 0}) + "\r\n!" + kConnectReply},
        ReplyCase{"NoiseBeforeBlockAndCheck",
                  [](DeviceOptions &o) {
                      // The connect reply stays clean because its bit is not set. The image sum
                      // behind it is 0 + 1 + ... + 31 = 496 = 0x1F0, sent as F0 01.
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::Block) | unsigned(ReplyKind::Check);
                  },
                  connect() + block(1, ramp(0)) + check(),
                  kConnectReply + "!ACK+Write32B" + bytes({0x10}) + "\r\n!ACK+CheckLib" + bytes({0xF0, 0x01}) + "\r\n"},
        ReplyCase{"NoiseBeforeFirstProgramReply",
                  [](DeviceOptions &o) {
                      // The first reply is counted anew for each program command, so the second
                      // command gets its mark as well.
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::FirstProgram);
                  },
                  program(1) + program(1),
                  "!ACK+PP=000  \r\nACK+PP=050  \r\nACK+PP=100  \r\nACK+Complete\r\n"
                  "!ACK+PP=000  \r\nACK+PP=050  \r\nACK+PP=100  \r\nACK+Complete\r\n"},
        ReplyCase{"NoiseBeforeLaterProgress",
                  [](DeviceOptions &o) {
                      // Progress means the progress replies after the first: 000 has no mark,
                      // while 050 and 100 do. The first one belongs to FirstProgram.
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::Progress);
                  },
                  program(1), "ACK+PP=000  \r\n!ACK+PP=050  \r\n!ACK+PP=100  \r\nACK+Complete\r\n"},
        ReplyCase{"NoiseBeforeFinal",
                  [](DeviceOptions &o) {
                      // Only the ending is marked, not the last progress reply before it.
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::Final);
                  },
                  program(1), "ACK+PP=000  \r\nACK+PP=050  \r\nACK+PP=100  \r\n!ACK+Complete\r\n"},
        // Without progress the one reply is both the first and the last.
        ReplyCase{"NoiseBeforeALoneFault",
                  [](DeviceOptions &o) {
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::Final);
                      o.progress.clear();
                      o.programEnd = ProgramEnd::Fault;
                      // The same code as in ProgramFaultAfterProgress, so apart from the missing
                      // progress reply the two rows differ only by the mark.
                      o.faultCode = 0x00000102;
                  },
                  program(1), "!NAK+PP=" + bytes({0, 0, 1, 2}) + " \r\n"},
        // Progress, then silence: the last reply is a progress reply, no ending.
        ReplyCase{"NoFinalAfterProgressThenSilence",
                  [](DeviceOptions &o) {
                      o.noise = "!";
                      o.noiseBefore = unsigned(ReplyKind::Final);
                      o.programEnd = ProgramEnd::Silence;
                  },
                  program(1), "ACK+PP=000  \r\nACK+PP=050  \r\nACK+PP=100  \r\n"},
        ReplyCase{"SilentAnswersNothing", [](DeviceOptions &o) { o.silentFrom = 1; },
                  connect() + block(0, ramp(0)) + check() + program(1), ""},
        ReplyCase{"SilentFromThird", [](DeviceOptions &o) { o.silentFrom = 3; },
                  connect() + connect() + connect() + check(), kConnectReply + kConnectReply},
        ReplyCase{"ConnectOnly", [](DeviceOptions &o) { o.connectOnly = true; },
                  connect() + block(0, ramp(0)) + check() + program(1) + connect(), kConnectReply + kConnectReply}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Splitting the byte stream into commands -----------------------------------------------

struct StreamCase
{
    const char *name;
    // Given to two devices, once whole and once a byte at a time.
    std::string input;
    std::vector<std::string> expectedLog; // with DROP lines
};

void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class StreamTest : public ::testing::TestWithParam<StreamCase>
{
};

// Returns the log lines of all feeds in order. The device is passed by reference because its
// buffered partial command has to survive from one feed to the next.
std::vector<std::string> logOf(DeviceStandIn &device, const std::string &input, bool byteByByte)
{
    std::vector<std::string> log;
    auto take = [&](std::string_view chunk) {
        const auto result = device.feed(chunk);
        log.insert(log.end(), result.logLines.begin(), result.logLines.end());
    };
    if (byteByByte) {
        // The view points at the loop variable and is valid only during this pass, so the device
        // has to copy the bytes it wants to keep.
        for (char c : input)
            take(std::string_view(&c, 1));
    } else {
        take(input);
    }
    return log;
}

TEST_P(StreamTest, TakesTheSameCommandsWholeOrByteByByte)
{
    DeviceOptions options;
    // Off by default; without it the DROP lines in the expected logs would never appear.
    options.logDrops = true;
    // Each way of feeding gets its own device, so nothing buffered or counted in the first run can
    // affect the second.
    DeviceStandIn whole(options);
    EXPECT_EQ(logOf(whole, GetParam().input, false), GetParam().expectedLog);

    // Fed a byte at a time, the same commands are taken; the dropped bytes come out one
    // DROP line per feed, so only the commands are compared.
    DeviceStandIn pieces(options);
    std::vector<std::string> commands;
    for (const auto &line : logOf(pieces, GetParam().input, true)) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test.
        if (line.rfind("DROP ", 0) != 0)
            commands.push_back(line);
    }
    std::vector<std::string> expectedCommands;
    for (const auto &line : GetParam().expectedLog) {
        if (line.rfind("DROP ", 0) != 0)
            expectedCommands.push_back(line);
    }
    EXPECT_EQ(commands, expectedCommands);
}

// Repeats a text of any length, which the fill constructor of std::string cannot do. It is used
// for hex pairs: twenty q bytes are logged as 71 twenty times.
std::string repeated(const std::string &text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// A log line is the command's head, a space, and the whole frame in upper-case hex, line end
// included: 41 54 2B is "AT+" and 0D 0A closes it.
const std::string kConnectLog = "AT+Connect 41542B436F6E6E6563740D0A";
const std::string kCheckLog = "CN+CheckLib 434E2B436865636B4C69620D0A";

// In OneOfEach the sum bytes are 10 (0x20 + 496 = 0x210) and 0A (1 + 2 + 3 + 4). In
// TruncatedBlockThenCheck the broken block has 11 + 20 = 31 bytes, so the 13-byte check lies
// inside the 50 bytes a block would take. Only the 31 bytes before it may be dropped; discarding
// all 50 would lose a good command.
INSTANTIATE_TEST_SUITE_P(
    Stream, StreamTest,
    ::testing::Values(
        StreamCase{"OneOfEach",
                   connect() + block(1, ramp(0)) + check() + program(0x01020304),
                   {kConnectLog,
                    "CN+Write32B 434E2B5772697465333242" + std::string("20000000") +
                        "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F" + "10" + "0D0A",
                    kCheckLog, "AT+ProgramOne 41542B50726F6772616D4F6E650000010203040A0D0A"}},
        StreamCase{"NoiseBetweenCommands",
                   "zz" + connect() + "\r\n" + check(),
                   {"DROP 7A7A", kConnectLog, "DROP 0D0A", kCheckLog}},
        // A head cut short by a new command: the bytes of the broken one are dropped.
        StreamCase{"RestartedHead", "AT+" + connect(), {"DROP 41542B", kConnectLog}},
        StreamCase{"ConnectWithoutLineEnd", "AT+Connect" + check(), {"DROP 41542B436F6E6E656374", kCheckLog}},
        // A block frame whose 50th-byte line end is missing is not taken; the stream
        // resynchronises on the next command.
        StreamCase{"TruncatedBlockThenCheck",
                   "CN+Write32B" + std::string(20, 'q') + check() + std::string(30, 'q') + check(),
                   {"DROP 434E2B5772697465333242" + repeated("71", 20), kCheckLog,
                    "DROP " + repeated("71", 30), kCheckLog}}),
    [](const auto &info) { return std::string(info.param.name); });

// Cuts a 50-byte block frame after 30 bytes, inside its data. The first feed must neither answer
// nor log, and the second must complete the same command.
TEST(DeviceStandIn, PartialCommandWaitsForTheRest)
{
    DeviceStandIn device;
    const std::string frame = block(3, ramp(7));
    const auto first = device.feed(std::string_view(frame).substr(0, 30));
    EXPECT_TRUE(first.pieces.empty());
    EXPECT_TRUE(first.logLines.empty());
    const auto second = device.feed(std::string_view(frame).substr(30));
    EXPECT_EQ(second.logLines.size(), 1u);
    EXPECT_EQ(joined(second).substr(0, 12), "ACK+Write32B");
    // A command counts once, when it is complete, however many feeds it took.
    EXPECT_EQ(device.commandsTaken(), 1);
}

TEST(DeviceStandIn, DroppedBytesAreNotLoggedByDefault)
{
    // The seven bytes of garbage are still skipped and the check is taken; only the DROP line is
    // left out.
    DeviceStandIn device;
    EXPECT_EQ(device.feed("garbage" + check()).logLines, std::vector<std::string>{kCheckLog});
}

// ---- The image the device holds ------------------------------------------------------------

TEST(DeviceStandIn, CheckReportsSumOfAllBlocksReceived)
{
    DeviceStandIn device;
    // Filled alongside the device as an independent copy. The 176 blocks of 32 bytes cover 5632
    // bytes, so the last index written is 5631.
    std::array<std::uint8_t, kImageSize> expected{};
    unsigned sum = 0;
    for (int i = 0; i < 176; ++i) {
        // Each block gets a different first byte, because i * 7 modulo 256 does not repeat within
        // 176 steps. A block stored in the wrong place would therefore show in the image
        // comparison.
        const auto data = ramp(i * 7);
        for (int k = 0; k < 32; ++k) {
            expected[i * 32 + k] = static_cast<std::uint8_t>(data[k]);
            // The cast keeps bytes from 0x80 up positive; where char is signed they would
            // otherwise be subtracted from the sum.
            sum += static_cast<std::uint8_t>(data[k]);
        }
        device.feed(block(i, data));
    }
    EXPECT_EQ(device.image(), expected);
    // The device keeps 16 bits of the sum, while the test adds without a limit and masks at the
    // end.
    EXPECT_EQ(device.imageSum(), sum & 0xFFFF);
    EXPECT_EQ(joined(device.feed(check())),
              "ACK+CheckLib" + bytes({static_cast<int>(sum & 0xFF), static_cast<int>((sum >> 8) & 0xFF)}) +
                  "\r\n");

    // A block sent again replaces its bytes; the sum follows.
    device.feed(block(5, std::string(32, '\0')));
    // Taken from the old contents of block 5. The new contents are all zero, so the image sum has
    // to fall by exactly this amount: 32 x 35 + 496 = 1616.
    unsigned block5 = 0;
    for (int k = 0; k < 32; ++k)
        block5 += expected[5 * 32 + k];
    EXPECT_EQ(device.imageSum(), (sum - block5) & 0xFFFF);
}

TEST(DeviceStandIn, AddressesBeyondTheImageAreNotStored)
{
    DeviceStandIn device;
    // Takes a raw byte address, since block() can only produce multiples of 32 and 5620 is not
    // one.
    auto frameAt = [](std::uint32_t address) {
        const auto payload = blockPayload(address, std::string(32, '\x01'));
        return "CN+Write32B" + payload + sum8(payload) + "\r\n";
    };
    // 5620 reaches 20 bytes past the end; 0xFFFFFFF0 would wrap around in careless code.
    for (std::uint32_t address : {5620u, 5632u, 0xFFFFFFF0u}) {
        // The write is acknowledged even where little or nothing of it can be stored, so the host
        // cannot tell from the reply head.
        const auto reply = joined(device.feed(frameAt(address)));
        EXPECT_EQ(reply.substr(0, 12), "ACK+Write32B") << address;
    }
    // Only the frame at 5620 reaches the image: 5632 - 5620 = 12 bytes, each with the value 1. The
    // other two add nothing.
    EXPECT_EQ(device.imageSum(), 12);
    EXPECT_EQ(device.image()[5631], 1);
    // Adding 16 to 0xFFFFFFF0 gives 0 in 32 bits, so a wrapped write would have put a 1 here.
    EXPECT_EQ(device.image()[0], 0);
}

// ---- Faults that depend on history ---------------------------------------------------------

TEST(DeviceStandIn, RefusedBlockGetsWrongSumForItsFirstAttemptsOnly)
{
    DeviceOptions options;
    // Block index, then how many of its first attempts get a wrong sum: block 2 twice, block 4
    // once.
    options.refusedBlocks = {{2, 2}, {4, 1}};
    DeviceStandIn device(options);
    const auto right = [](int i) {
        const auto payload = blockPayload(static_cast<std::uint32_t>(i) * 32, ramp(i));
        return "ACK+Write32B" + sum8(payload) + "\r\n";
    };
    const auto wrong = [&](int i) {
        std::string reply = right(i);
        // The head ACK+Write32B fills indexes 0 to 11, so index 12 is the sum byte. A refusal is
        // that byte one too high, with the rest of the reply unchanged.
        reply[12] = static_cast<char>(reply[12] + 1);
        return reply;
    };
    // The order matters, because the device counts down per block. Block 2 fails twice and then
    // succeeds; its last entry shows that the refusals do not start again after other blocks were
    // sent.
    const std::vector<std::pair<int, bool>> attempts = {
        {0, true}, {1, true}, {2, false}, {2, false}, {2, true}, {3, true}, {4, false}, {4, true}, {2, true},
    };
    // All attempts go to the same device, and the message names the block because a failure inside
    // the loop would not show it.
    for (const auto &[index, good] : attempts)
        EXPECT_EQ(joined(device.feed(block(index, ramp(index)))), good ? right(index) : wrong(index))
            << "block " << index;
}

TEST(DeviceStandIn, GoesAwayAfterTheNthCommandAndIgnoresTheRest)
{
    DeviceOptions options;
    // The limit counts commands over all feeds: the connect is the first, the check is the second
    // and last.
    options.exitAfter = 2;
    DeviceStandIn device(options);
    EXPECT_FALSE(device.feed(connect()).goAway);
    // Two commands arrive together. The check reaches the limit and is still answered; the connect
    // behind it is neither answered nor logged.
    const auto result = device.feed(check() + connect());
    EXPECT_TRUE(result.goAway);
    EXPECT_TRUE(device.gone());
    EXPECT_EQ(joined(result), "ACK+CheckLib" + bytes({0, 0}) + "\r\n");
    EXPECT_EQ(result.logLines.size(), 1u);
    EXPECT_TRUE(device.feed(connect()).pieces.empty());
    // Stays at 2, so commands that arrive after the device has gone are not counted either.
    EXPECT_EQ(device.commandsTaken(), 2);
}

TEST(DeviceStandIn, SilentCommandsStillStoreBlocks)
{
    DeviceOptions options;
    options.silentFrom = 1;
    DeviceStandIn device(options);
    // Silence suppresses only the reply. The command is still logged, and the first byte of
    // ramp(1), which is 1, reaches the image.
    const auto result = device.feed(block(0, ramp(1)));
    EXPECT_TRUE(result.pieces.empty());
    EXPECT_EQ(result.logLines.size(), 1u);
    EXPECT_EQ(device.image()[0], 1);
}

// ---- When the bytes go out -----------------------------------------------------------------

struct TimingCase
{
    const char *name;
    std::function<void(DeviceOptions &)> setup;
    std::string input;
    // A delay counts from the piece before it, not from the start of the feed; the trickle row
    // shows this with 50 followed by 3 for each further byte.
    std::vector<std::pair<int, std::string>> pieces; // delay, bytes
};

void PrintTo(const TimingCase &c, std::ostream *os)
{
    *os << c.name;
}

class TimingTest : public ::testing::TestWithParam<TimingCase>
{
};

// Unlike the reply tests, this compares the pieces one by one, so both the delays and the places
// where the bytes are cut have to match.
TEST_P(TimingTest, PiecesAndDelays)
{
    DeviceOptions options;
    GetParam().setup(options);
    DeviceStandIn device(options);
    std::vector<std::pair<int, std::string>> pieces;
    for (const auto &piece : device.feed(GetParam().input).pieces)
        pieces.emplace_back(piece.delayMs, piece.bytes);
    EXPECT_EQ(pieces, GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Timing, TimingTest,
    ::testing::Values(
        TimingCase{"WholeAndAtOnce", kNoSetup, check(), {{0, "ACK+CheckLib" + bytes({0, 0}) + "\r\n"}}},
        TimingCase{"SplitSevenThenRest",
                   [](DeviceOptions &o) {
                       // The first 7 bytes, "ACK+Wri", go out at once and the rest follows 40 ms
                       // later.
                       o.splitAt = 7;
                       o.splitGapMs = 40;
                   },
                   block(1, ramp(0)),
                   {{0, "ACK+Wri"}, {40, "te32B" + bytes({0x10}) + "\r\n"}}},
        TimingCase{"SplitBeyondReplyLength",
                   [](DeviceOptions &o) {
                       // The check reply has 12 + 2 + 2 = 16 bytes, so a split after 20 never
                       // takes effect and no empty second piece may appear.
                       o.splitAt = 20;
                       o.splitGapMs = 40;
                   },
                   check(),
                   {{0, "ACK+CheckLib" + bytes({0, 0}) + "\r\n"}}},
        TimingCase{"DelayNoiseAndSplit",
                   [](DeviceOptions &o) {
                       // The noise takes the 300 ms delay and becomes a piece of its own, and the
                       // split then counts from the start of the reply, cutting it after "AC".
                       // Without a split, noise and reply share one piece, as a later row shows.
                       // The second command waits its own 300 ms.
                       o.replyDelayMs = 300;
                       o.noise = "!";
                       o.splitAt = 2;
                       o.splitGapMs = 5;
                   },
                   connect() + check(),
                   {{300, "!"},
                    {0, "AC"},
                    {5, kConnectReply.substr(2)},
                    {300, "!"},
                    {0, "AC"},
                    {5, "K+CheckLib" + bytes({0, 0}) + "\r\n"}}},
        TimingCase{"ProgressRepliesApart",
                   [](DeviceOptions &o) {
                       // The first reply waits only the reply delay of 100; the later ones, the
                       // ending included, wait 100 + 15 = 115 each.
                       o.progress = {"010", "090"};
                       o.progressGapMs = 15;
                       o.replyDelayMs = 100;
                   },
                   program(1),
                   {{100, "ACK+PP=010  \r\n"}, {115, "ACK+PP=090  \r\n"}, {115, "ACK+Complete\r\n"}}},
        TimingCase{"NoGapSendsTheRepliesInOneWrite",
                   [](DeviceOptions &o) {
                       // With no delay between them the three replies are merged into one piece,
                       // so the reader gets them in a single write.
                       o.progress = {"010", "090"};
                       o.progressGapMs = 0;
                   },
                   program(1),
                   {{0, "ACK+PP=010  \r\nACK+PP=090  \r\nACK+Complete\r\n"}}},
        TimingCase{"FinalReplyGluedToTheLastProgress",
                   [](DeviceOptions &o) {
                       // The ending joins the last progress reply and adds no gap of its own, so
                       // 15 appears once instead of twice.
                       o.progress = {"010", "090"};
                       o.progressGapMs = 15;
                       o.glueFinal = true;
                   },
                   program(1),
                   {{0, "ACK+PP=010  \r\n"}, {15, "ACK+PP=090  \r\nACK+Complete\r\n"}}},
        TimingCase{"NoiseGoesOutWithTheReply",
                   [](DeviceOptions &o) { o.noise = "!"; },
                   check(),
                   {{0, "!ACK+CheckLib" + bytes({0, 0}) + "\r\n"}}},
        TimingCase{"TrickleByteByByte",
                   [](DeviceOptions &o) {
                       // Each of the 16 reply bytes is a piece of its own. The first waits the
                       // reply delay of 50, the other 15 wait 3 each, and the two zero sum bytes
                       // are sent like the rest.
                       o.trickleMs = 3;
                       o.replyDelayMs = 50;
                   },
                   check(),
                   {{50, "A"},
                    {3, "C"},
                    {3, "K"},
                    {3, "+"},
                    {3, "C"},
                    {3, "h"},
                    {3, "e"},
                    {3, "c"},
                    {3, "k"},
                    {3, "L"},
                    {3, "i"},
                    {3, "b"},
                    {3, std::string(1, '\0')},
                    {3, std::string(1, '\0')},
                    {3, "\r"},
                    {3, "\n"}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
