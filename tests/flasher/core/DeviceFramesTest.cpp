// The device's frames, each written out byte by byte here rather than built by
// the code under test: a fault shared by the builder and a parser would
// otherwise pass unseen.

#include "flasher/core/DeviceFrames.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using TestSupport::bytes;

// One row of the command table: a frame from the builder beside the same frame spelled out by
// hand.
struct CommandCase
{
    const char *name;
    QByteArray built;
    // In the program frames the checksum is the low byte of the sum of the identifier bytes: 1A +
    // 2B + 3C + 4D = CE, and four times FF is 0x3FC, sent as FC.
    QByteArray expected;
};

class DeviceCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(DeviceCommands, matchTheHandWorkedFrame)
{
    // Compared as spaced hex text, so that a failure prints readable bytes and shows which one
    // differs.
    EXPECT_EQ(GetParam().built.toHex(' ').toUpper().toStdString(),
              GetParam().expected.toHex(' ').toUpper().toStdString());
}

// Block 175 of data bytes 01: address E0 15 00 00, checksum E0 + 15 + 32 x 01 = 0x115.
// Block 1 of data bytes FF: checksum 20 + 32 x FF = 0x2000, a zero byte on the line.
INSTANTIATE_TEST_SUITE_P(
    Frames, DeviceCommands,
    ::testing::Values(
        CommandCase{"connect", DeviceFrames::connectCommand(),
                    bytes({0x41, 0x54, 0x2B, 0x43, 0x6F, 0x6E, 0x6E, 0x65, 0x63, 0x74, 0x0D, 0x0A})},
        CommandCase{"check", DeviceFrames::checkCommand(),
                    bytes({0x43, 0x4E, 0x2B, 0x43, 0x68, 0x65, 0x63, 0x6B, 0x4C, 0x69, 0x62, 0x0D, 0x0A})},
        CommandCase{"lastBlock", DeviceFrames::blockCommand(0x15E0, QByteArray(32, '\x01')),
                    "CN+Write32B" + bytes({0xE0, 0x15, 0x00, 0x00}) + QByteArray(32, '\x01') +
                        bytes({0x15, 0x0D, 0x0A})},
        CommandCase{"blockWithZeroSum", DeviceFrames::blockCommand(0x20, QByteArray(32, '\xFF')),
                    "CN+Write32B" + bytes({0x20, 0x00, 0x00, 0x00}) + QByteArray(32, '\xFF') +
                        bytes({0x00, 0x0D, 0x0A})},
        CommandCase{"program", DeviceFrames::programCommand(bytes({0x1A, 0x2B, 0x3C, 0x4D})),
                    "AT+ProgramOne" + bytes({0x00, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xCE, 0x0D, 0x0A})},
        CommandCase{"programAllOnes", DeviceFrames::programCommand(bytes({0xFF, 0xFF, 0xFF, 0xFF})),
                    "AT+ProgramOne" + bytes({0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0x0D, 0x0A})}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

// The parts are head, address, data, checksum and line end: 11 + 4 + 32 + 1 + 2 = 50 bytes. The
// address goes out low byte first, so 0x15E0 becomes E0 15 00 00. The table's tests run as
// Frames/DeviceCommands, so this plain TEST may share the name without mixing fixtures in one
// suite.
TEST(DeviceCommands, blockGoesOutInFiveWritesOfFiftyBytes)
{
    const QList<QByteArray> parts = DeviceFrames::blockCommandParts(0x15E0, QByteArray(32, '\x01'));
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], "CN+Write32B");
    EXPECT_EQ(parts[1], bytes({0xE0, 0x15, 0x00, 0x00}));
    EXPECT_EQ(parts[3], bytes({0x15}));
    EXPECT_EQ(parts[4], "\r\n");
    EXPECT_EQ(DeviceFrames::blockCommand(0x15E0, QByteArray(32, '\x01')).size(), 50);
    // The sum is 0x115; its low byte is what goes on the line.
    EXPECT_EQ(DeviceFrames::blockChecksum(0x15E0, QByteArray(32, '\x01')), 0x15);
}

// "123456789ABC" sums to 0x2A3: the connect reply carries A3.
const QByteArray kDevice = QByteArrayLiteral("123456789ABC");

