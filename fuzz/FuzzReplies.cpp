// The device's replies as the framing unit reads them: any bytes, cut at any
// place to the length of any reply, parse or are refused without reading past
// them; a reply put together from the input's bytes parses back to those bytes;
// and the commands built from the input have their fixed shape and sums.

#include "FuzzSupport.h"

#include "common/DataMath.h"
#include "flasher/core/DeviceFrames.h"

using namespace DeviceFrames;

namespace {

constexpr Awaited kAwaited[] = {Awaited::Connect, Awaited::Block, Awaited::Check, Awaited::Program};

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Zero-padded piece of the input, so that every frame below can be built.
QByteArray piece(const QByteArray &input, qsizetype from, qsizetype size)
{
    return input.mid(from, size).leftJustified(size, '\0', true);
}

void parseAny(const QByteArray &reply)
{
    if (const auto name = connectReply(reply)) {
        FUZZ_CHECK(reply.size() == 26 && reply.startsWith("ACK+Connect") && reply.endsWith(kCrLf));
        FUZZ_CHECK(*name == reply.mid(11, 12) && quint8(reply[23]) == DataMath::ByteSum(*name));
    }
    if (const auto sum = blockReply(reply))
        FUZZ_CHECK(reply.size() == 15 && reply.startsWith("ACK+Write32B") && *sum == quint8(reply[12]));
    if (const auto code = checkReply(reply))
        FUZZ_CHECK(reply.size() == 16 && reply.startsWith("ACK+CheckLib") && *code == reply.mid(12, 2));
    if (const auto program = programReply(reply)) {
        FUZZ_CHECK(reply.size() == 14);
        FUZZ_CHECK(program->percent >= -1 && program->percent <= 100);
        FUZZ_CHECK(program->kind != ProgramReply::Kind::Progress || reply.startsWith("ACK+PP="));
        FUZZ_CHECK(reply.endsWith(kCrLf) || program->kind == ProgramReply::Kind::Failed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);

    // The received bytes as they come, cut to each reply's length everywhere.
    parseAny(input);
    for (Awaited awaited : kAwaited) {
        const qsizetype length = replyLength(awaited);
        for (qsizetype at = 0; at + length <= input.size() && at < 64; ++at)
            parseAny(input.mid(at, length));
    }

    // Good replies carrying the input's bytes.
    const QByteArray name = piece(input, 0, 12);
    const auto connected = connectReply("ACK+Connect" + name + char(DataMath::ByteSum(name)) + kCrLf);
    FUZZ_CHECK(connected && *connected == name);
    const auto echoed = blockReply("ACK+Write32B" + piece(input, 0, 1) + kCrLf);
    FUZZ_CHECK(echoed && *echoed == quint8(piece(input, 0, 1)[0]));
    const auto summed = checkReply("ACK+CheckLib" + piece(input, 0, 2) + kCrLf);
    FUZZ_CHECK(summed && *summed == piece(input, 0, 2));
    const auto progress = programReply("ACK+PP=" + piece(input, 0, 5) + kCrLf);
    FUZZ_CHECK(progress && progress->kind == ProgramReply::Kind::Progress);

    // Commands from the input's bytes.
    const QByteArray block = piece(input, 4, 32);
    const quint32 address = quint32(quint8(piece(input, 0, 4)[0])) << 5;
    const QByteArray command = blockCommand(address, block);
    FUZZ_CHECK(command.size() == 50 && command.startsWith("CN+Write32B") && command.endsWith(kCrLf));
    FUZZ_CHECK(command.mid(15, 32) == block);
    FUZZ_CHECK(quint8(command[47]) == blockChecksum(address, block));
    FUZZ_CHECK(blockCommandParts(address, block).join() == command);
    const QByteArray id = piece(input, 0, 4);
    const QByteArray program = programCommand(id);
    FUZZ_CHECK(program.startsWith("AT+ProgramOne") && program.endsWith(kCrLf));
    FUZZ_CHECK(program.contains(id));
    return 0;
}
