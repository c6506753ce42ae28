#include "viewer/core/LikeMatch.h"

#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace LikeMatch {

namespace {

constexpr char32_t kAll = U'%';
constexpr char32_t kOne = U'_';
// How many steps a match takes between two looks at the cancel flag.
constexpr unsigned kCancelCheckSteps = 1u << 14;

// The next character of a UTF-8 text, read as the library reads it: a lead
// byte takes every continuation byte after it, and what comes out below 0x80,
// as a surrogate or as U+FFFE/U+FFFF is U+FFFD. A stray continuation byte is a
// character of its own.
char32_t next(std::string_view text, size_t &pos)
{
    uint32_t c = static_cast<unsigned char>(text[pos++]);
    if (c < 0xC0)
        return c;
    // The bits a lead byte gives: 5 for 110xxxxx, 4, 3, then 2 and 1 for the
    // five- and six-byte forms, none for 0xFE and 0xFF.
    if (c < 0xE0)
        c &= 0x1F;
    else if (c < 0xF0)
        c &= 0x0F;
    else if (c < 0xF8)
        c &= 0x07;
    else if (c < 0xFC)
        c &= 0x03;
    else if (c < 0xFE)
        c &= 0x01;
    else
        c = 0;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        c = (c << 6) + (static_cast<unsigned char>(text[pos++]) & 0x3F);
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    return c;
}

// Characters the library counts in a text: a lead byte and its continuation
// bytes are one.
size_t characterCount(std::string_view text)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count)
        next(text, pos);
    return count;
}

char32_t lowerAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

char32_t upperAscii(char32_t c)
{
    return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
}

// The text up to its first NUL, as a C string reads.
std::string_view untilNul(std::string_view text)
{
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

struct Token
{
    enum Kind { Any, One, Literal } kind;
    char32_t c = 0;
};

constexpr uint64_t kHighBits = 0x8080808080808080u;

// Whether the eight bytes at `at` are all ASCII.
bool asciiWord(const char *at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return (word & kHighBits) == 0;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes of a character in the one form every matched text is brought to:
// UTF-8 as it is written, stretched to 31 bits by the five- and six-byte forms
// and to 32 by a lead byte 0xFE with six continuation bytes. Every character
// has one form and no form is the start of another, so equal characters are
// equal bytes and a run of them found as bytes starts and ends on characters.
size_t encode(char32_t c, char *out)
{
    const uint32_t v = c;
    if (v < 0x80) {
        out[0] = char(v);
        return 1;
    }
    int extra = 6;
    unsigned lead = 0xFE;
    if (v < 0x800) {
        extra = 1;
        lead = 0xC0;
    } else if (v < 0x10000) {
        extra = 2;
        lead = 0xE0;
    } else if (v < 0x200000) {
        extra = 3;
        lead = 0xF0;
    } else if (v < 0x4000000) {
        extra = 4;
        lead = 0xF8;
    } else if (v < 0x80000000) {
        extra = 5;
        lead = 0xFC;
    }
    out[0] = char(lead | (extra == 6 ? 0 : v >> (6 * extra)));
    for (int i = 1; i <= extra; ++i)
        out[i] = char(0x80 | ((uint64_t(v) >> (6 * (extra - i))) & 0x3F));
    return size_t(extra) + 1;
}

constexpr size_t kMostBytes = 7;

char lowerByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return char(b - unsigned('A') < 26u ? b + ('a' - 'A') : b);
}

// `count` bytes copied with their ASCII letters in lower case, eight at a time:
// the high bit of each byte of `upper` tells a byte from 'A' to 'Z'.
void copyLower(const char *in, char *out, size_t count)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, in + i, sizeof word);
        const uint64_t low = word & ~kHighBits; // no carry from byte to byte below
        const uint64_t fromA = low + (0x80 - 'A') * ones;
        const uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;
        const uint64_t upper = fromA & ~pastZ & ~word & kHighBits;
        word |= upper >> 2; // 0x80 >> 2 is 'a' - 'A'
        std::memcpy(out + i, &word, sizeof word);
    }
    for (; i < count; ++i)
        out[i] = lowerByte(in[i]);
}

