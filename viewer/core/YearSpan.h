#pragma once

#include <string_view>

struct sqlite3;

// The span of years a cell of the years-and-frequency column begins with, and
// whether a year lies in it. The forms read as a span, blanks allowed before
// the span and around its dash:
//   "2015-2020", "2015~2020"  both ends counted in;
//   "2015-"                   from 2015 on (open end);
//   "-2016"                   up to 2016;
// the dash one of "-", "~", the full-width "～" (U+FF5E) and the en dash "–"
// (U+2013). A year is four digits with no digit after it; what follows the
// span ("433MHz", "(EU)") is not read. Digits right after the dash must be a
// four-digit year ("2015-16", "2015-433MHz" are no span); after a blank,
// digits that are no year follow an open end ("2015- 433MHz"). A span whose
// first year is after its last, a second dash ("2015--2020"), a lone year
// ("2016", which LIKE finds) and anything else are no span.
namespace YearSpan {

// `cell` in UTF-8.
bool contains(std::string_view cell, long long year);

// Binds contains() as the deterministic SQL function yearspan(CELL, YEAR): 1 or
// 0, NULL when either is NULL. SQLite's result code.
int install(sqlite3 *db);

} // namespace YearSpan
