#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3;

// The rules of SQL's LIKE as the database library applies them, matched in
// O(n·m) time: the library's own LIKE tries every way of placing each "%" and
// takes exponential time in their number, so that a keyword like "A%A%A%B"
// over a long cell would hold the program for minutes.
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

// Binds the matcher as the SQL functions like(P, T) and like(P, T, E) on `db`
// in place of the library's, with the library's NULL results, its pattern
// length limit and its escape errors. A match interrupted by `cancel` fails its
// statement with SQLITE_INTERRUPT; the functions keep `cancel` until the
// library drops them. SQLite's result code.
int install(sqlite3 *db, std::shared_ptr<const std::atomic<bool>> cancel);

} // namespace LikeMatch
