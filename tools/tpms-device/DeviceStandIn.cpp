/*
 * Plays the programming device's side of the conversation without touching a port. Received bytes
 * go into feed, which cuts complete frames out of a buffer kept between calls and hands each to
 * takeCommand. That builds the answers with replies, then turns them into timed pieces through
 * emitReply and push, where the configured delays, noise and splits are applied. The image, the
 * command count and the per-block attempt counts last for the object's lifetime, so an answer can
 * depend on what came before. Once the exit limit is reached, feed ignores further input.
 */
#include "tools/tpms-device/DeviceStandIn.h"

#include <utility>

namespace tpmsdevice {

namespace frames {

// The sum keeps only its low 8 bits. The default device bytes '1' to '9' and 'A' to 'C' add up to
// 675, so the result is 675 - 512 = 163 (0xA3).
std::uint8_t byteSum(std::string_view bytes)
{
    unsigned sum = 0;
    // The cast comes first because char may be signed: 0xFF has to add 255, not -1.
    for (char c : bytes)
        sum += static_cast<std::uint8_t>(c);
    return static_cast<std::uint8_t>(sum);
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the unsigned cast, a byte from 0x80 up could be negative where char is signed,
        // and the shift would give a negative index into digits.
        const auto b = static_cast<std::uint8_t>(c);
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return hex;
}

} // namespace frames

namespace {

// One row per command. The rows of kShapes must stay in the order of DeviceStandIn::Kind, because
// feed casts the row index to a Kind and takeCommand casts it back. The length counts the whole
// frame with CR LF: a block is 11 + 4 + 32 + 1 + 2 = 50 bytes.
struct CommandShape
{
    std::string_view name; // also the frame's head
    std::size_t length;
};

// The head is what identifies a command; connect and check have no payload, so their
// whole frame is the head plus CR LF.
constexpr CommandShape kShapes[] = {
    {"AT+Connect", 12},
    {"CN+Write32B", 50},
    {"CN+CheckLib", 13},
    {"AT+ProgramOne", 22},
};

constexpr std::string_view kCrLf = "\r\n";

// A program reply head that no host knows, 12 bytes like the known ones.
constexpr std::string_view kUnknownHead = "ACK+Unknown?";

// False when the first argument is the longer one, since substr stops at the end of the second and
// the sizes then differ.
bool isPrefixOf(std::string_view shorter, std::string_view longer)
{
    return longer.substr(0, shorter.size()) == shorter;
}

} // namespace

DeviceStandIn::DeviceStandIn(DeviceOptions options) : m_options(std::move(options)) {}

// Sums the whole image, including bytes no block has written, which are still zero. Only 16 bits
// are kept: an image full of 0xFF sums to 0x15EA00 and gives 0xEA00.
std::uint16_t DeviceStandIn::imageSum() const
{
    unsigned sum = 0;
    for (auto b : m_image)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

// Accepts input cut at any point: an unfinished frame stays in m_pending for the next call, and
// several frames in one call are answered in order. A byte is dropped only when no command can
// start at it. "AT+" waits because two heads begin that way, while "AT+X" matches none and is
// dropped byte by byte.
FeedResult DeviceStandIn::feed(std::string_view bytes)
{
    FeedResult out;
    if (m_gone)
        return out;
    m_pending.append(bytes);

    std::size_t pos = 0;
    while (pos < m_pending.size() && !m_gone) {
        // This view and the frame cut from it point into m_pending, so the buffer must not change
        // inside the loop. Used bytes are erased after it.
        const std::string_view rest = std::string_view(m_pending).substr(pos);
        bool waiting = false;
        bool taken = false;
        for (std::size_t k = 0; k < std::size(kShapes) && !taken; ++k) {
            const auto &shape = kShapes[k];
            // For commands without payload the CR LF counts as part of the head, so "AT+ConnectX"
            // is rejected at once instead of waiting for a twelfth byte.
            const std::string fullHead = shape.length == shape.name.size() + 2
                                             ? std::string(shape.name) + std::string(kCrLf)
                                             : std::string(shape.name);
            // The buffer may still be shorter than the head: a partial command waits.
            if (rest.size() < fullHead.size()) {
                if (isPrefixOf(rest, fullHead))
                    waiting = true;
                continue;
            }
            if (!isPrefixOf(fullHead, rest))
                continue;
            if (rest.size() < shape.length) {
                waiting = true;
                continue;
            }
            // A frame that does not end in CR LF is not a command: resynchronise a byte later.
            if (rest.substr(shape.length - 2, 2) != kCrLf)
                continue;
            // Flushed before the command is taken, so the DROP line stands ahead of the command's
            // line, in the order the bytes arrived.
            flushDropped(out);
            takeCommand(static_cast<Kind>(k), rest.substr(0, shape.length), out);
            pos += shape.length;
            taken = true;
        }
        if (taken)
            continue;
        if (waiting)
            break;
        m_dropped.push_back(m_pending[pos]);
        ++pos;
    }
    m_pending.erase(0, pos);
    // Whatever followed the last command is discarded without a DROP line.
    if (m_gone)
        m_pending.clear();
    flushDropped(out);
    return out;
}

// Clears the collected bytes even when logging is off, so they cannot pile up. Since feed also
// ends with this call, junk spread over two calls gives two DROP lines.
void DeviceStandIn::flushDropped(FeedResult &out)
{
    if (!m_dropped.empty() && m_options.logDrops)
        out.logLines.push_back("DROP " + frames::toHex(m_dropped));
    m_dropped.clear();
}

void DeviceStandIn::takeCommand(Kind kind, std::string_view frame, FeedResult &out)
{
    // Counted before the options are consulted, so the limits include the current command:
    // silentFrom = 1 silences the very first one.
    ++m_commandsTaken;
    out.logLines.push_back(std::string(kShapes[static_cast<int>(kind)].name) + " " + frames::toHex(frame));

    int gapMs = 0;
    // Computed even when silent: a block is stored whether or not it is answered.
    const std::vector<std::string> answers = replies(kind, frame, gapMs);
    const bool silent = (m_options.silentFrom > 0 && m_commandsTaken >= m_options.silentFrom) ||
                        (m_options.connectOnly && kind != Kind::Connect);
    if (!silent) {
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const bool last = i + 1 == answers.size();
            // A glued reply skips emitReply and so gets no noise, gap or reply delay. It needs a
            // reply before it; a lone reply takes the normal path.
            const bool glued = m_options.glueFinal && kind == Kind::Program && i > 0 && last;
            if (glued)
                push({0, answers[i]}, out);
            else
                emitReply(answers[i], replyKinds(kind, i, last), i == 0 ? 0 : gapMs, out);
        }
    }
    // Checked after the replies are queued, and for silent commands too, so the last command's
    // answer still goes out before the port closes.
    if (m_options.exitAfter > 0 && m_commandsTaken >= m_options.exitAfter) {
        m_gone = true;
        out.goAway = true;
    }
}

// Builds the reply texts without timing or noise. Only the program command sets gapMs; the others
// leave the caller's value. A block also changes the image and its attempt count here, so call
// this once per command.
std::vector<std::string> DeviceStandIn::replies(Kind kind, std::string_view frame, int &gapMs)
{
    switch (kind) {
    case Kind::Connect: {
        const std::string bytes(m_options.deviceBytes.begin(), m_options.deviceBytes.end());
        auto sum = frames::byteSum(bytes);
        if (m_options.badConnectSum)
            sum = static_cast<std::uint8_t>(sum + 1);
        return {"ACK+Connect" + bytes + static_cast<char>(sum) + std::string(kCrLf)};
    }
    case Kind::Block:
        return {blockReply(frame)};
    case Kind::Check: {
        const auto sum = imageSum();
        // Low byte first: a sum of 0x1234 is sent as 0x34, 0x12, and swapCheck reverses that.
        char low = static_cast<char>(sum & 0xFF);
        char high = static_cast<char>(sum >> 8);
        if (m_options.swapCheck)
            std::swap(low, high);
        return {"ACK+CheckLib" + std::string{low, high} + std::string(kCrLf)};
    }
    case Kind::Program: {
        gapMs = m_options.progressGapMs;
        std::vector<std::string> list;
        // The two bytes after the percentage are not examined by the host.
        for (const auto &percent : m_options.progress)
            list.push_back("ACK+PP=" + percent + "  " + std::string(kCrLf));
        switch (m_options.programEnd) {
        case ProgramEnd::Complete:
            list.push_back("ACK+Complete" + std::string(kCrLf));
            break;
        case ProgramEnd::UnComplete:
            list.push_back("NAK+UnComple" + std::string(kCrLf));
            break;
        case ProgramEnd::Fault: {
            std::string code;
            // Most significant byte first, unlike the block address: 0x01020304 is sent as 01 02
            // 03 04. The space added below brings the reply to 14 bytes, the length of the other
            // program replies.
            for (int shift = 24; shift >= 0; shift -= 8)
                code.push_back(static_cast<char>((m_options.faultCode >> shift) & 0xFF));
            list.push_back("NAK+PP=" + code + " " + std::string(kCrLf));
            break;
        }
        case ProgramEnd::Silence:
            break;
        case ProgramEnd::UnknownHead:
            list.push_back(std::string(kUnknownHead) + std::string(kCrLf));
            break;
        }
        return list;
    }
    }
    return {};
}

std::string DeviceStandIn::blockReply(std::string_view frame)
{
    // Frame: head (11), address (4, least significant first), data (32), checksum, CR LF.
    const std::string_view addressBytes = frame.substr(11, 4);
    const std::string_view data = frame.substr(15, 32);
    std::uint32_t address = 0;
    // Starts at the last byte because the address arrives least significant first: 20 00 00 00
    // gives 32, the start of block 1.
    for (int i = 3; i >= 0; --i)
        address = (address << 8) | static_cast<std::uint8_t>(addressBytes[i]);

    // Bytes that would fall outside the image are not stored; the reply still reports
    // what was received.
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The first test keeps kImageSize - address from wrapping below zero. At address 5620 only
        // the first 12 of the 32 bytes are stored.
        if (address < kImageSize && i < kImageSize - address)
            m_image[address + i] = static_cast<std::uint8_t>(data[i]);
    }

