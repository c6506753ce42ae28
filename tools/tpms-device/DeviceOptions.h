#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tpmsdevice {

// How the stand-in ends its answer to the program command, after its progress replies.
enum class ProgramEnd {
    Complete,    // "ACK+Complete"
    UnComplete,  // "NAK+UnComple"
    Fault,       // "NAK+PP=" with a 32-bit fault code
    Silence,     // nothing after the progress replies
    UnknownHead, // a 14-byte reply with a head the host does not know
};

// The replies the noise may go before. A program command's first reply is its
// first progress reply, or its last reply when there is no progress.
enum class ReplyKind : unsigned {
    Connect = 1u << 0,
    Block = 1u << 1,
    Check = 1u << 2,
    FirstProgram = 1u << 3, // the program command's first reply
    Progress = 1u << 4,     // a progress reply after the first
    Final = 1u << 5,        // the program command's last reply
};
inline constexpr unsigned kEveryReply = (1u << 6) - 1;

// Everything that shapes the device's answers, including the injected faults.
struct DeviceOptions
{
    std::array<std::uint8_t, 12> deviceBytes{'1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C'};

    bool badConnectSum = false;
    std::map<int, int> refusedBlocks; // block index -> how many first attempts get a wrong checksum
    bool swapCheck = false;

    int splitAt = 0; // 0: replies go out whole; N: first N bytes, the rest splitGapMs later
    int splitGapMs = 0;
    int replyDelayMs = 0;
    int delayFrom = 1;                  // the delay applies from the N-th command taken on (counted from 1)
    std::string noise;                  // bytes written just before every reply of `noiseBefore`
    unsigned noiseBefore = kEveryReply; // ReplyKind bits
    int trickleMs = 0;                  // 0: each reply in one write; N: byte by byte, N ms apart

    int silentFrom = 0; // 0: always answer; N: no answer from the N-th command taken on (counted from 1)
    bool connectOnly = false;

    std::vector<std::string> progress{"000", "050", "100"}; // each exactly 3 characters
    int progressGapMs = 20;
    bool glueFinal = false; // the program command's last reply goes out with the progress before it
    ProgramEnd programEnd = ProgramEnd::Complete;
    std::uint32_t faultCode = 0;

    int exitAfter = 0; // 0: run until told to stop; N: go away after the N-th command taken
    bool logDrops = false;
};

// What the program itself does around the device: port link, log, image dump, lifetime.
struct RunOptions
{
    DeviceOptions device;
    std::string linkPath;
    std::string logPath;
    std::string imagePath;
    int lifetimeSeconds = 0; // 0: no limit
};

struct CommandLine
{
    RunOptions options;
    bool helpRequested = false;
    std::string error; // non-empty: the one-line reason the command line was refused
};

// Parses the arguments after the program name. Never throws; a refusal fills `error`.
CommandLine parseCommandLine(const std::vector<std::string> &args);

std::string usageText();

} // namespace tpmsdevice