// One reply with the parser that has to judge it. An empty expected value means refusal, so an
// accepted reply must carry at least one byte. A block checksum of zero is therefore written as
// one 00 byte, not as an empty array.
struct ReplyCase
{
    const char *name;
    DeviceFrames::Awaited awaited;
    QByteArray reply;
    QByteArray expected; // connect: the device name; block: the checksum; check: the code; empty: refused
};

class DeviceReplies : public ::testing::TestWithParam<ReplyCase>
{
};

// Sends the reply to the parser for the awaited kind and brings the different results down to one
// byte array, so that a single comparison serves the whole table.
TEST_P(DeviceReplies, areTakenOnlyWhole)
{
    const ReplyCase &c = GetParam();
    QByteArray got;
    bool taken = false;
    switch (c.awaited) {
    case DeviceFrames::Awaited::Connect:
        if (const auto r = DeviceFrames::connectReply(c.reply)) {
            taken = true;
            got = *r;
        }
        break;
    case DeviceFrames::Awaited::Block:
        // The condition asks whether the optional holds a value, not whether the value is
        // non-zero, so a checksum of 00 still counts as taken.
        if (const auto r = DeviceFrames::blockReply(c.reply)) {
            taken = true;
            got = QByteArray(1, char(*r));
        }
        break;
    case DeviceFrames::Awaited::Check:
        if (const auto r = DeviceFrames::checkReply(c.reply)) {
            taken = true;
            got = *r;
        }
        break;
    case DeviceFrames::Awaited::Program:
        // A programming reply has a kind, a percentage and a fault code, which do not fit into one
        // byte array. FAIL also leaves the test, so a row put in the wrong table cannot pass.
        FAIL() << "programming replies have their own table";
    }
    EXPECT_EQ(taken, !c.expected.isEmpty());
    EXPECT_EQ(got.toHex().toStdString(), c.expected.toHex().toStdString());
    // Ties the parsers to the lengths by which ReplyReader cuts the stream: 26 bytes for connect,
    // 15 for a block, 16 for the check. A refused reply may have any length, so it is left out.
    if (taken) {
        EXPECT_EQ(c.reply.size(), DeviceFrames::replyLength(c.awaited));
    }
}