    auto sum = static_cast<std::uint8_t>(frames::byteSum(addressBytes) + frames::byteSum(data));
    // Only addresses on a 32-byte boundary inside the image count as attempts (5632 / 32 = 176
    // blocks), so other addresses are never refused.
    if (address % 32 == 0 && address / 32 < m_blockAttempts.size()) {
        const int block = static_cast<int>(address / 32);
        // With refusedBlocks {3: 2}, block 3 gets a wrong checksum on attempts 1 and 2 and the
        // right one on attempt 3. The data has been stored each time.
        const int attempt = ++m_blockAttempts[block];
        const auto refused = m_options.refusedBlocks.find(block);
        if (refused != m_options.refusedBlocks.end() && attempt <= refused->second)
            sum = static_cast<std::uint8_t>(sum + 1);
    }
    return "ACK+Write32B" + std::string(1, static_cast<char>(sum)) + std::string(kCrLf);
}

unsigned DeviceStandIn::replyKinds(Kind kind, std::size_t index, bool last) const
{
    switch (kind) {
    case Kind::Connect:
        return unsigned(ReplyKind::Connect);
    case Kind::Block:
        return unsigned(ReplyKind::Block);
    case Kind::Check:
        return unsigned(ReplyKind::Check);
    case Kind::Program:
        break;
    }
    // After the progress replies comes the ending, unless the device falls silent.
    const bool ending = last && m_options.programEnd != ProgramEnd::Silence;
    unsigned kinds = ending ? unsigned(ReplyKind::Final) : unsigned(ReplyKind::Progress);
    // The first reply trades its Progress bit for FirstProgram but keeps Final, so a program
    // command without progress replies has both bits on its only reply.
    if (index == 0)
        kinds = (kinds & ~unsigned(ReplyKind::Progress)) | unsigned(ReplyKind::FirstProgram);
    return kinds;
}

