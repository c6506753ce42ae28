// A typed keyword read as terms, a term read as a year, and a cell of the
// years-and-frequency column read as a span of years.
#include "viewer/core/SearchTerms.h"
#include "viewer/core/YearSpan.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One typed keyword and the terms expected from it, in order; `name` becomes the test's suffix, so
// it must be unique and hold only characters a gtest name allows.
struct SplitCase
{
    const char *name;
    QString typed;
    QStringList terms;
};

class SearchTermsSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SearchTermsSplit, Terms)
{
    EXPECT_EQ(SearchTerms::split(GetParam().typed), GetParam().terms);
}

// Must stay above kSplitCases: both are built at start-up in the order they are defined here, and
// the table copies this string.
const QString kLong(60000, u'x');

// Gives "w0" up to "w(count-1)". The same helper builds input and expectation, so 40 words typed
// against manyWords(16) expects w0 to w15: the first sixteen are kept, not the last.
QStringList manyWords(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("w%1").arg(i);
    return words;
}

// A quote both ends the word before it and opens a phrase, so `ab"c d"e` gives three terms. A
// closed phrase keeps its outer blanks, while one left open runs to the end of the input and loses
// its trailing ones.
const SplitCase kSplitCases[] = {
    {"Empty", u""_qs, {}},
    {"OnlyBlanks", u" \t\u3000 "_qs, {}},
    {"OneWordAsTyped", u"  5Q0%907_275\t"_qs, {u"5Q0%907_275"_qs}},
    {"TwoWords", u"Q5 2016"_qs, {u"Q5"_qs, u"2016"_qs}},
    {"BlanksOfEveryKind", u"a\tb\u3000c  \r\nd"_qs, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}},
    {"Phrase", u"\"X5 车型\" 2016"_qs, {u"X5 车型"_qs, u"2016"_qs}},
    {"PhraseKeepsItsBlanks", u"\" Q5 \""_qs, {u" Q5 "_qs}},
    {"QuotedWord", u"\"Q5\""_qs, {u"Q5"_qs}},
    {"QuoteEndsTheWordBefore", u"ab\"c d\"e"_qs, {u"ab"_qs, u"c d"_qs, u"e"_qs}},
    {"UnclosedQuoteTakesTheRest", u"Q5 \"X5 车型  "_qs, {u"Q5"_qs, u"X5 车型"_qs}},
    {"EmptyAndBlankPhrasesDropped", u"\"\" a \"  \" \""_qs, {u"a"_qs}},
    {"LoneQuote", u"\""_qs, {}},
    {"SqlIsText",
     u"O'Neil; DROP TABLE TpmsTable"_qs,
     {u"O'Neil;"_qs, u"DROP"_qs, u"TABLE"_qs, u"TpmsTable"_qs}},
    {"LongWordKept", kLong + u" a"_qs, {kLong, u"a"_qs}},
    {"SixteenWords", manyWords(16).join(u' '), manyWords(16)},
    {"WordsPastTheSixteenthDropped", manyWords(40).join(u' '), manyWords(16)},
};

INSTANTIATE_TEST_SUITE_P(Keywords, SearchTermsSplit, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase> &info) { return info.param.name; });

// The range includes both ends. Only four ASCII digits and nothing else count, so the letter O in
// "2O16", full-width digits and a sign are each refused.
TEST(SearchTermsYear, FourDigitsFrom1980To2099)
{
    EXPECT_EQ(SearchTerms::year(u"2016"_qs), 2016);
    EXPECT_EQ(SearchTerms::year(u"1980"_qs), 1980);
    EXPECT_EQ(SearchTerms::year(u"2099"_qs), 2099);
    for (const QString &no : {u"1979"_qs, u"2100"_qs, u"201"_qs, u"20160"_qs, u"2O16"_qs, u"２０１６"_qs,
                              u"+2016"_qs, u"2016%"_qs, u""_qs})
        EXPECT_FALSE(SearchTerms::year(no)) << no.toStdString();
}

