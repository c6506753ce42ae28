/*
 * Builds outgoing commands as raw bytes and turns received bytes back into checked values.
 * ReplyReader gathers what arrives, drops what cannot start a reply and cuts off a piece of the
 * awaited length; the parser for that command then tests the piece and returns an empty optional
 * when it does not fit. Reader and parsers both measure by replyLength. Apart from the reader's
 * buffer, nothing here changes state between calls.
 */
#include "flasher/core/DeviceFrames.h"

#include "common/DataMath.h"

#include <QtEndian>

namespace DeviceFrames {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// What every reply begins with, a refusal as much as an acknowledgement.
const QByteArray kReplyHeads[] = {QByteArrayLiteral("ACK+"), QByteArrayLiteral("NAK+")};

// `bytes` begin with a reply head, or are the start of one still arriving.
bool mayBeginReply(QByteArrayView bytes)
{
    // Compares only as many bytes as both sides have, so a lone "A" or "NAK" at the end of the
    // stream still counts as a possible head, while "AT" does not.
    for (const QByteArray &head : kReplyHeads) {
        const qsizetype n = qMin(bytes.size(), head.size());
        if (bytes.first(n) == QByteArrayView(head).first(n))
            return true;
    }
    return false;
}

// A reply of the awaited length that starts with `head` and ends the line.
bool framed(const QByteArray &reply, Awaited awaited, const char *head)
{
    return reply.size() == replyLength(awaited) && reply.startsWith(head) && reply.endsWith(kCrLf);
}

} // namespace

int replyLength(Awaited awaited)
{
    // Head, payload and CR LF added up: connect is 11 + 12 + 1 + 2 = 26, block 12 + 1 + 2 = 15,
    // check 12 + 2 + 2 = 16. The parsers' fixed offsets depend on these sums.
    switch (awaited) {
    case Awaited::Connect:
        return 26;
    case Awaited::Block:
        return 15;
    case Awaited::Check:
        return 16;
    case Awaited::Program:
        return 14;
    }
    return 0;
}

QByteArray connectCommand()
{
    return QByteArrayLiteral("AT+Connect") + kCrLf;
}

QByteArray blockAddress(quint32 address)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(address, bytes.data());
    return bytes;
}

quint8 blockChecksum(quint32 address, const QByteArray &data)
{
    return quint8(DataMath::ByteSum(blockAddress(address) + data));
}

QList<QByteArray> blockCommandParts(quint32 address, const QByteArray &data)
{
    return {kBlockHead, blockAddress(address), data, QByteArray(1, char(blockChecksum(address, data))),
            kCrLf};
}

QByteArray blockCommand(quint32 address, const QByteArray &data)
{
    QByteArray command;
    for (const QByteArray &part : blockCommandParts(address, data))
        command += part;
    return command;
}

QByteArray checkCommand()
{
    return QByteArrayLiteral("CN+CheckLib") + kCrLf;
}

QByteArray programCommand(const QByteArray &idBytes)
{
    const QByteArray payload = QByteArray(2, '\0') + idBytes;
    return QByteArrayLiteral("AT+ProgramOne") + payload + char(DataMath::ByteSum(payload)) + kCrLf;
}

std::optional<QByteArray> connectReply(const QByteArray &reply)
{
    if (!framed(reply, Awaited::Connect, "ACK+Connect"))
        return std::nullopt;
    const QByteArray device = reply.mid(11, 12);
    // The name fills bytes 11 to 22 and its sum is byte 23. The cast matters where char is signed:
    // a sum of 0x80 or more would compare as negative.
    if (quint8(reply[23]) != DataMath::ByteSum(device))
        return std::nullopt;
    return device;
}

std::optional<quint8> blockReply(const QByteArray &reply)
{
    if (!framed(reply, Awaited::Block, "ACK+Write32B"))
        return std::nullopt;
    return quint8(reply[12]);
}

std::optional<QByteArray> checkReply(const QByteArray &reply)
{
    if (!framed(reply, Awaited::Check, "ACK+CheckLib"))
        return std::nullopt;
    return reply.mid(12, 2);
}

std::optional<ProgramReply> programReply(const QByteArray &reply)
{
    if (reply.size() != replyLength(Awaited::Program))
        return std::nullopt;
    ProgramReply r;
    // Tested before the other heads, so that "ACK+Complete" with a damaged line end counts as
    // Failed, not Complete.
    if (reply.startsWith("NAK+UnComple") || !reply.endsWith(kCrLf)) {
        r.kind = ProgramReply::Kind::Failed;
    } else if (reply.startsWith("ACK+Complete")) {
        r.kind = ProgramReply::Kind::Complete;
    } else if (reply.startsWith("NAK+PP=")) {
        r.kind = ProgramReply::Kind::Fault;
        // The length test above keeps these four bytes inside the reply; FF FF FF FE reads as -2.
        r.faultCode = qFromBigEndian<qint32>(reply.constData() + 7);
    } else if (reply.startsWith("ACK+PP=")) {
        r.kind = ProgramReply::Kind::Progress;
        // Three characters, blanks not allowed in place of digits: " 50" is no percentage.
        const QByteArray digits = reply.mid(7, 3);
        bool ok = false;
        const int percent = digits.toInt(&ok);
        // toInt itself skips surrounding blanks, hence the length test after trimming; "050" gives
        // 50, and "-05" passes but is raised to 0.
        if (ok && digits.trimmed().size() == 3)
            r.percent = qBound(0, percent, 100);
    }
    return r;
}

void ReplyReader::dropToHead()
{
    // Only bytes that cannot begin a reply go: a genuine reply, a refusal
    // included, always starts at a head and is never skipped.
    qsizetype start = 0;
    while (start < m_stream.size() && !mayBeginReply(QByteArrayView(m_stream).sliced(start)))
        ++start;
    m_stream.remove(0, start);
}

std::optional<QByteArray> ReplyReader::take(Awaited awaited)
{
    // Needed on each call, since noise may follow a reply just taken. When 28 bytes hold two
    // 14-byte program replies, two calls return them in order.
    dropToHead();
    const int length = replyLength(awaited);
    if (m_stream.size() < length)
        return std::nullopt;
    QByteArray reply = m_stream.left(length);
    m_stream.remove(0, length);
    return reply;
}

} // namespace DeviceFrames
