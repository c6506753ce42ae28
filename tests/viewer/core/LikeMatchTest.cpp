// The keyword matcher that stands in for the library's LIKE: the same answers
// as the library's own on a table of the rules and on generated patterns and
// texts (asked of the library on a connection where it is still its own), the
// same NULLs and errors, a stop from outside, and every connection the program
// opens using it.

#include "viewer/core/LikeMatch.h"

#include "viewer/core/Database.h"

#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <variant>

namespace {

using Result = LikeMatch::Result;

// An in-memory database, with the library's LIKE or with the matcher.
class Memory
{
public:
    explicit Memory(bool matcher)
    {
        EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        if (matcher) {
            EXPECT_EQ(LikeMatch::install(m_db, m_cancel), SQLITE_OK);
        }
    }
    ~Memory() { sqlite3_close(m_db); }
    Memory(const Memory &) = delete;
    Memory &operator=(const Memory &) = delete;

    sqlite3 *handle() const { return m_db; }

    // `text LIKE pattern [ESCAPE escape]`: 1, 0, NULL as "null", an error as
    // "error: <message>".
    std::string like(const std::string &text, const std::string &pattern,
                     const std::optional<std::string> &escape = std::nullopt) const
    {
        sqlite3_stmt *stmt = nullptr;
        const char *sql = escape ? "SELECT ?1 LIKE ?2 ESCAPE ?3" : "SELECT ?1 LIKE ?2";
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK);
        // The bytes as they are, NULs included.
        sqlite3_bind_text(stmt, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, pattern.data(), int(pattern.size()), SQLITE_TRANSIENT);
        if (escape)
            sqlite3_bind_text(stmt, 3, escape->data(), int(escape->size()), SQLITE_TRANSIENT);
        std::string answer;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            answer = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                         ? "null"
                         : std::to_string(sqlite3_column_int(stmt, 0));
        else
            answer = std::string("error: ") + sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return answer;
    }

private:
    sqlite3 *m_db = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

// The matcher called directly, answering as the SQL function does.
std::string direct(const std::string &text, const std::string &pattern, std::optional<char32_t> escape = {})
{
    switch (LikeMatch::match(pattern, text, escape)) {
    case Result::Match:
        return "1";
    case Result::NoMatch:
        return "0";
    case Result::Interrupted:
        return "interrupted";
    }
    return {};
}

struct RuleCase
{
    const char *name;
    std::string text;
    std::string pattern;
    std::optional<std::string> escape;
    const char *expected; // "1", "0"
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

class LikeRules : public ::testing::TestWithParam<RuleCase>
{
};

// Each rule, as the library answers it and as the matcher does, called
// directly and as the SQL function.
TEST_P(LikeRules, answerAsTheLibrary)
{
    const RuleCase &c = GetParam();
    const Memory library(false);
    const Memory matcher(true);
    EXPECT_EQ(library.like(c.text, c.pattern, c.escape), c.expected) << "the library itself";
    EXPECT_EQ(matcher.like(c.text, c.pattern, c.escape), c.expected) << "the matcher in SQL";
    std::optional<char32_t> escape;
    if (c.escape) {
        const std::u32string wide = QString::fromStdString(*c.escape).toStdU32String();
        ASSERT_EQ(wide.size(), 1u);
        escape = wide.front();
    }
    EXPECT_EQ(direct(c.text, c.pattern, escape), c.expected) << "the matcher called";
}

const std::string nul("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Table, LikeRules,
    ::testing::Values(RuleCase{"percentIsAnyText", "TPS433B2/4F0907275", "%433%", {}, "1"},
                      RuleCase{"percentIsAlsoNoText", "433", "%433%", {}, "1"},
                      RuleCase{"underscoreIsOneCharacter", "TPS433C7", "TPS433_7", {}, "1"},
                      RuleCase{"underscoreIsNotNone", "TPS4337", "TPS433_7", {}, "0"},
                      RuleCase{"underscoreIsOneCodePoint", "唐", "_", {}, "1"},
                      RuleCase{"asciiCaseIgnored", "tps315a1", "TPS315A1", {}, "1"},
                      RuleCase{"otherCaseKept", "É", "é", {}, "0"},
                      RuleCase{"wholeTextMatched", "A4 Avant", "A4", {}, "0"},
                      RuleCase{"emptyPatternEmptyText", "", "", {}, "1"},
                      RuleCase{"emptyPatternOtherText", "x", "", {}, "0"},
                      RuleCase{"percentAloneTakesEmpty", "", "%", {}, "1"},
                      RuleCase{"manyPercentsBacktrack", "AAAAAAAAAB", "A%A%A%B", {}, "1"},
                      RuleCase{"manyPercentsNoMatch", "AAAAAAAAAA", "A%A%A%B", {}, "0"},
                      RuleCase{"percentThenUnderscoreNeedsOne", "ab", "a%_b", {}, "0"},
                      RuleCase{"percentThenUnderscoreTakesOne", "axb", "a%_b", {}, "1"},
                      RuleCase{"textEndsAtNul", "ab" + nul + "c", "ab", {}, "1"},
                      RuleCase{"patternEndsAtNul", "ab", "ab" + nul + "zz", {}, "1"},
                      RuleCase{"escapedPercentIsLiteral", "100%", "100\\%", std::string("\\"), "1"},
                      RuleCase{"escapedPercentNotAny", "1000", "100\\%", std::string("\\"), "0"},
                      RuleCase{"escapedUnderscoreIsLiteral", "a_b", "a\\_b", std::string("\\"), "1"},
                      RuleCase{"escapedUnderscoreNotAny", "axb", "a\\_b", std::string("\\"), "0"},
                      RuleCase{"escapeAtTheEndMatchesNothing", "ab\\", "ab\\", std::string("\\"), "0"},
                      RuleCase{"escapeAtTheEndAfterPercent", "abc", "a%\\", std::string("\\"), "0"},
                      RuleCase{"escapedLetterKeepsCase", "A", "\\a", std::string("\\"), "1"},
                      RuleCase{"escapeIsAnyCharacter", "50%", "50中%", std::string("中"), "1"},
                      // "%" stays a wildcard when it is the escape.
                      RuleCase{"percentAsEscapeStaysWildcard", "axb", "a%%b", std::string("%"), "1"},
                      // "_" as the escape escapes, except right after "%".
                      RuleCase{"underscoreAsEscapeEscapes", "a_b", "a__b", std::string("_"), "1"},
                      RuleCase{"underscoreAsEscapeNotAny", "axb", "a__b", std::string("_"), "0"},
                      RuleCase{"underscoreAsEscapeAfterPercentIsAny", "axb", "a%_b", std::string("_"), "1"},
                      RuleCase{"underscoreAsEscapeAfterPercentNeedsOne", "ab", "a%_b", std::string("_"), "0"},
                      // A keyword between two "%", as the search binds it.
                      RuleCase{"keywordInsideAnyCase", "Tps433B2/4F09", "%s433b%", {}, "1"},
                      RuleCase{"keywordAtTheEnd", "TPS433B2", "%B2%", {}, "1"},
                      RuleCase{"keywordLongerThanText", "B2", "%TPS433B2%", {}, "0"},
                      RuleCase{"keywordAfterARestart", "aaab", "%aab%", {}, "1"},
                      RuleCase{"keywordAmongChinese", "奔驰TPS中", "%tps%", {}, "1"},
                      RuleCase{"keywordAfterNulNotFound", "ab" + nul + "TPS", "%TPS%", {}, "0"},
                      RuleCase{"keywordNotInOtherCase", "TPSÉ", "%tpsé%", {}, "0"},
                      RuleCase{"keywordWithEscapedPercent", "100% sure", "%0\\% s%", std::string("\\"), "1"},
                      // Segments between "%", each at its leftmost place.
                      RuleCase{"segmentsInTurn", "x-ab-cd-ab-y", "%ab%cd%ab%", {}, "1"},
                      RuleCase{"segmentsOutOfTurn", "x-cd-ab-y", "%ab%cd%", {}, "0"},
                      RuleCase{"segmentsMayNotOverlap", "aba", "%ab%ba%", {}, "0"},
                      RuleCase{"lastSegmentEndsTheText", "ab-ab-", "%ab", {}, "0"},
                      RuleCase{"lastSegmentAfterTheOthers", "abc", "%bc%ab", {}, "0"},
                      RuleCase{"firstSegmentStartsTheText", "xab", "ab%", {}, "0"},
                      RuleCase{"runAfterOnes", "abcXd", "%__X%", {}, "1"},
                      RuleCase{"runAfterTooFewCharacters", "aXd", "%__X%", {}, "0"},
                      RuleCase{"onesCountCodePoints", "唐宋X", "%__x%", {}, "1"},
                      RuleCase{"onesAroundARun", "1234X67", "%____X__", {}, "1"},
                      RuleCase{"onesBetweenRuns", "aXbXcY", "%X_Y%", {}, "1"},
                      RuleCase{"onesBetweenRunsLaterPlace", "XaZXbY", "%X_Y", {}, "1"},
                      RuleCase{"onesBetweenRunsNowhere", "XaZXbbY", "%X_Y%", {}, "0"},
                      RuleCase{"escapeInsideASegment", "a%b-a_b", "%a\\_b%", std::string("\\"), "1"},
                      RuleCase{"escapedWildcardsAreRuns", "a%b", "%a\\%\\_%", std::string("\\"), "0"},
                      RuleCase{"chineseRunAmongOnes", "中文唐宋元", "%_唐_%", {}, "1"},
                      // What the library reads from bytes that are not UTF-8.
                      RuleCase{"strayContinuationIsItsOwnCharacter", "\xA9", "©", {}, "1"},
                      RuleCase{"leadTakesEveryContinuation", "\xC3\xA9\xA9", "_", {}, "1"},
                      RuleCase{"longerSequenceIsNotItsPrefix", "\xC3\xA9\xA9", "%é%", {}, "0"},
                      RuleCase{"overlongIsReplacement",
                               "a\xC0\x80"
                               "b",
                               "%\xEF\xBF\xBD%",
                               {},
                               "1"},
                      RuleCase{"surrogateIsReplacement", "\xED\xA0\x80", "\xEF\xBF\xBD", {}, "1"},
                      RuleCase{"sixByteFormIsOneCharacter", "\xFC\x84\x80\x80\x80\x80x", "_X", {}, "1"},
                      // A lead byte with more continuation bytes than 32 bits hold.
                      RuleCase{"overlongRunIsOneCharacter", "\xC3\xBF\xBF\xBF\xBF\xBF\xBFx", "_X", {}, "1"},
                      RuleCase{"overlongRunMatchesItself",
                               "\xC3\xBF\xBF\xBF\xBF\xBF\xBFx",
                               "%\xC3\xBF\xBF\xBF\xBF\xBF\xBF_",
                               {},
                               "1"},
                      RuleCase{"overlongRunIsNotAnother",
                               "\xC3\xBF\xBF\xBF\xBF\xBF\xBFx",
                               "%\xC3\xBF\xBF\xBF\xBF\xBF\xBE_",
                               {},
                               "0"}),
    [](const ::testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.name); });

// Random patterns and texts over an alphabet of characters that the rules
// treat apart. Every answer of the library, with and without an escape, is the
// matcher's too, called through SQL and through one pattern for several texts.
struct Alphabets
{
    const char *name;
    std::vector<std::string> pattern;
    std::vector<std::string> text;
    int patternLength; // in letters of its alphabet, at most
    int textLength;
    int textsPerPattern;
};

void PrintTo(const Alphabets &a, std::ostream *os)
{
    *os << a.name;
}

class LikeGenerated : public ::testing::TestWithParam<Alphabets>
{
};

TEST_P(LikeGenerated, sameAnswersAsTheLibrary)
{
    const Alphabets &alphabets = GetParam();
    const std::vector<std::optional<std::string>> escapes = {std::nullopt, "\\", "_", "%", "a", "中"};
    std::mt19937 random(20240611);
    const auto pick = [&random](const std::vector<std::string> &alphabet, int maxLength) {
        std::string s;
        for (int n = int(random() % unsigned(maxLength + 1)); n > 0; --n)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    const Memory library(false);
    const Memory matcher(true);
    int matches = 0;
    int cases = 0;
    for (int i = 0; i < 12000; ++i) {
        const std::string pattern = pick(alphabets.pattern, alphabets.patternLength);
        const std::optional<std::string> escape = escapes[random() % escapes.size()];
        std::optional<LikeMatch::Pattern> compiled;
        for (int t = 0; t < alphabets.textsPerPattern; ++t) {
            const std::string text = pick(alphabets.text, alphabets.textLength);
            const std::string expected = library.like(text, pattern, escape);
            const auto context = [&] {
                return "text '" + text + "' pattern '" + pattern + "' escape '" + escape.value_or("(none)") +
                       "'";
            };
            ASSERT_EQ(matcher.like(text, pattern, escape), expected) << context();
            if (alphabets.textsPerPattern > 1) {
                if (!compiled) {
                    const std::u32string wide =
                        escape ? QString::fromStdString(*escape).toStdU32String() : std::u32string();
                    compiled.emplace(pattern, escape ? std::optional<char32_t>(wide.front()) : std::nullopt);
                }
                const Result answer = compiled->match(text);
                ASSERT_EQ(answer == Result::Match ? "1" : "0", expected) << "one pattern: " << context();
            }
            matches += expected == "1";
            ++cases;
        }
    }
    // The generator is no use if it matches almost never or almost always.
    EXPECT_GT(matches, cases / 20);
    EXPECT_LT(matches, cases / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Alphabets, LikeGenerated,
    ::testing::Values(
        // Both cases of a letter, the wildcards, escapes, a letter outside
        // ASCII in both cases, a Chinese character and NUL.
        Alphabets{"short",
                  {"a", "A", "b", "%", "_", "\\", "é", "É", "中", "%", "_"},
                  {"a", "A", "b", "B", "%", "_", "\\", "é", "É", "中", nul},
                  7,
                  9,
                  1},
        // Longer patterns of many "%", runs and "_" between them, over longer
        // texts.
        Alphabets{"manySegments",
                  {"a", "b", "%", "_", "%", "_", "A", "ab", "中"},
                  {"a", "b", "A", "中", "ab"},
                  14,
                  30,
                  4},
        // Texts with bytes that are not UTF-8 (a stray continuation byte, a
        // lead byte with one continuation too many or none, an overlong form,
        // a surrogate, U+FFFE, a five-byte form, 0xFF) and patterns with the
        // characters the library reads from them.
        Alphabets{"notUtf8",
                  {"a", "%", "_", "%", "_", "é", "\xC2\xA9", "\xA9", "\xEF\xBF\xBD", "中"},
                  {"a", "é", "\xA9", "\xC3", "\xC3\xA9\xA9", "\xE0\x80\x80", "\xED\xA0\x80", "\xEF\xBF\xBE",
                   "\xEF\xBF\xBD", "\xF8\x88\x80\x80\x80", "\xFF", "中"},
                  8,
                  10,
                  4}),
    [](const ::testing::TestParamInfo<Alphabets> &info) { return std::string(info.param.name); });

// Long keywords over long cells, the shapes whose matches once took time in
// the product of their lengths: the library's answer and the matcher's.
struct LongCase
{
    const char *name;
    std::string text;
    std::string pattern;
    const char *expected;
};

void PrintTo(const LongCase &c, std::ostream *os)
{
    *os << c.name;
}

class LikeLong : public ::testing::TestWithParam<LongCase>
{
};

TEST_P(LikeLong, answerAsTheLibrary)
{
    const LongCase &c = GetParam();
    EXPECT_EQ(Memory(false).like(c.text, c.pattern), c.expected) << "the library itself";
    EXPECT_EQ(Memory(true).like(c.text, c.pattern), c.expected) << "the matcher in SQL";
}

std::string repeated(const std::string &s, int times)
{
    std::string all;
    while (times-- > 0)
        all += s;
    return all;
}

const std::string cell(4000, 'A');
const std::string run2000(2000, 'a');
const std::string ones1999(1999, '_');

INSTANTIATE_TEST_SUITE_P(
    Shapes, LikeLong,
    ::testing::Values(
        LongCase{"longRunNowhere", cell, '%' + run2000 + "B%", "0"},
        LongCase{"longRunAtTheEnd", cell + 'b', '%' + run2000 + "B%", "1"},
        LongCase{"longRunAlmost", cell + "ab", '%' + run2000 + "AB", "1"},
        LongCase{"onesBeforeARunNowhere", cell, '%' + ones1999 + "B%", "0"},
        LongCase{"onesBeforeARunJustFit", std::string(1999, 'A') + 'b', '%' + ones1999 + "B%", "1"},
        LongCase{"onesBeforeARunTooFew", std::string(1998, 'A') + 'b', '%' + ones1999 + "B%", "0"},
        // Characters of three bytes each: the "_" count them, not their bytes.
        LongCase{"onesOverChineseJustFit", repeated("中", 1999) + 'b', '%' + ones1999 + "B%", "1"},
        LongCase{"onesOverChineseTooFew", repeated("中", 1998) + 'b', '%' + ones1999 + "B%", "0"},
        LongCase{"onesBetweenLongRuns", cell + "-" + cell, '%' + run2000 + '_' + run2000 + '%', "1"},
        LongCase{"onesBetweenLongRunsNowhere", cell + "--" + cell, '%' + run2000 + '_' + run2000 + '%', "0"}),
    [](const ::testing::TestParamInfo<LongCase> &info) { return std::string(info.param.name); });

// NULLs, an escape of other than one character and a pattern over the limit
// answer as the library's do.
TEST(LikeFunction, nullsAndErrorsAsTheLibrary)
{
    const Memory library(false);
    const Memory matcher(true);
    for (const Memory *db : {&library, &matcher})
        sqlite3_limit(db->handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 8);
    const char *statements[] = {
        "SELECT NULL LIKE 'a'",
        "SELECT 'a' LIKE NULL",
        "SELECT 'a' LIKE 'a' ESCAPE NULL",
        "SELECT 'a' LIKE 'a' ESCAPE ''",
        "SELECT 'a' LIKE 'a' ESCAPE 'ab'",
        "SELECT 'a' LIKE 'a' ESCAPE '中文'",
        "SELECT 123 LIKE '12%'",
        "SELECT 1.5 LIKE '1.5'",
        "SELECT x'6162' LIKE 'AB'",
        "SELECT like('a%', 'abc')",
        "SELECT like('a|%', 'a%', '|')",
        "SELECT 'abc' LIKE '12345678'",  // at the limit
        "SELECT 'abc' LIKE '123456789'", // over it
        "SELECT NULL LIKE '123456789'",
    };
    for (const char *sql : statements) {
        const auto answer = [sql](const Memory &db) {
            sqlite3_stmt *stmt = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
            std::string text;
            if (sqlite3_step(stmt) == SQLITE_ROW)
                text = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                           ? "null"
                           : std::to_string(sqlite3_column_int(stmt, 0));
            else
                text = std::string("error: ") + sqlite3_errmsg(db.handle());
            sqlite3_finalize(stmt);
            return text;
        };
        EXPECT_EQ(answer(matcher), answer(library)) << sql;
    }
}

// A flag set from outside ends a long match; without it the same match ends
// with its answer.
TEST(LikeMatchCancel, aSetFlagEndsTheMatch)
{
    const std::string text(20000, 'A');
    const std::string pattern = "%A%A%A%A%A%A%B";
    std::atomic<bool> cancel = true;
    EXPECT_EQ(LikeMatch::match(pattern, text, std::nullopt, &cancel), Result::Interrupted);
    cancel = false;
    EXPECT_EQ(LikeMatch::match(pattern, text, std::nullopt, &cancel), Result::NoMatch);
}

// A connection of the program answers a keyword that would hold the library's
// own LIKE for hours (six "%" over 3,000 characters), and a statement on it is
// stopped by interrupt() with an error that says so, until clearInterrupt().
TEST(LikeOnConnections, everyConnectionUsesTheMatcher)
{
    QTemporaryDir dir;
    Database::Connection connection;
    connection.open(dir.filePath(QStringLiteral("any.tpms")), QStringLiteral("key"), true);
    Database::Statement hostile = connection.prepare(QStringLiteral("SELECT ?1 LIKE ?2"));
    hostile.bind(1, QString(3000, u'A'));
    hostile.bind(2, QStringLiteral("%A%A%A%A%A%A%B%"));
    ASSERT_TRUE(hostile.step());
    EXPECT_EQ(hostile.integer(0), 0);
    hostile.reset();
    hostile.bind(1, QString(3000, u'A') + u'B');
    ASSERT_TRUE(hostile.step());
    EXPECT_EQ(hostile.integer(0), 1);
    hostile.finalize();

    Database::Statement count = connection.prepare(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                       "SELECT count(*) FROM n WHERE i LIKE '%7%'"));
    connection.interrupt();
    try {
        count.step();
        ADD_FAILURE() << "not interrupted";
    } catch (const Database::Error &error) {
        EXPECT_TRUE(error.interrupted()) << error.what();
    }
    count.reset();
    connection.clearInterrupt();
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 6878); // the numbers up to 20000 with a 7
}

} // namespace
