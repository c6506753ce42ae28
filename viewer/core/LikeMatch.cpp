#include "viewer/core/LikeMatch.h"

#include <sqlcipher/sqlite3.h>

#include <cstdint>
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

bool sameCharacter(char32_t p, char32_t t)
{
    return p == t || (p < 0x80 && t < 0x80 && lowerAscii(p) == lowerAscii(t));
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

// A pattern read into wildcards and literal characters once, for every text
// it is matched against.
struct Compiled
{
    std::vector<Token> tokens;
    bool matchesNothing = false; // an escape ends the pattern
    // A keyword search, "%" + ASCII characters + "%": the characters, in lower
    // case, found as bytes. An ASCII byte of a text is always a character of
    // its own (no lead byte takes it), so the bytes match where the
    // characters do.
    bool asciiInside = false;
    std::string needle;
};

// "%", ASCII literals, "%": a search for the literals anywhere in the text.
void findAsciiInside(Compiled &compiled)
{
    const std::vector<Token> &tokens = compiled.tokens;
    if (tokens.size() < 3 || tokens.front().kind != Token::Any || tokens.back().kind != Token::Any)
        return;
    std::string needle;
    for (size_t i = 1; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Literal || tokens[i].c >= 0x80)
            return;
        needle += char(lowerAscii(tokens[i].c));
    }
    compiled.asciiInside = true;
    compiled.needle = std::move(needle);
}

Result findInside(const Compiled &compiled, std::string_view text, const std::atomic<bool> *cancel)
{
    const std::string &needle = compiled.needle;
    if (needle.size() > text.size())
        return Result::NoMatch;
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : char(c); };
    const size_t last = text.size() - needle.size();
    unsigned steps = 0;
    for (size_t i = 0; i <= last; ++i) {
        if (cancel && ++steps == kCancelCheckSteps) {
            steps = 0;
            if (cancel->load(std::memory_order_relaxed))
                return Result::Interrupted;
        }
        if (lower(static_cast<unsigned char>(text[i])) != needle[0])
            continue;
        size_t k = 1;
        while (k < needle.size() && lower(static_cast<unsigned char>(text[i + k])) == needle[k])
            ++k;
        if (k == needle.size())
            return Result::Match;
        steps += unsigned(k);
    }
    return Result::NoMatch;
}

Compiled compile(std::string_view pattern, std::optional<char32_t> escape)
{
    pattern = untilNul(pattern);
    Compiled compiled;
    std::vector<Token> &tokens = compiled.tokens;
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
        findAsciiInside(compiled);
    return compiled;
}

// Left to right; on a mismatch the last "%" takes one more character and the
// tokens after it start again there. Only the last "%" ever needs to give
// back: what an earlier one would take instead, the last one takes as well.
// At most (text length + 1) restarts of at most (pattern length) steps each.
Result run(const Compiled &compiled, std::string_view text, const std::atomic<bool> *cancel)
{
    if (compiled.matchesNothing)
        return Result::NoMatch;
    text = untilNul(text);
    if (compiled.asciiInside)
        return findInside(compiled, text, cancel);
    const std::vector<Token> &tokens = compiled.tokens;
    const size_t count = tokens.size();
    constexpr size_t kNone = size_t(-1);
    size_t t = 0;
    size_t s = 0;
    size_t starToken = kNone; // the token after the last "%" met
    size_t starText = 0;      // where the text after it starts
    unsigned steps = 0;
    for (;;) {
        if (cancel && ++steps == kCancelCheckSteps) {
            steps = 0;
            if (cancel->load(std::memory_order_relaxed))
                return Result::Interrupted;
        }
        if (t < count && tokens[t].kind == Token::Any) {
            starToken = ++t;
            starText = s;
            continue;
        }
        if (s == text.size())
            break;
        if (t < count) {
            size_t after = s;
            const char32_t c = next(text, after);
            if (tokens[t].kind == Token::One || sameCharacter(tokens[t].c, c)) {
                ++t;
                s = after;
                continue;
            }
        }
        if (starToken == kNone)
            return Result::NoMatch;
        next(text, starText);
        s = starText;
        t = starToken;
    }
    return t == count ? Result::Match : Result::NoMatch;
}

// The compiled pattern kept with the statement while its pattern stays the same.
struct CachedPattern
{
    std::string pattern;
    std::optional<char32_t> escape;
    Compiled compiled;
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
        cached = new CachedPattern{std::string(p), escape, compile(p, escape)};
        sqlite3_set_auxdata(context, 0, cached, deleteCached);
        // The library may drop it at once (out of memory): then it is gone.
        cached = static_cast<CachedPattern *>(sqlite3_get_auxdata(context, 0));
        if (!cached) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto *cancel = static_cast<const CancelFlag *>(sqlite3_user_data(context));
    switch (run(cached->compiled, valueText(argv[1], text), cancel->get())) {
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

Result match(std::string_view pattern, std::string_view text, std::optional<char32_t> escape,
             const std::atomic<bool> *cancel)
{
    return run(compile(pattern, escape), text, cancel);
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
