#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Every frame between Burnix and the programming device: the four commands it
// sends and the replies it expects. Commands end in CR LF; every reply has a
// fixed length for what is awaited, so the parsers below refuse anything of
// another length, and ReplyReader cuts the received stream into replies.
namespace DeviceFrames {

// Which reply the link waits for.
enum class Awaited { Connect, Block, Check, Program };

// The fixed length of that reply, CR LF included.
int replyLength(Awaited awaited);

// "AT+Connect", asked of each port in turn.
QByteArray connectCommand();

inline const QByteArray kBlockHead = QByteArrayLiteral("CN+Write32B");

// "CN+Write32B": the block's address (4 bytes, least significant first), its
// 32 data bytes, their checksum and CR LF, 50 bytes together. The parts are
// the five writes the command goes out in.
QList<QByteArray> blockCommandParts(quint32 address, const QByteArray &data);
QByteArray blockCommand(quint32 address, const QByteArray &data);
// The address as the block command carries it.
QByteArray blockAddress(quint32 address);
// The byte sum of the address field and the data: what the device echoes.
quint8 blockChecksum(quint32 address, const QByteArray &data);

// "CN+CheckLib": the device sums the library it holds.
QByteArray checkCommand();

// "AT+ProgramOne": two zero bytes, the four identifier bytes, their byte sum.
QByteArray programCommand(const QByteArray &idBytes);

// "ACK+Connect", the device's 12-byte name and its byte sum: the name, or
// nothing when the head, the sum or the line end is wrong.
std::optional<QByteArray> connectReply(const QByteArray &reply);

// "ACK+Write32B" and the checksum the device worked out for the block.
std::optional<quint8> blockReply(const QByteArray &reply);

// "ACK+CheckLib" and the library's 2-byte sum, low byte first.
std::optional<QByteArray> checkReply(const QByteArray &reply);

struct ProgramReply
{
    enum class Kind {
        Failed,   // "NAK+UnComple", or any reply without its line end
        Complete, // "ACK+Complete"
        Fault,    // "NAK+PP=" with a 4-byte fault code
        Progress, // "ACK+PP=" with a percentage in three characters
        Unknown,  // a head nobody knows
    };
    Kind kind = Kind::Unknown;
    // Progress: 0 to 100; -1 when the three characters are no number.
    int percent = -1;
    // Fault: signed, most significant byte first.
    qint32 faultCode = 0;
};

// The device's answers while it programs a sensor; nothing for another length.
std::optional<ProgramReply> programReply(const QByteArray &reply);

// The bytes received since the last command, read as a stream of replies: a
// link may hand over a reply in pieces, or several replies (a progress report
// and the final one) in one block, whatever the timing. Each complete reply is
// taken from the front as soon as it is whole; a partial one waits for the
// rest. Every reply begins with one of two heads, "ACK+" or "NAK+", so bytes
// before a head (line noise, an adapter's power-up byte, the tail of a cut
// reply) begin no reply and are dropped; from a head on, the reply is taken at
// the awaited length whatever it holds, for the parsers above to refuse, and
// one that never makes up its length waits for the time-out.
class ReplyReader
{
public:
    void append(const QByteArray &bytes) { m_stream += bytes; }
    // A new command goes out: whatever came before answers nothing now.
    void clear() { m_stream.clear(); }
    // The next whole reply of what is awaited, or nothing while it is partial.
    std::optional<QByteArray> take(Awaited awaited);
    qsizetype pending() const { return m_stream.size(); }

private:
    void dropToHead();

    QByteArray m_stream;
};

} // namespace DeviceFrames