void DeviceStandIn::emitReply(const std::string &reply, unsigned kinds, int leadMs, FeedResult &out) const
{
    int delay = leadMs + (m_commandsTaken >= m_options.delayFrom ? m_options.replyDelayMs : 0);
    if (!m_options.noise.empty() && (m_options.noiseBefore & kinds) != 0) {
        // The noise takes over the whole delay and the reply follows with none, so push can join
        // the two into one write.
        push({delay, m_options.noise}, out);
        delay = 0;
    }
    // Trickling wins over splitting. The first byte carries the reply's own delay and each later
    // one waits trickleMs.
    if (m_options.trickleMs > 0) {
        for (char byte : reply) {
            out.pieces.push_back({delay, std::string(1, byte)});
            delay = m_options.trickleMs;
        }
        return;
    }
    const auto split = static_cast<std::size_t>(m_options.splitAt);
    // A reply no longer than splitAt goes out whole. With splitAt = 5, a 14-byte reply becomes 5
    // bytes, then 9 after splitGapMs.
    if (split > 0 && split < reply.size()) {
        out.pieces.push_back({delay, reply.substr(0, split)});
        out.pieces.push_back({m_options.splitGapMs, reply.substr(split)});
    } else {
        push({delay, reply}, out);
    }
}

void DeviceStandIn::push(ReplyPiece piece, FeedResult &out) const
{
    // Bytes due at the same moment as the piece before them go out in the same
    // write, so the host receives them together whatever its timing.
    const bool keepApart = m_options.trickleMs > 0 || m_options.splitAt > 0;
    // Joins only within one FeedResult, so its first piece is always separate. Trickle and split
    // turn joining off, or their separate writes would merge again.
    if (piece.delayMs == 0 && !keepApart && !out.pieces.empty()) {
        out.pieces.back().bytes += piece.bytes;
        return;
    }
    out.pieces.push_back(std::move(piece));
}

} // namespace tpmsdevice