// Whether a text is in that form already: what the library reads from it is
// what its bytes say (valid UTF-8 without surrogates, U+FFFE or U+FFFF).
bool inOneForm(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        if (text.size() - pos >= sizeof(uint64_t) && asciiWord(text.data() + pos)) {
            pos += sizeof(uint64_t);
            continue;
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t start = pos;
        char form[kMostBytes];
        const size_t bytes = encode(next(text, pos), form);
        if (bytes != pos - start || std::memcmp(form, text.data() + start, bytes) != 0)
            return false;
    }
    return true;
}

// The work a match does, counted so that the cancel flag is read now and then.
class Budget
{
public:
    explicit Budget(const std::atomic<bool> *cancel) : m_cancel(cancel) {}

    // False once the flag was found set.
    bool spend(size_t work)
    {
        m_work += work;
        if (m_work >= kCancelCheckSteps) {
            m_work = 0;
            if (m_cancel && m_cancel->load(std::memory_order_relaxed))
                m_stopped = true;
        }
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    const std::atomic<bool> *m_cancel;
    size_t m_work = 0;
    bool m_stopped = false;
};

constexpr size_t kNowhere = std::string_view::npos;

// Where the text is `count` characters after `pos`, or kNowhere past its end.
size_t advance(std::string_view text, size_t pos, size_t count)
{
    // Eight ASCII bytes are eight characters.
    constexpr size_t kWord = sizeof(uint64_t);
    for (; count >= kWord && text.size() - pos >= kWord && asciiWord(text.data() + pos); pos += kWord)
        count -= kWord;
    for (; count > 0; --count) {
        if (pos >= text.size())
            return kNowhere;
        ++pos;
        while (pos < text.size() && isContinuation(static_cast<unsigned char>(text[pos])))
            ++pos;
    }
    return pos;
}

// A run of literal characters (in their one form, ASCII letters in lower
// case) with the table of its borders, which finds every place it occurs in
// a text in one pass. The standard library's searchers promise no such bound,
// and memmem() is not in every C library the program is built with.
struct Run
{
    std::string bytes;
    // border[q]: the longest proper prefix of the first q bytes that is also
    // their suffix.
    std::vector<uint32_t> border;

    void prepare()
    {
        border.assign(bytes.size() + 1, 0);
        uint32_t k = 0;
        for (size_t q = 1; q < bytes.size(); ++q) {
            while (k > 0 && bytes[q] != bytes[k])
                k = border[k];
            if (bytes[q] == bytes[k])
                ++k;
            border[q + 1] = k;
        }
    }
};

// The places a run occurs in a text, left to right: each call goes on where
// the last one stopped, so that all of them together read the text once.
class Finder
{
public:
    Finder(const Run &run, std::string_view text, size_t from) : m_run(run), m_text(text), m_pos(from) {}

    // The next place, or kNowhere (also when the budget ran out).
    size_t next(Budget &budget)
    {
        const std::string &bytes = m_run.bytes;
        const size_t length = bytes.size();
        while (m_pos < m_text.size()) {
            if (m_matched == 0) {
                // Nothing matched yet: on to the next first byte.
                const void *hit = std::memchr(m_text.data() + m_pos, bytes[0], m_text.size() - m_pos);
                const size_t at =
                    hit ? size_t(static_cast<const char *>(hit) - m_text.data()) : m_text.size();
                if (!budget.spend(at - m_pos + 1) || !hit) {
                    m_pos = m_text.size();
                    return kNowhere;
                }
                m_pos = at + 1;
                m_matched = 1;
            } else {
                const char byte = m_text[m_pos++];
                while (m_matched > 0 && bytes[m_matched] != byte)
                    m_matched = m_run.border[m_matched];
                if (bytes[m_matched] == byte)
                    ++m_matched;
                if (!budget.spend(1))
                    return kNowhere;
            }
            if (m_matched == length) {
                m_matched = m_run.border[length];
                return m_pos - length;
            }
        }
        return kNowhere;
    }

private:
    const Run &m_run;
    std::string_view m_text;
    size_t m_pos;
    size_t m_matched = 0;
};

// What stands between two "%" (or before the first, or after the last): runs
// of literal characters, each after so many "_", and "_"s after the last run.
struct Segment
{
    struct Piece
    {
        size_t ones = 0; // the "_"s before the run
        Run run;
    };
    std::vector<Piece> pieces;
    size_t trailingOnes = 0;
    size_t bytes = 0; // of its runs
    size_t ones = 0;  // every "_" in it

