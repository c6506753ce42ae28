#include "common/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsChineseThroughGbkAndNumberedNames)
{
    const QString text = QStringLiteral("丰田 Toyota");
    const QByteArray gbk = CodePage::fromUnicode(text, "GBK");
    EXPECT_EQ(gbk.size(), 11);
    EXPECT_EQ(CodePage::toUnicode(gbk, "GBK"), text);
    EXPECT_EQ(CodePage::toUnicode(gbk, "936"), text);
    EXPECT_EQ(CodePage::toUnicode("\xE9", "1252"), QStringLiteral("é"));
}

TEST(CodePage, BadBytesAndUnknownCharactersDoNotFail)
{
    EXPECT_EQ(CodePage::toUnicode("a\x81", "GBK").left(1), QStringLiteral("a"));
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral("a丰"), "CP1252"), "a?");
    EXPECT_TRUE(CodePage::isKnown("GBK"));
    EXPECT_FALSE(CodePage::isKnown("NO-SUCH-CODEPAGE"));
}

TEST(CodePage, DecodeTextTellsTheEncoding)
{
    using E = CodePage::TextEncoding;
    EXPECT_EQ(CodePage::decodeText(QByteArray("\xFF\xFE"
                                              "a\0",
                                              4))
                  .encoding,
              E::Utf16Le);
    EXPECT_EQ(CodePage::decodeText("\xEF\xBB\xBF"
                                   "a")
                  .encoding,
              E::Utf8Bom);
    EXPECT_EQ(CodePage::decodeText("\xE4\xB8\xB0").encoding, E::Utf8);
    const auto gbk = CodePage::decodeText("\xB7\xE1", "GBK");
    EXPECT_EQ(gbk.encoding, E::CodePage);
    EXPECT_EQ(gbk.text, QStringLiteral("丰"));
    EXPECT_EQ(CodePage::decodeText("plain").encoding, E::CodePage);
}
