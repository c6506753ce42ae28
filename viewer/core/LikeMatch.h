#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

// The rules of SQL's LIKE as the database library applies them, in time
// close to linear in the text: the library's own LIKE tries every way of
// placing each "%" and takes exponential time in their number, so that a
// keyword like "A%A%A%B" over a long cell would hold the program for minutes.
//
// The pattern is cut at its "%" into segments. The first must start the text
// and the last end it; each one between is taken at its leftmost place after
// the one before, which is always safe: a later place only leaves less text to
// the rest. A segment's runs of literal characters are found by a linear
// search (with a table of each run's borders), so that for a text of n bytes
// and a pattern of m, a segment costs O(n + m) when it holds at most one run,
// with any number of "_" around it. Only a segment with "_" between two runs
// checks the rest of itself at each place its first run occurs: O(n·m) at
// worst. Before that, a text is read once to fold its ASCII letters and, when
// the pattern has a "_" or a character outside ASCII, to bring its UTF-8 to
// one form.
//
// The rules, as the library has them:
// - "%" stands for any text, "_" for any one character (a code point);
// - letters compare case-insensitively in ASCII only;
// - with an escape character, the escape makes the character after it literal;
//   an escape at the pattern's end matches nothing; "%" is a wildcard even when
//   it is the escape, and a "_" right after "%" (or after "%_") stays a
//   wildcard even when "_" is the escape;
// - the pattern and the text end at their first NUL character.
namespace LikeMatch {

enum class Result { NoMatch, Match, Interrupted };

// Pattern and text in UTF-8; `escape` is a code point. `cancel`, when given,
// is read now and then: once set, the match ends with Interrupted.
Result match(std::string_view pattern, std::string_view text, std::optional<char32_t> escape = std::nullopt,
             const std::atomic<bool> *cancel = nullptr);

// A pattern read once, to be matched against many texts.
class Pattern
{
public:
    explicit Pattern(std::string_view pattern, std::optional<char32_t> escape = std::nullopt);
    ~Pattern();
    Pattern(Pattern &&) noexcept;
    Pattern &operator=(Pattern &&) noexcept;

    // As match() above; not const, as each text is read into a buffer the
    // pattern keeps for the next.
    Result match(std::string_view text, const std::atomic<bool> *cancel = nullptr);

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
    std::string m_buffer;
};

// Binds the matcher as the SQL functions like(P, T) and like(P, T, E) on `db`
// in place of the library's, with the library's NULL results, its pattern
// length limit and its escape errors. A match interrupted by `cancel` fails its
// statement with SQLITE_INTERRUPT; the functions keep `cancel` until the
// library drops them. SQLite's result code.
int install(sqlite3 *db, std::shared_ptr<const std::atomic<bool>> cancel);

} // namespace LikeMatch