using A = DeviceFrames::Awaited;
// Most refused rows differ from a good reply in one point: the checksum (A4 for A3), the head (NAK
// for ACK), the line end or a missing byte. In blockTwice both replies are good, but together they
// are 30 bytes and not 15; a parser takes exactly one reply, and dividing the stream is the
// reader's work.
INSTANTIATE_TEST_SUITE_P(
    Frames, DeviceReplies,
    ::testing::Values(
        ReplyCase{"connect", A::Connect, "ACK+Connect" + kDevice + bytes({0xA3, 0x0D, 0x0A}), kDevice},
        ReplyCase{"connectWrongSum", A::Connect, "ACK+Connect" + kDevice + bytes({0xA4, 0x0D, 0x0A}), {}},
        ReplyCase{"connectRefused", A::Connect, "NAK+Connect" + kDevice + bytes({0xA3, 0x0D, 0x0A}), {}},
        ReplyCase{
            "connectWithoutLineEnd", A::Connect, "ACK+Connect" + kDevice + bytes({0xA3, 0x0D, 0x0D}), {}},
        ReplyCase{"connectOneByteShort", A::Connect, "ACK+Connect" + kDevice + bytes({0xA3, 0x0A}), {}},
        ReplyCase{"block", A::Block, "ACK+Write32B" + bytes({0x15, 0x0D, 0x0A}), bytes({0x15})},
        ReplyCase{"blockZeroSum", A::Block, "ACK+Write32B" + bytes({0x00, 0x0D, 0x0A}), bytes({0x00})},
        ReplyCase{"blockRefused", A::Block, "NAK+Write32B" + bytes({0x15, 0x0D, 0x0A}), {}},
        ReplyCase{"blockTwice",
                  A::Block,
                  "ACK+Write32B" + bytes({0x15, 0x0D, 0x0A}) + "ACK+Write32B" + bytes({0x15, 0x0D, 0x0A}),
                  {}},
        ReplyCase{"check", A::Check, "ACK+CheckLib" + bytes({0x34, 0x12, 0x0D, 0x0A}), bytes({0x34, 0x12})},
        ReplyCase{"checkWithoutLineEnd", A::Check, "ACK+CheckLib" + bytes({0x34, 0x12, 0x0A, 0x0D}), {}}),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

// One programming reply and what programReply makes of it. Without a kind, the remaining fields
// are not compared.
struct ProgramReplyCase
{
    const char *name;
    QByteArray reply;
    std::optional<DeviceFrames::ProgramReply::Kind> kind; // nothing: not a whole reply
    // -1 means that the reply gives no usable percentage, which differs from a progress of 0.
    int percent;
    qint32 faultCode;
};

class DeviceProgramReplies : public ::testing::TestWithParam<ProgramReplyCase>
{
};

TEST_P(DeviceProgramReplies, sayHowTheRunGoes)
{
    const ProgramReplyCase &c = GetParam();
    const auto r = DeviceFrames::programReply(c.reply);
    // Must be an ASSERT: the lines below dereference both optionals, and this check with the early
    // return ensures that both hold a value by then.
    ASSERT_EQ(r.has_value(), c.kind.has_value());
    if (!r)
        return;
    EXPECT_EQ(r->kind, *c.kind);
    EXPECT_EQ(r->percent, c.percent);
    EXPECT_EQ(r->faultCode, c.faultCode);
}

using K = DeviceFrames::ProgramReply::Kind;
// Whole programming replies are 14 bytes long; the piece of 9 and the pair of 28 give nothing.
// Percentages are clamped, 250 to 100 and -05 to 0, while a blank or a letter among the three
// characters leaves -1 but still counts as progress. The fault code is signed with the high byte
// first: 00 00 01 02 is 258 and FF FF FF FE is -2. A completion with its line end reversed counts
// as failed, not as complete.
INSTANTIATE_TEST_SUITE_P(
    Frames, DeviceProgramReplies,
    ::testing::Values(
        ProgramReplyCase{"complete", "ACK+Complete\r\n", K::Complete, -1, 0},
        ProgramReplyCase{"unComplete", "NAK+UnComple\r\n", K::Failed, -1, 0},
        ProgramReplyCase{"completeWithoutLineEnd", "ACK+Complete\n\r", K::Failed, -1, 0},
        ProgramReplyCase{"progress", "ACK+PP=050  \r\n", K::Progress, 50, 0},
        ProgramReplyCase{"progressAboveAll", "ACK+PP=250  \r\n", K::Progress, 100, 0},
        ProgramReplyCase{"progressBelowNothing", "ACK+PP=-05  \r\n", K::Progress, 0, 0},
        ProgramReplyCase{"progressWithBlank", "ACK+PP= 50  \r\n", K::Progress, -1, 0},
        ProgramReplyCase{"progressNoNumber", "ACK+PP=5x0  \r\n", K::Progress, -1, 0},
        ProgramReplyCase{"fault", "NAK+PP=" + bytes({0x00, 0x00, 0x01, 0x02, 0x20, 0x0D, 0x0A}), K::Fault, -1,
                         258},
        ProgramReplyCase{"negativeFault", "NAK+PP=" + bytes({0xFF, 0xFF, 0xFF, 0xFE, 0x20, 0x0D, 0x0A}),
                         K::Fault, -1, -2},
        ProgramReplyCase{"unknownHead", "ACK+Whatever\r\n", K::Unknown, -1, 0},
        ProgramReplyCase{"pieceOfAReply", "ACK+Compl", std::nullopt, -1, 0},
        ProgramReplyCase{"twoReplies", "ACK+PP=050  \r\nACK+Complete\r\n", std::nullopt, -1, 0}),
    [](const ::testing::TestParamInfo<ProgramReplyCase> &info) { return std::string(info.param.name); });

// --- The received stream cut into replies -------------------------------------------

struct StreamCase
{
    const char *name;
    DeviceFrames::Awaited awaited;
    QList<QByteArray> blocks;  // as the link hands them over, one after the other
    QList<QByteArray> replies; // what is taken, in order
    qsizetype left;            // bytes still waiting for the rest of a reply
};

// GoogleTest finds this overload through the namespace of its argument and prints the case's name
// in place of its raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplyStream : public ::testing::TestWithParam<StreamCase>
{
};

// Plays the link: each block is appended as it arrives, and the reader is emptied before the next
// one comes.
TEST_P(ReplyStream, takesEveryWholeReplyAsSoonAsItIsThere)
{
    const StreamCase &c = GetParam();
    DeviceFrames::ReplyReader reader;
    QList<QByteArray> taken;
    for (const QByteArray &block : c.blocks) {
        reader.append(block);
        // One block can complete several replies, so take() is called until it returns nothing. A
        // single call would leave the final reply waiting behind a progress reply.
        while (const std::optional<QByteArray> reply = reader.take(c.awaited))
            taken << *reply;
    }
    EXPECT_EQ(taken, c.replies);
    EXPECT_EQ(reader.pending(), c.left);
}

// The two programming replies are 14 bytes each and the block reply below is 15, so cutting that
// one at 7 leaves pieces of 7 and 8.
const QByteArray kProgress = QByteArrayLiteral("ACK+PP=050  \r\n");
const QByteArray kComplete = QByteArrayLiteral("ACK+Complete\r\n");
const QByteArray kBlockOk = "ACK+Write32B" + bytes({0x5A, 0x0D, 0x0A});

// The rows run from clean cuts to noise and damaged replies. In the cut reply, 5 + 15 bytes arrive
// and the first 15 are taken as they stand; the 5 left over begin no head and are dropped. Judging
// the content is left to the parsers. The short check reply has 14 of its 16 bytes, so it stays
// pending.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyStream,
    ::testing::Values(
        StreamCase{"oneWholeReply", DeviceFrames::Awaited::Block, {kBlockOk}, {kBlockOk}, 0},
        StreamCase{"sevenThenEight",
                   DeviceFrames::Awaited::Block,
                   {kBlockOk.left(7), kBlockOk.mid(7)},
                   {kBlockOk},
                   0},
        StreamCase{"aByteAtATime",
                   DeviceFrames::Awaited::Program,
                   [] {
                       QList<QByteArray> single;
                       // Gives 14 blocks of one byte; the reader has to return nothing for the
                       // first 13 and the whole reply at the last.
                       for (char c : kComplete)
                           single << QByteArray(1, c);
                       return single;
                   }(),
                   {kComplete},
                   0},
        StreamCase{"progressAndFinalTogether",
                   DeviceFrames::Awaited::Program,
                   {kProgress + kComplete},
                   {kProgress, kComplete},
                   0},
        StreamCase{"secondReplyCutAcrossBlocks",
                   DeviceFrames::Awaited::Program,
                   {kProgress + kComplete.left(5), kComplete.mid(5)},
                   {kProgress, kComplete},
                   0},
        StreamCase{"aPartialReplyWaits",
                   DeviceFrames::Awaited::Program,
                   {kProgress + kComplete.left(5)},
                   {kProgress},
                   5},
        // Bytes before a head begin no reply: they go, the reply behind them is taken.
        StreamCase{"noiseBeforeTheReplyIsDropped",
                   DeviceFrames::Awaited::Block,
                   {bytes({0xA5}), kBlockOk},
                   {kBlockOk},
                   0},
        StreamCase{"noiseBetweenProgressAndFinal",
                   DeviceFrames::Awaited::Program,
                   {kProgress + "\r\n" + kComplete},
                   {kProgress, kComplete},
                   0},
        // A head's first letters wait for the rest, which may make them a head.
        StreamCase{"startOfAHeadWaits", DeviceFrames::Awaited::Program, {"xxNA"}, {}, 2},
        StreamCase{"noiseAloneIsDropped", DeviceFrames::Awaited::Program, {"xx\r\nAC+"}, {}, 0},
        // From a head on, the reply is taken at its length whatever it holds:
        // a reply cut short is refused, not searched for another head, and
        // what is left of the reply behind it begins none.
        StreamCase{"aCutReplyIsTakenAsItIs",
                   DeviceFrames::Awaited::Block,
                   {kBlockOk.left(5) + kBlockOk},
                   {kBlockOk.left(5) + kBlockOk.left(10)},
                   0},
        StreamCase{
            "aShortReplyWaitsForTheTimeOut", DeviceFrames::Awaited::Check, {"ACK+CheckLib\r\n"}, {}, 14},
        StreamCase{"nothing", DeviceFrames::Awaited::Connect, {QByteArray()}, {}, 0}),
    [](const ::testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

// The 9 bytes are the start of a valid head. Without clear() the reader would begin there and take
// them with the first 6 bytes of the block reply as one 15-byte reply.
TEST(ReplyStream, aNewCommandForgetsWhatCameBefore)
{
    DeviceFrames::ReplyReader reader;
    reader.append(kComplete.left(9));
    reader.clear();
    reader.append(kBlockOk);
    EXPECT_EQ(reader.take(DeviceFrames::Awaited::Block), kBlockOk);
}

// One stray byte (line noise, an adapter's power-up byte, the line end of a
// reply before) ahead of each kind of reply: the reply behind it is taken
// whole and reads as it would alone. The refusals and the fault report are
// replies like any other, never taken for noise.
struct StrayCase
{
    const char *name;
    DeviceFrames::Awaited awaited;
    QByteArray stray;
    QByteArray reply;
};

void PrintTo(const StrayCase &c, std::ostream *os)
{
    *os << c.name;
}

class StrayBytes : public ::testing::TestWithParam<StrayCase>
{
};

// The stray bytes are offered alone first, because on a real line take() may run before the reply
// arrives. That early call must return nothing and must not spoil what follows.
TEST_P(StrayBytes, beforeAReplyAreDropped)
{
    const StrayCase &c = GetParam();
    DeviceFrames::ReplyReader reader;
    reader.append(c.stray);
    EXPECT_FALSE(reader.take(c.awaited));
    reader.append(c.reply);
    EXPECT_EQ(reader.take(c.awaited), c.reply);
    // Nothing of the stray bytes may stay behind, or it would stand in front of the next reply.
    EXPECT_EQ(reader.pending(), 0);
}

const QByteArray kConnectOk = "ACK+Connect" + kDevice + bytes({0xA3, 0x0D, 0x0A});
const QByteArray kCheckOk = "ACK+CheckLib" + bytes({0x34, 0x12, 0x0D, 0x0A});
const QByteArray kFault = "NAK+PP=" + bytes({0x00, 0x00, 0x01, 0x02, 0x20, 0x0D, 0x0A});

// Several stray pieces (A, N, NA, AC) could be the start of a head, so the reader has to hold them
// until the next byte shows that they are not: NA followed by NAK+ makes NAN, which no head begins
// with. K+ is the tail of a head and begins none.
INSTANTIATE_TEST_SUITE_P(
    Streams, StrayBytes,
    ::testing::Values(StrayCase{"connect", A::Connect, bytes({0xA5}), kConnectOk},
                      StrayCase{"block", A::Block, bytes({0x00}), kBlockOk},
                      StrayCase{"check", A::Check, "A", kCheckOk},
                      StrayCase{"firstProgramReply", A::Program, "N", kProgress},
                      StrayCase{"progress", A::Program, "\n", QByteArrayLiteral("ACK+PP=100  \r\n")},
                      StrayCase{"final", A::Program, bytes({0xFF}), kComplete},
                      StrayCase{"notComplete", A::Program, "NA", QByteArrayLiteral("NAK+UnComple\r\n")},
                      StrayCase{"fault", A::Program, "AC", kFault},
                      StrayCase{"refusedBlock", A::Block, "K+", "NAK+Write32B" + bytes({0x15, 0x0D, 0x0A})}),
    [](const ::testing::TestParamInfo<StrayCase> &info) { return std::string(info.param.name); });

// Runs the reader and the parsers one after the other, as separate tests of each would not show
// that the bytes cut out are the ones a parser accepts.
TEST(StrayBytes, leaveTheReplyAsItReadsAlone)
{
    DeviceFrames::ReplyReader reader;
    reader.append(bytes({0xA5}) + kBlockOk);
    const std::optional<QByteArray> block = reader.take(DeviceFrames::Awaited::Block);
    ASSERT_TRUE(block);
    EXPECT_EQ(DeviceFrames::blockReply(*block), quint8(0x5A));

    // The same reader goes on with another kind of reply and needs no clear() between, since the
    // block reply was taken whole. The fault bytes 01 02 give 1 x 256 + 2 = 258.
    reader.append("!" + kFault);
    const std::optional<QByteArray> fault = reader.take(DeviceFrames::Awaited::Program);
    ASSERT_TRUE(fault);
    const auto r = DeviceFrames::programReply(*fault);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, DeviceFrames::ProgramReply::Kind::Fault);
    EXPECT_EQ(r->faultCode, 258);
}

} // namespace
