/*
 * Pins down how menu captions get, report and hide their '&' access keys. The table runs a whole
 * menu through the assignment at once, because the key a caption gets depends on the keys its
 * neighbours hold. The two later tests take one caption at a time: the key it answers to, and the
 * text left when its markers are gone.
 */
#include "common/AccessKeys.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct KeyCase
{
    const char *name;
    QStringList captions;
    // One entry per caption, in the same order, unmarked ones included.
    QStringList keyed;
};

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class AccessKeysAssign : public testing::TestWithParam<KeyCase>
{
};

TEST_P(AccessKeysAssign, GivesEachCaptionAFreeKey)
{
    const KeyCase &c = GetParam();
    // Joined, a failure prints the whole menu; no caption in the table holds a '|' itself.
    EXPECT_EQ(AccessKeys::assign(c.captions).join(u'|').toStdString(), c.keyed.join(u'|').toStdString());
}

// In the first row "Open" takes O, so "Options" moves on to p, and x stays with "E&xit". In the
// last-letter case, "ab" and "ba" use up a and b, and the third caption stays unmarked.
INSTANTIATE_TEST_SUITE_P(
    Menus, AccessKeysAssign,
    testing::Values(
        KeyCase{"first free letter", {"Open", "Options", "E&xit"}, {"&Open", "O&ptions", "E&xit"}},
        KeyCase{"a later marker reserves its key", {"Save", "&Search"}, {"S&ave", "&Search"}},
        KeyCase{"case does not matter", {"abc", "ABC", "cab"}, {"&abc", "A&BC", "&cab"}},
        KeyCase{"plain ampersands are no marker", {"A&&B", "ab"}, {"&A&&B", "a&b"}},
        KeyCase{"digits count, other scripts do not",
                {QStringLiteral("整理资料"), QStringLiteral("关于 2"), QStringLiteral("Ünit")},
                {QStringLiteral("整理资料"), QStringLiteral("关于 &2"), QStringLiteral("Ü&nit")}},
        KeyCase{"nothing left", {"ab", "ba", "ab"}, {"&ab", "&ba", "ab"}},
        KeyCase{"separators passed over", {"", "x"}, {"", "&x"}},
        KeyCase{"an ampersand at the end marks nothing", {"x&", "x"}, {"&x&", "x"}}));

TEST(AccessKeysMarked, NamesTheMarkedKeyInUpperCase)
{
    // A key of 0 means no key. In "A&&&b" the first two ampersands are a plain one and the third
    // marks b.
    const std::pair<const char *, char> cases[] = {
        {"&open", 'O'}, {"E&xit", 'X'}, {"A&&B", 0}, {"A&&&b", 'B'}, {"x&", 0}, {"", 0}, {"plain", 0}};
    for (const auto &[caption, key] : cases)
        EXPECT_EQ(AccessKeys::marked(QString::fromUtf8(caption)), QChar::fromLatin1(key)) << caption;
}

TEST(AccessKeysShown, DropsTheMarkersAndKeepsPlainAmpersands)
{
    const std::pair<const char *, const char *> cases[] = {{"&open", "open"},
                                                           {"E&xit", "Exit"},
                                                           {"A&&B", "A&B"},
                                                           {"A&&&b", "A&b"},
                                                           {"x&", "x"},
                                                           {"", ""},
                                                           {"plain", "plain"},
                                                           {"按车型    ", "按车型    "},
                                                           {"车型库(&K)", "车型库(K)"}};
    for (const auto &[caption, plain] : cases)
        EXPECT_EQ(AccessKeys::shown(QString::fromUtf8(caption)).toStdString(), plain) << caption;
}

} // namespace
