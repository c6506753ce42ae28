/*
 * Checks two ways of making outside text harmless to display: escaped() for terminals, which
 * writes control characters out visibly, and oneLine() for labels, which removes them or puts a
 * blank in their place. Both groups use the same case type, name function and direction-control
 * samples, so the different treatment of the same input can be compared directly.
 */
#include "common/PlainText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase
{
    const char *name;
    QString text;
    QString shown;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// Serves both suites. gtest puts the result into the test's name, so it must be unique within a
// suite and hold only ASCII letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<TextCase> &info)
{
    return info.param.name;
}

// The right-to-left override that turns "2015-2020 GT" around, and its kin.
const QString kOverride = QString::fromUtf16(u"\u202E");
// Embeddings, overrides and isolates with the characters that close them, then the left-to-right,
// right-to-left and Arabic letter marks.
const QString kEveryDirectionControl =
    QString::fromUtf16(u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C");

class Escaped : public testing::TestWithParam<TextCase>
{
};

// A terminal gets every character that could steer it or the line written
// out, and everything else as it is.
TEST_P(Escaped, WritesWhatCouldSteerTheTerminalAsAnEscape)
{
    EXPECT_EQ(PlainText::escaped(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Escaped,
    testing::Values(
        TextCase{"plainTextStays", QStringLiteral("中文 ok ÿ"), QStringLiteral("中文 ok ÿ")},
        TextCase{"escapeSequence", QStringLiteral("\x1b[2Jx"), QStringLiteral("\\x1b[2Jx")},
        TextCase{"tabsLineEndsAndBackslash", QStringLiteral("a\tb\nc\rd\\e"),
                 QStringLiteral("a\\tb\\nc\\rd\\\\e")},
        TextCase{"rightToLeftOverride", QStringLiteral("GT") + kOverride + QStringLiteral(" 2015-2020"),
                 QStringLiteral("GT\\u202e 2015-2020")},
        TextCase{
            "everyDirectionControl", kEveryDirectionControl,
            QStringLiteral("\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069\\u200e\\u200f"
                           "\\u061c")},
        // Arabic and Hebrew letters lay themselves out; only the controls are written out.
        TextCase{"rightToLeftLettersStay", QString::fromUtf16(u"\u05D0\u0627"),
                 QString::fromUtf16(u"\u05D0\u0627")}),
    caseName);

class OneLine : public testing::TestWithParam<TextCase>
{
};

// A label gets one line that reads in the order it was written.
TEST_P(OneLine, NeitherBreaksTheLineNorTurnsItAround)
{
    EXPECT_EQ(PlainText::oneLine(GetParam().text), GetParam().shown);
}

// A run of breaks or control characters becomes one blank, while blanks already in the text are
// all kept. Direction controls vanish without a blank and do not split a run: line feed, override,
// line feed still gives "a b". The literal ending in \x7f is cut before the b, which would
// otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneLine,
    testing::Values(
        TextCase{"empty", QString(), QString()},
        TextCase{"plainTextStaysBlanksIncluded", QStringLiteral(" 中文  ok "), QStringLiteral(" 中文  ok ")},
        TextCase{"lineFeedInAPartNumber", QStringLiteral("TPS315A1\nrm -rf"),
                 QStringLiteral("TPS315A1 rm -rf")},
        TextCase{"aRunOfBreaksIsOneBlank",
                 QStringLiteral("a\r\n\x1b\x7f"
                                "b"),
                 QStringLiteral("a b")},
        TextCase{"separatorsAndC1", QString::fromUtf16(u"a\u2028b\u2029c\u0085d"), QStringLiteral("a b c d")},
        TextCase{"rightToLeftOverride", QStringLiteral("GT") + kOverride + QStringLiteral(" 2015-2020"),
                 QStringLiteral("GT 2015-2020")},
        TextCase{"everyDirectionControl", QStringLiteral("a") + kEveryDirectionControl + QStringLiteral("b"),
                 QStringLiteral("ab")},
        TextCase{"aControlBetweenBreaksKeepsOneBlank",
                 QStringLiteral("a\n") + kOverride + QStringLiteral("\nb"), QStringLiteral("a b")},
        TextCase{"rightToLeftLettersStay", QString::fromUtf16(u"\u05D0 \u0627"),
                 QString::fromUtf16(u"\u05D0 \u0627")}),
    caseName);

} // namespace