    // Where the segment ends when it starts at `start`, or kNowhere. `tooShort`
    // is set when the text ended before it did: then it cannot start later
    // either, as it always spans the same number of characters.
    size_t matchAt(std::string_view text, size_t start, bool &tooShort) const
    {
        size_t pos = start;
        for (const Piece &piece : pieces) {
            pos = advance(text, pos, piece.ones);
            if (pos == kNowhere || text.size() - pos < piece.run.bytes.size()) {
                tooShort = true;
                return kNowhere;
            }
            if (std::memcmp(text.data() + pos, piece.run.bytes.data(), piece.run.bytes.size()) != 0)
                return kNowhere;
            pos += piece.run.bytes.size();
        }
        pos = advance(text, pos, trailingOnes);
        tooShort = pos == kNowhere;
        return pos;
    }

    // The leftmost place at or after `from` where the segment occurs: its end,
    // or kNowhere. The places of its first run are found in one pass; the
    // start, so many characters before the run, follows them in step.
    size_t findFrom(std::string_view text, size_t from, Budget &budget) const
    {
        bool tooShort = false;
        if (pieces.empty())
            return matchAt(text, from, tooShort);
        const Piece &first = pieces.front();
        size_t start = from;
        size_t runStart = advance(text, start, first.ones);
        if (runStart == kNowhere)
            return kNowhere;
        Finder finder(first.run, text, runStart);
        for (;;) {
            const size_t found = finder.next(budget);
            if (found == kNowhere)
                return kNowhere;
            if (first.ones == 0) {
                start = runStart = found;
            } else {
                while (runStart < found) {
                    start = advance(text, start, 1);
                    runStart = advance(text, runStart, 1);
                }
                budget.spend(found - start);
            }
            const size_t end = matchAt(text, start, tooShort);
            if (end != kNowhere || tooShort || !budget.spend(bytes + ones))
                return end;
        }
    }

