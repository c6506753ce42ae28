#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A typed keyword read as the terms a search looks for, each of which must be
// found in a row (in any ticked column):
// - blanks (as CatalogueSql::searchKeyword has them) separate words;
// - text between double quotes is one term, blanks and all; a quote that is
//   never closed takes the rest of the text; the quotes themselves are never
//   searched for;
// - empty terms (two blanks, "") are dropped; terms past kMaxTerms are not
//   searched for;
// - `%` and `_` stay the wildcards of LIKE in every term.
// A keyword of one word with no quote is one term, the keyword itself, and is
// searched as a single keyword always was.
namespace SearchTerms {

constexpr int kMaxTerms = 16;

QStringList split(const QString &typed);

// The year a term names: four ASCII digits, 1980 to 2099; none otherwise.
std::optional<int> year(const QString &term);

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;

} // namespace SearchTerms
