/*
 * Turns the command line into run options and holds the help text. parseCommandLine builds a table
 * of rules, one per option, whose functions check the value with the helpers above them and store
 * it; the loop then matches the arguments to the rules in order and stops at the first refusal.
 * Options applied before a refusal stay in the result, so a caller has to look at the error first.
 * The help text and the refusal messages repeat names, limits and defaults by hand, so an option
 * changed in the table has to be changed there too.
 */
#include "tools/tpms-device/DeviceOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>

namespace tpmsdevice {

namespace {

// Bounds the block number of --refuse-block; the message there and the help text spell the last
// block, 175, as a literal.
constexpr int kBlockCount = 176;
// Ten minutes, the upper limit of the options given in milliseconds. The refusal messages repeat
// the number.
constexpr int kMaxMs = 600000;
// Upper limit for command numbers and repeat counts, well inside the range of int.
constexpr int kMaxCount = 1000000;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only for characters that isHexDigit accepts: whatever is no digit and no small letter is taken
// for 'A' to 'F'.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Even number of hex digits to bytes; nullopt on anything else.
std::optional<std::string> hexToBytes(std::string_view text)
{
    // An empty text passes and gives empty bytes, not a refusal, so callers that need bytes check
    // the size themselves.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!isHexDigit(text[i]) || !isHexDigit(text[i + 1]))
            return std::nullopt;
        // "4E" becomes 4 * 16 + 14 = 78. Values above 127 turn negative where char is signed, so
        // users of the bytes cast them to an unsigned type before calculating.
        bytes.push_back(static_cast<char>(hexValue(text[i]) * 16 + hexValue(text[i + 1])));
    }
    return bytes;
}

// Accepts a text only if the whole of it is a decimal number from low to high, both included.
// from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused.
std::optional<int> toInt(std::string_view text, int low, int high)
{
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr short of the end means trailing characters, as in "12x"; ec reports a text without
    // digits or a number too large for int.
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// "A:B" with both parts integers in their ranges.
std::optional<std::pair<int, int>> toPair(std::string_view text, int lowA, int highA, int lowB, int highB)
{
    // Splits at the first colon. A second one ends up in the right-hand part, where toInt refuses
    // it, so "3:2:1" is no pair.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto a = toInt(text.substr(0, colon), lowA, highA);
    const auto b = toInt(text.substr(colon + 1), lowB, highB);
    if (!a || !b)
        return std::nullopt;
    return std::make_pair(*a, *b);
}

// Comma list of percentages: 1 to 3 digits are zero-padded, any other item must be exactly
// three printable characters (to send the host a percentage that is not a number).
std::optional<std::vector<std::string>> toProgress(std::string_view text)
{
    std::vector<std::string> items;
    // An empty list is a valid answer here, meaning no progress replies; a refusal is nullopt.
    if (text.empty() || text == "none")
        return items;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const auto item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // Also catches a doubled or trailing comma, which leaves an empty item.
        if (item.empty() || item.size() > 3)
            return std::nullopt;
        bool digits = true;
        for (char c : item) {
            if (c < 0x20 || c > 0x7E || c == ',')
                return std::nullopt;
            digits = digits && c >= '0' && c <= '9';
        }
        // Each stored item is three characters long: "0,50,100" gives "000", "050" and "100".
        // "abc" is kept as it is, while "ab" is refused because only digits are padded.
        if (digits)
            items.push_back(std::string(3 - item.size(), '0') + std::string(item));
        else if (item.size() == 3)
            items.emplace_back(item);
        else
            return std::nullopt;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// Comma list of reply kinds as ReplyKind bits; nullopt on an unknown or empty item.
std::optional<unsigned> toReplyKinds(std::string_view text)
{
    // The option's words are not all the names of the bits: "program" stands for the first reply
    // to the program command, not for all of them.
    static constexpr std::pair<std::string_view, ReplyKind> kNames[] = {
        {"connect", ReplyKind::Connect},      {"block", ReplyKind::Block},       {"check", ReplyKind::Check},
        {"program", ReplyKind::FirstProgram}, {"progress", ReplyKind::Progress}, {"final", ReplyKind::Final},
    };
    unsigned kinds = 0;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const auto item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        const auto known = std::find_if(std::begin(kNames), std::end(kNames),
                                        [item](const auto &entry) { return entry.first == item; });
        if (known == std::end(kNames))
            return std::nullopt;
        // Kinds are collected as bits, so order does not matter and a word given twice changes
        // nothing.
        kinds |= static_cast<unsigned>(known->second);
        if (comma == std::string_view::npos)
            return kinds;
        start = comma + 1;
    }
}

// One option: its name without the dashes, whether it takes a value, and what it does with it. An
// option without a value gets an empty view.
struct OptionRule
{
    std::string_view name;
    bool takesValue;
    // Applies the option; returns the reason for a refusal, or an empty text.
    std::function<std::string(RunOptions &, std::string_view)> apply;
};

// The four options that choose how programming ends exclude each other. endChosen records that one
// was given, which programEnd alone cannot tell from its default. Repeating the same choice is
// accepted, a different one is refused.
std::string setProgramEnd(RunOptions &o, ProgramEnd end, bool &endChosen)
{
    if (endChosen && o.device.programEnd != end)
        return "only one of --progress-then-silence, --fault, --uncomplete, --unknown-head may be given";
    endChosen = true;
    o.device.programEnd = end;
    return {};
}

} // namespace

// Reads the arguments from left to right, so where two options set the same field the later one
// wins. On a refusal it returns at once with the reason in error; the arguments after it are not
// looked at.
CommandLine parseCommandLine(const std::vector<std::string> &args)
{
    CommandLine result;
    // Shared by the rules below, which capture it by reference; it has to be declared before them
    // and live through the loop.
    bool endChosen = false;
    bool &helpRequested = result.helpRequested;

    const std::vector<OptionRule> rules = {
        {"help", false,
         [&](RunOptions &, std::string_view) {
             // Only noted: parsing goes on, so a bad option after --help still ends in an error.
             helpRequested = true;
             return std::string();
         }},
        {"link", true,
         [](RunOptions &o, std::string_view v) {
             o.linkPath = v;
             return v.empty() ? std::string("--link needs a path") : std::string();
         }},
        {"log", true,
         [](RunOptions &o, std::string_view v) {
             o.logPath = v;
             return v.empty() ? std::string("--log needs a file name") : std::string();
         }},
        {"log-drops", false,
         [](RunOptions &o, std::string_view) {
             o.device.logDrops = true;
             return std::string();
         }},
        {"image-out", true,
         [](RunOptions &o, std::string_view v) {
             o.imagePath = v;
             return v.empty() ? std::string("--image-out needs a file name") : std::string();
         }},
        {"lifetime", true,
         [](RunOptions &o, std::string_view v) {
             const auto n = toInt(v, 1, 86400);
             // The fallback only fills the field when the number is refused; the reason returned
             // next ends the parsing. The other numeric options work the same way.
             o.lifetimeSeconds = n.value_or(0);
             return n ? std::string()
                      : "--lifetime wants seconds from 1 to 86400, not '" + std::string(v) + "'";
         }},
        {"device-bytes", true,
         [](RunOptions &o, std::string_view v) {
             const auto bytes = hexToBytes(v);
             // 24 digits make the 12 bytes; the size check must come before the copy loop, which
             // reads exactly that many.
             if (!bytes || bytes->size() != 12)
                 return "--device-bytes wants 24 hex digits, not '" + std::string(v) + "'";
             for (std::size_t i = 0; i < 12; ++i)
                 o.device.deviceBytes[i] = static_cast<std::uint8_t>((*bytes)[i]);
             return std::string();
         }},
        {"bad-connect-sum", false,
         [](RunOptions &o, std::string_view) {
             o.device.badConnectSum = true;
             return std::string();
         }},
        {"refuse-block", true,
         [](RunOptions &o, std::string_view v) {
             // "3:2" asks for two refusals of block 3. Naming another block adds to the set,
             // naming the same one again replaces its count.
             const auto p = toPair(v, 0, kBlockCount - 1, 1, kMaxCount);
             if (!p)
                 return "--refuse-block wants BLOCK:TIMES (block 0 to 175, times 1 or more), not '" +
                        std::string(v) + "'";
             o.device.refusedBlocks[p->first] = p->second;
             return std::string();
         }},
        {"swap-check", false,
         [](RunOptions &o, std::string_view) {
             o.device.swapCheck = true;
             return std::string();
         }},
        {"split", true,
         [](RunOptions &o, std::string_view v) {
             // The gap may be 0, but the first piece has at least one byte.
             const auto p = toPair(v, 1, 1000, 0, kMaxMs);
             if (!p)
                 return "--split wants BYTES:MS (bytes 1 or more), not '" + std::string(v) + "'";
             o.device.splitAt = p->first;
             o.device.splitGapMs = p->second;
             return std::string();
         }},
        {"delay", true,
         [](RunOptions &o, std::string_view v) {
             const auto n = toInt(v, 0, kMaxMs);
             o.device.replyDelayMs = n.value_or(0);
             return n ? std::string()
                      : "--delay wants milliseconds from 0 to 600000, not '" + std::string(v) + "'";
         }},
        {"delay-from", true,
         [](RunOptions &o, std::string_view v) {
             const auto n = toInt(v, 1, kMaxCount);
             o.device.delayFrom = n.value_or(1);
             return n ? std::string()
                      : "--delay-from wants a command number from 1, not '" + std::string(v) + "'";
         }},
        {"noise", true,
         [](RunOptions &o, std::string_view v) {
             const auto bytes = hexToBytes(v);
             // hexToBytes lets an empty text through, so it is refused here.
             if (!bytes || bytes->empty())
                 return "--noise wants an even number of hex digits, not '" + std::string(v) + "'";
             o.device.noise = *bytes;
             return std::string();
         }},
        {"noise-before", true,
         [](RunOptions &o, std::string_view v) {
             const auto kinds = toReplyKinds(v);
             o.device.noiseBefore = kinds.value_or(kEveryReply);
             return kinds ? std::string()
                          : "--noise-before wants a comma list of connect, block, check, program, progress, "
                            "final, not '" +
                                std::string(v) + "'";
         }},
        {"silent", false,
         [](RunOptions &o, std::string_view) {
             // The same as --silent-from 1; both write this field.
             o.device.silentFrom = 1;
             return std::string();
         }},
        {"silent-from", true,
         [](RunOptions &o, std::string_view v) {
             const auto n = toInt(v, 1, kMaxCount);
             o.device.silentFrom = n.value_or(0);
             return n ? std::string()
                      : "--silent-from wants a command number from 1, not '" + std::string(v) + "'";
         }},
        {"connect-only", false,
         [](RunOptions &o, std::string_view) {
             o.device.connectOnly = true;
             return std::string();
         }},
        {"progress", true,
         [](RunOptions &o, std::string_view v) {
             const auto items = toProgress(v);
             if (!items)
                 return "--progress wants a comma list of numbers 0 to 999 or 3-character items, or none, "
                        "not '" +
                        std::string(v) + "'";
             o.device.progress = *items;
             return std::string();
         }},
        {"progress-gap", true,
         [](RunOptions &o, std::string_view v) {
             // 0 is allowed here, unlike for --trickle, and means that the replies go out in one
             // write.
             const auto n = toInt(v, 0, kMaxMs);
             o.device.progressGapMs = n.value_or(0);
             return n ? std::string()
                      : "--progress-gap wants milliseconds from 0 to 600000, not '" + std::string(v) + "'";
         }},
        {"glue-final", false,
         [](RunOptions &o, std::string_view) {
             o.device.glueFinal = true;
             return std::string();
         }},
        {"trickle", true,
         [](RunOptions &o, std::string_view v) {
             const auto n = toInt(v, 1, kMaxMs);
             o.device.trickleMs = n.value_or(0);
             return n ? std::string()
                      : "--trickle wants milliseconds from 1 to 600000, not '" + std::string(v) + "'";
         }},
        {"progress-then-silence", false,
         [&](RunOptions &o, std::string_view) { return setProgramEnd(o, ProgramEnd::Silence, endChosen); }},
        {"fault", true,
         [&](RunOptions &o, std::string_view v) {
             const auto bytes = hexToBytes(v);
             if (!bytes || bytes->size() != 4)
                 return "--fault wants 8 hex digits, not '" + std::string(v) + "'";
             o.device.faultCode = 0;
             // Builds the code with the first byte highest: "01020304" gives 0x01020304. Without
             // the cast a byte such as FF could be sign-extended and set all the bits above it.
             for (char c : *bytes)
                 o.device.faultCode = (o.device.faultCode << 8) | static_cast<std::uint8_t>(c);
             return setProgramEnd(o, ProgramEnd::Fault, endChosen);
         }},
        {"uncomplete", false,
         [&](RunOptions &o, std::string_view) {
             return setProgramEnd(o, ProgramEnd::UnComplete, endChosen);
         }},
        {"unknown-head", false,
         [&](RunOptions &o, std::string_view) {
             return setProgramEnd(o, ProgramEnd::UnknownHead, endChosen);
         }},
        {"exit-after", true,
         [](RunOptions &o, std::string_view v) {
             const auto n = toInt(v, 1, kMaxCount);
             o.device.exitAfter = n.value_or(0);
             return n ? std::string()
                      : "--exit-after wants a command count from 1, not '" + std::string(v) + "'";
         }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Rewritten before the check for two dashes, which would refuse the short form.
        if (arg == "-h")
            arg = "--help";
        if (arg.substr(0, 2) != "--") {
            result.error = "unexpected argument '" + std::string(arg) + "'";
            return result;
        }
        std::string_view name = arg.substr(2);
        // Kept apart from an empty text: "--log=" has a value, an empty one, and gets that
        // option's own message, while a bare "--log" looks to the next argument.
        std::optional<std::string_view> inlineValue;
        // Only the first '=' separates, so a value may hold more of them: "--link=a=b" gives the
        // path "a=b".
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionRule *rule = nullptr;
        for (const auto &candidate : rules) {
            // The whole name has to match, so "log" does not pick up "log-drops" and shortened
            // names are unknown. The names in the table are unique; with a duplicate the last rule
            // would win.
            if (candidate.name == name)
                rule = &candidate;
        }
        if (!rule) {
            result.error = "unknown option '--" + std::string(name) + "' (see --help)";
            return result;
        }
        std::string_view value;
        if (rule->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, so "--log --silent" logs to a
                // file named "--silent". Advancing i keeps the value from being read as an option.
                value = args[++i];
            } else {
                result.error = "--" + std::string(name) + " needs a value";
                return result;
            }
        } else if (inlineValue) {
            // Refused rather than ignored, so that "--silent=3" is not taken for "--silent".
            result.error = "--" + std::string(name) + " takes no value";
            return result;
        }
        // The value is checked and stored in one step, and a non-empty reason is the only sign of
        // refusal.
        if (std::string reason = rule->apply(result.options, value); !reason.empty()) {
            result.error = reason;
            return result;
        }
    }
    return result;
}

// The text is a raw string, so its line breaks and columns appear as typed here. A closing bracket
// followed directly by a double quote would end it early.
std::string usageText()
{
    return R"(Usage: tpms-device [OPTIONS]

A programming-device stand-in on a pseudo-terminal. Prints the path of its port on the
first line of its output, then answers the device commands sent to that port until it is
stopped with SIGTERM or SIGINT (exit status 0).

Port, log and lifetime:
  --link PATH             also make PATH a symbolic link to the port (an existing link is
                          replaced; the link is removed on exit)
  --log FILE              append one line per command taken: its name, a space and the whole
                          frame in upper-case hex, e.g. "CN+CheckLib 434E2B436865636B4C69620D0A"
  --log-drops             also log bytes dropped as noise, as "DROP <hex>" lines
  --image-out FILE        write the 5632 image bytes to FILE on exit
  --lifetime SEC          exit (status 0) after SEC seconds
  --exit-after N          go away after the N-th command: answer it, then exit and close the port
  --device-bytes HEX24    the 12 device bytes of the connect reply (default: ASCII "123456789ABC")

Faults:
  --bad-connect-sum       the connect reply carries a wrong checksum
  --refuse-block K:T      the first T attempts at block K (0-175) get a wrong block checksum
                          (may be given for several blocks)
  --swap-check            the check reply sends its 16-bit sum high byte first
  --split N:D             every reply goes out in two pieces: N bytes, the rest D ms later
  --delay MS              wait MS milliseconds before every reply
  --delay-from N          the delay starts with the N-th command (counted from 1, all kinds)
  --noise HEX             write these bytes just before every reply
  --noise-before LIST     only before these replies, comma separated: connect, block, check,
                          program (the program command's first reply), progress (a later
                          progress reply), final (the program command's last reply)
  --silent                never answer (commands are still taken and logged)
  --silent-from N         no answer from the N-th command on (counted from 1, all kinds)
  --connect-only          answer only the connect command, no other command
  --progress LIST         progress percentages for the program command, comma separated
                          (default 0,50,100; "none" for no progress reply; an item of three
                          non-digit characters is sent as is)
  --progress-gap MS       pause between the program command's replies (default 20; 0 sends
                          them all in one write)
  --glue-final            the program command's last reply goes out in one write with the
                          progress reply before it
  --trickle MS            every reply goes out byte by byte, MS milliseconds apart
  --progress-then-silence progress replies, then nothing
  --fault HEX8            progress replies, then "NAK+PP=" with this fault code (MSB first)
  --uncomplete            progress replies, then "NAK+UnComple"
  --unknown-head          progress replies, then a 14-byte reply "ACK+Unknown?" CR LF
  --help, -h              show this text

Options take their value as the next argument or after "=" (--delay=300).
A bad option prints a one-line reason and exits with status 2.
)";
}

} // namespace tpmsdevice