// A cell, the year asked for and whether the cell's span covers it. There is no name here, so the
// failure message prints the cell and the year.
struct SpanCase
{
    const char *cell;
    int year;
    bool contained;
};

class YearSpanContains : public testing::TestWithParam<SpanCase>
{
};

TEST_P(YearSpanContains, Cell)
{
    const SpanCase &c = GetParam();
    EXPECT_EQ(YearSpan::contains(c.cell, c.year), c.contained) << c.cell << " " << c.year;
}

// The span must open the cell, after blanks at most. What follows the separator decides the end:
// "2015- 433MHz" is open, "2015- 2020 433MHz" ends in 2020, and "2015-433MHz" is no span because
// digits that are not a year touch the separator. The literals with hex escapes are split before
// "2020", since the escape would otherwise swallow those digits.
const SpanCase kSpanCases[] = {
    // Both ends, counted in.
    {"2015-2020", 2016, true},
    {"2015-2020", 2015, true},
    {"2015-2020", 2020, true},
    {"2015-2020", 2014, false},
    {"2015-2020", 2021, false},
    {"2015~2020", 2018, true},
    {"2015 - 2020", 2018, true},
    {"  2015 ~ 2020", 2018, true},
    {"2015\xEF\xBD\x9E"
     "2020",
     2018, true}, // full-width tilde
    {"2015\xE2\x80\x93"
     "2020",
     2018, true}, // en dash
    {"2015-2020 433MHz", 2016, true},
    {"2015- 2020 433MHz", 2021, false},
    {"2015-2020(EU)", 2016, true},
    // Open ends.
    {"2015-", 2030, true},
    {"2015-", 2014, false},
    {"2015- 433MHz", 2016, true},
    {"2015~ 315MHz", 2015, true},
    {"-2016", 1990, true},
    {"-2016", 2016, true},
    {"-2016", 2017, false},
    {"~2016 433MHz", 2010, true},
    // No span.
    {"2016", 2016, false},
    {"2016 433MHz", 2016, false},
    {"2020-2015", 2017, false},
    {"2015-16", 2016, false},
    {"2015-433MHz", 2016, false},
    {"2015-20201", 2016, false},
    {"20151-2020", 2016, false},
    {"-", 2016, false},
    {"- 433MHz", 2016, false},
    {"", 2016, false},
    {"433MHz 2015-2020", 2016, false},
    {"2015--2020", 2016, false},
    {"2015/2020", 2016, false},
};

INSTANTIATE_TEST_SUITE_P(Cells, YearSpanContains, testing::ValuesIn(kSpanCases));

// The function as SQL has it: NULL for NULL, deterministic, any text.
TEST(YearSpanFunction, InSql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // SQL functions belong to one connection, so this comes before any query that names yearspan.
    ASSERT_EQ(YearSpan::install(db), SQLITE_OK);
    // Runs a query of one row and gives its first column as text, with SQL NULL as "NULL".
    const auto value = [db](const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // The text is copied into a string because SQLite's pointer dies with the statement
        // finalized below.
        const std::string out = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                                    ? std::string("NULL")
                                    : reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    };
    EXPECT_EQ(value("SELECT yearspan('2015-2020 433MHz', 2016)"), "1");
    EXPECT_EQ(value("SELECT yearspan('2015-2020 433MHz', '2016')"), "1");
    EXPECT_EQ(value("SELECT yearspan('2015-2020', 2021)"), "0");
    EXPECT_EQ(value("SELECT yearspan(NULL, 2016)"), "NULL");
    EXPECT_EQ(value("SELECT yearspan('2015-', NULL)"), "NULL");
    // A blob is not NULL, so the answer is 0 rather than NULL.
    EXPECT_EQ(value("SELECT yearspan(X'32303135', 2016)"), "0");
    sqlite3_close(db);
}

} // namespace
