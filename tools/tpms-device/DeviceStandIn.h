#pragma once

#include "tools/tpms-device/DeviceOptions.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tpmsdevice {

inline constexpr std::size_t kImageSize = 5632;

// One write to the port, due `delayMs` after the piece before it (the first piece of a
// FeedResult: after the moment the bytes were fed, or after output still waiting).
struct ReplyPiece
{
    int delayMs = 0;
    std::string bytes;
};

struct FeedResult
{
    std::vector<ReplyPiece> pieces;
    std::vector<std::string> logLines; // without line ends
    bool goAway = false;               // write the pieces, then close the port and exit
};

// The programming device without its port: fed the bytes received from the host, it
// answers with the replies (and injected faults) the options ask for and keeps the image.
class DeviceStandIn
{
public:
    explicit DeviceStandIn(DeviceOptions options = {});

    FeedResult feed(std::string_view bytes);

    const std::array<std::uint8_t, kImageSize> &image() const { return m_image; }
    std::uint16_t imageSum() const;
    int commandsTaken() const { return m_commandsTaken; }
    bool gone() const { return m_gone; }

private:
    enum class Kind { Connect, Block, Check, Program };

    void takeCommand(Kind kind, std::string_view frame, FeedResult &out);
    std::vector<std::string> replies(Kind kind, std::string_view frame, int &gapMs);
    std::string blockReply(std::string_view frame);
    // The ReplyKind bits of the `index`-th reply to a command of `kind`.
    unsigned replyKinds(Kind kind, std::size_t index, bool last) const;
    void emitReply(const std::string &reply, unsigned kinds, int leadMs, FeedResult &out) const;
    void push(ReplyPiece piece, FeedResult &out) const;
    void flushDropped(FeedResult &out);

    DeviceOptions m_options;
    std::array<std::uint8_t, kImageSize> m_image{};
    std::string m_pending;
    std::string m_dropped;
    std::vector<int> m_blockAttempts = std::vector<int>(176, 0);
    int m_commandsTaken = 0;
    bool m_gone = false;
};

namespace frames {
std::uint8_t byteSum(std::string_view bytes);
std::string toHex(std::string_view bytes);
} // namespace frames

} // namespace tpmsdevice