    // Where the segment starts when it ends the text, or kNowhere.
    size_t startAtEnd(std::string_view text) const
    {
        if (ones == 0)
            return text.size() >= bytes ? text.size() - bytes : kNowhere;
        size_t pos = text.size();
        size_t characters = ones;
        for (const Piece &piece : pieces) {
            // Every character of a run is one lead or ASCII byte.
            for (const char byte : piece.run.bytes)
                characters += !isContinuation(static_cast<unsigned char>(byte));
        }
        for (; characters > 0; --characters) {
            if (pos == 0)
                return kNowhere;
            --pos;
            while (pos > 0 && isContinuation(static_cast<unsigned char>(text[pos])))
                --pos;
        }
        return pos;
    }
};

// A pattern read once, for every text it is matched against: its segments,
// and whether there was a "%" at all.
struct CompiledPattern
{
    std::vector<Segment> segments;
    bool anyText = false;        // a "%" in the pattern: two segments at least
    bool matchesNothing = false; // an escape ends the pattern
    // Whether texts must be brought to the one form: for "_" (which counts
    // characters) or for a literal outside ASCII. An ASCII byte of any text is
    // a character of its own (no lead byte takes it), so ASCII runs are found
    // in the text as it is.
    bool oneForm = false;
    bool lowerCase = false; // a letter among the literals
};

void buildSegments(const std::vector<Token> &tokens, CompiledPattern &compiled)
{
    compiled.segments.emplace_back();
    bool inRun = false;
    for (const Token &token : tokens) {
        Segment &segment = compiled.segments.back();
        switch (token.kind) {
        case Token::Any:
            compiled.anyText = true;
            compiled.segments.emplace_back();
            inRun = false;
            break;
        case Token::One:
            compiled.oneForm = true;
            ++segment.ones;
            ++segment.trailingOnes;
            inRun = false;
            break;
        case Token::Literal: {
            if (!inRun) {
                segment.pieces.push_back({segment.trailingOnes, {}});
                segment.trailingOnes = 0;
                inRun = true;
            }
            char form[kMostBytes];
            const size_t bytes = encode(lowerAscii(token.c), form);
            segment.pieces.back().run.bytes.append(form, bytes);
            segment.bytes += bytes;
            compiled.oneForm = compiled.oneForm || token.c >= 0x80;
            compiled.lowerCase = compiled.lowerCase || lowerAscii(token.c) != upperAscii(token.c);
            break;
        }
        }
    }
    for (Segment &segment : compiled.segments)
        for (Segment::Piece &piece : segment.pieces)
            piece.run.prepare();
}

CompiledPattern compile(std::string_view pattern, std::optional<char32_t> escape)
{
    pattern = untilNul(pattern);
    CompiledPattern compiled;
    std::vector<Token> tokens;
    const auto isEscape = [&escape](char32_t c) { return escape && c == *escape; };
    size_t pos = 0;
    while (pos < pattern.size()) {
        char32_t c = next(pattern, pos);
        if (c == kAll) {
            // The wildcards right after "%" are read as wildcards, the escape
            // character notwithstanding.
            tokens.push_back({Token::Any});
            bool ended = true;
            while (pos < pattern.size()) {
                c = next(pattern, pos);
                if (c == kAll)
                    continue;
                if (c == kOne) {
                    tokens.push_back({Token::One});
                    continue;
                }
                ended = false;
                break;
            }
            if (ended)
                break;
            if (isEscape(c)) {
                if (pos == pattern.size()) {
                    compiled.matchesNothing = true;
                    break;
                }
                c = next(pattern, pos);
            }
            tokens.push_back({Token::Literal, c});
            continue;
        }
        if (isEscape(c)) {
            if (pos == pattern.size()) {
                compiled.matchesNothing = true;
                break;
            }
            tokens.push_back({Token::Literal, next(pattern, pos)});
        } else if (c == kOne) {
            tokens.push_back({Token::One});
        } else {
            tokens.push_back({Token::Literal, c});
        }
    }
    if (!compiled.matchesNothing)
        buildSegments(tokens, compiled);
    return compiled;
}

// The text as the segments compare it: in the one form when they need it,
// letters in lower case when they hold one; in `buffer` when it changes.
std::string_view comparable(const CompiledPattern &compiled, std::string_view text, std::string &buffer)
{
    const bool asItIs = !compiled.oneForm || inOneForm(text);
    if (asItIs && !compiled.lowerCase)
        return text;
    buffer.clear();
    if (asItIs) {
        buffer.resize(text.size());
        copyLower(text.data(), buffer.data(), text.size());
        return buffer;
    }
    buffer.reserve(text.size() * 2);
    char form[kMostBytes];
    for (size_t pos = 0; pos < text.size();) {
        const char32_t c = next(text, pos);
        buffer.append(form, encode(compiled.lowerCase ? lowerAscii(c) : c, form));
    }
    return buffer;
}

// The first segment where the text starts, the last where it ends, and those
// between at their leftmost places in turn: a "%" on both sides of a segment
// lets it stand anywhere, and its leftmost place leaves the most text to the
// rest.
Result run(const CompiledPattern &compiled, std::string_view text, const std::atomic<bool> *cancel,
           std::string &buffer)
{
    if (compiled.matchesNothing)
        return Result::NoMatch;
    text = untilNul(text);
    Budget budget(cancel);
    if (!budget.spend(text.size()))
        return Result::Interrupted;
    text = comparable(compiled, text, buffer);
    const std::vector<Segment> &segments = compiled.segments;
    bool tooShort = false;
    size_t pos = segments.front().matchAt(text, 0, tooShort);
    if (!compiled.anyText)
        return pos == text.size() ? Result::Match : Result::NoMatch;
    if (pos == kNowhere || !budget.spend(segments.front().bytes + segments.front().ones))
        return budget.stopped() ? Result::Interrupted : Result::NoMatch;
    for (size_t i = 1; i + 1 < segments.size(); ++i) {
        pos = segments[i].findFrom(text, pos, budget);
        if (budget.stopped())
            return Result::Interrupted;
        if (pos == kNowhere)
            return Result::NoMatch;
    }
    const Segment &last = segments.back();
    const size_t start = last.startAtEnd(text);
    if (start == kNowhere || start < pos)
        return Result::NoMatch;
    return last.matchAt(text, start, tooShort) == text.size() ? Result::Match : Result::NoMatch;
}

// The pattern kept with the statement while it stays the same.
struct CachedPattern
{
    std::string pattern;
    std::optional<char32_t> escape;
    Pattern compiled;
};

void deleteCached(void *cached)
{
    delete static_cast<CachedPattern *>(cached);
}

std::string_view valueText(sqlite3_value *value, const unsigned char *text)
{
    return {reinterpret_cast<const char *>(text), size_t(sqlite3_value_bytes(value))};
}

using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

void deleteCancelFlag(void *flag)
{
    delete static_cast<CancelFlag *>(flag);
}

// like(pattern, text [, escape]), as `X LIKE Y [ESCAPE Z]` calls it with Y first.
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    const unsigned char *text = sqlite3_value_text(argv[1]);
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    sqlite3 *db = sqlite3_context_db_handle(context);
    if (patternBytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        const unsigned char *escapeText = sqlite3_value_text(argv[2]);
        if (!escapeText)
            return; // NULL
        const std::string_view e = untilNul(valueText(argv[2], escapeText));
        if (characterCount(e) != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        size_t pos = 0;
        escape = next(e, pos);
    }
    if (!pattern || !text)
        return; // NULL

    const std::string_view p = valueText(argv[0], pattern);
    auto *cached = static_cast<CachedPattern *>(sqlite3_get_auxdata(context, 0));
    if (!cached || cached->escape != escape || cached->pattern != p) {
        cached = new CachedPattern{std::string(p), escape, Pattern(p, escape)};
        sqlite3_set_auxdata(context, 0, cached, deleteCached);
        // The library may drop it at once (out of memory): then it is gone.
        cached = static_cast<CachedPattern *>(sqlite3_get_auxdata(context, 0));
        if (!cached) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto *cancel = static_cast<const CancelFlag *>(sqlite3_user_data(context));
    switch (cached->compiled.match(valueText(argv[1], text), cancel->get())) {
    case Result::Match:
        sqlite3_result_int(context, 1);
        break;
    case Result::NoMatch:
        sqlite3_result_int(context, 0);
        break;
    case Result::Interrupted:
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        break;
    }
}

} // namespace

struct Pattern::Compiled
{
    CompiledPattern pattern;
};

Pattern::Pattern(std::string_view pattern, std::optional<char32_t> escape)
    : m_compiled(std::make_unique<Compiled>(Compiled{compile(pattern, escape)}))
{
}

Pattern::~Pattern() = default;
Pattern::Pattern(Pattern &&) noexcept = default;
Pattern &Pattern::operator=(Pattern &&) noexcept = default;

Result Pattern::match(std::string_view text, const std::atomic<bool> *cancel)
{
    return run(m_compiled->pattern, text, cancel, m_buffer);
}

Result match(std::string_view pattern, std::string_view text, std::optional<char32_t> escape,
             const std::atomic<bool> *cancel)
{
    return Pattern(pattern, escape).match(text, cancel);
}

int install(sqlite3 *db, std::shared_ptr<const std::atomic<bool>> cancel)
{
    for (const int arguments : {2, 3}) {
        // Each function holds the flag on its own; the library deletes the
        // holder when it drops the function, or at once when it refuses it.
        const int rc = sqlite3_create_function_v2(db, "like", arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  new CancelFlag(cancel), likeFunction, nullptr, nullptr,
                                                  deleteCancelFlag);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace LikeMatch
