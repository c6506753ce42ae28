/*
 * Checks conversion between code page bytes and Unicode text in both directions, along with the
 * recognition of code page names and of a text's encoding. Two tables hold the exact results for
 * valid, invalid and unassigned input, one for decoding and one for encoding. The last test
 * decodes GB18030 codes in bulk and encodes the result again, so it relies on both directions
 * treating NUL as a plain separator.
 */
#include "common/CodePage.h"

#include <QByteArrayList>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

TEST(CodePage, RoundTripsChineseThroughGbkAndNumberedNames)
{
    const QString text = QStringLiteral("丰田 Toyota");
    const QByteArray gbk = CodePage::fromUnicode(text, "GBK");
    // Two Chinese characters of two bytes each, a space and six letters: 4 + 1 + 6 = 11.
    EXPECT_EQ(gbk.size(), 11);
    EXPECT_EQ(CodePage::toUnicode(gbk, "GBK"), text);
    EXPECT_EQ(CodePage::toUnicode(gbk, "936"), text);
    EXPECT_EQ(CodePage::toUnicode("\xE9", "1252"), QStringLiteral("é"));
}

TEST(CodePage, BadBytesAndUnknownCharactersDoNotFail)
{
    // Only the text before the cut character is checked here; the table below has the same bytes
    // with their full result.
    EXPECT_EQ(CodePage::toUnicode("a\x81", "GBK").left(1), QStringLiteral("a"));
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral("a丰"), "CP1252"), "a?");
    EXPECT_TRUE(CodePage::isKnown("GBK"));
    EXPECT_FALSE(CodePage::isKnown("NO-SUCH-CODEPAGE"));
}

// Names the settings may give: a code page's name or number is known; the
// converter's options, a path or nothing at all are no code page.
TEST(CodePage, KnownByItsNameOnly)
{
    for (const char *name : {"GBK", "gbk", "936", "CP936", "Big5", "UTF-8", "ISO-8859-1", "Shift_JIS"})
        EXPECT_TRUE(CodePage::isKnown(name)) << name;
    for (const char *name : {"", " ", "XYZ", "GBK//TRANSLIT", "GBK//IGNORE", "UTF-8//", "/tmp/x", "GBK 2"})
        EXPECT_FALSE(CodePage::isKnown(name)) << name;
}

TEST(CodePage, DecodeTextTellsTheEncoding)
{
    using E = CodePage::TextEncoding;
    // The explicit length keeps the NUL that is the high byte of the UTF-16 'a'. The literal is
    // split because 'a' is a hex digit and would otherwise join the \xFE escape.
    EXPECT_EQ(CodePage::decodeText(QByteArray("\xFF\xFE"
                                              "a\0",
                                              4))
                  .encoding,
              E::Utf16Le);
    EXPECT_EQ(CodePage::decodeText("\xEF\xBB\xBF"
                                   "a")
                  .encoding,
              E::Utf8Bom);
    // Valid UTF-8 is recognised without a byte order mark. B7 cannot start a UTF-8 character, so
    // the next text falls to the code page given, and plain ASCII is reported as code page text
    // too.
    EXPECT_EQ(CodePage::decodeText("\xE4\xB8\xB0").encoding, E::Utf8);
    const auto gbk = CodePage::decodeText("\xB7\xE1", "GBK");
    EXPECT_EQ(gbk.encoding, E::CodePage);
    EXPECT_EQ(gbk.text, QStringLiteral("丰"));
    EXPECT_EQ(CodePage::decodeText("plain").encoding, E::CodePage);
}

// Decoding is the same on every system: a byte that starts no character of the
// code page becomes U+FFFD and the reading goes on at the next byte; Windows's
// stand-ins for unassigned codes (private use, C1 controls) count as invalid.
struct Decoding
{
    const char *name;
    const char *codePage;
    // Built from a literal, so it ends at the first NUL; rows cannot hold one, and the test adds
    // it itself.
    QByteArray bytes;
    std::u16string text;
};

void PrintTo(const Decoding &c, std::ostream *os)
{
    *os << c.name;
}

class CodePageDecoding : public testing::TestWithParam<Decoding>
{
};

TEST_P(CodePageDecoding, GivesTheCharactersAndAReplacementPerInvalidByte)
{
    const Decoding &c = GetParam();
    const QString want = QString::fromStdU16String(c.text);
    const QString got = CodePage::toUnicode(c.bytes, c.codePage);
    // On failure the hex of the UTF-8 form tells apart characters that print alike or not at all.
    EXPECT_EQ(got.toStdU16String(), c.text) << qPrintable(got.toUtf8().toHex(' '));
    // NUL ends a sequence as the end of the text does.
    EXPECT_EQ(CodePage::toUnicode(c.bytes + '\0' + c.bytes, c.codePage), want + QChar(0) + want);
}

// In "gbkLeadBeforeADigit" 30 cannot follow 81 in GBK, so 81 becomes U+FFFD and 30 is read again
// as "0". The overlong UTF-8 row has 2 + 3 + 4 invalid bytes and so nine replacements, while EF BF
// BF is a valid U+FFFF and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageDecoding,
    testing::Values(
        Decoding{"gbkEuroByte", "GBK", "\x80", u"\u20AC"}, Decoding{"gbkByteFF", "GBK", "\xFF", u"\uFFFD"},
        Decoding{"gbkLeadAtTheEnd", "GBK", "a\x81", u"a\uFFFD"},
        Decoding{"gbkLeadBeforeADigit", "GBK", "\x81\x30", u"\uFFFD0"},
        Decoding{"gbkUserDefinedCodes", "GBK", "\xAA\xA1,\xA1\x40", u"\uFFFD\uFFFD,\uFFFD@"},
        Decoding{"gbkTrailOutOfRange", "GBK", "\x81\x7F", u"\uFFFD\x7F"},
        Decoding{"gbkFourBytesAreNoCharacter", "GBK", "\x81\x30\x81\x30", u"\uFFFD0\uFFFD0"},
        Decoding{"gbkChinese", "936", "\xB7\xE1\xCC\xEF", u"丰田"},
        // The converter holds a character back for a mark to join it, then gives it up.
        Decoding{"cp1255LastCharacterKept", "1255", "\xE0\xE1", u"\u05D0\u05D1"},
        Decoding{"cp1252UnassignedBytes", "1252", "\x81\x80\x9D\xE9", u"\uFFFD\u20AC\uFFFD\u00E9"},
        Decoding{"utf8CutShort", "UTF-8",
                 "\xE4\xB8"
                 "A",
                 u"\uFFFD\uFFFDA"},
        Decoding{"utf8OverlongSurrogateAndTooHigh", "UTF-8",
                 "\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xEF\xBF\xBF",
                 u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFF"},
        Decoding{"gb18030FirstFourByteCode", "GB18030", "\x81\x30\x81\x30", u"\u0080"},
        Decoding{"gb18030LastBmpCode", "GB18030", "\x84\x31\xA4\x39", u"\uFFFF"},
        Decoding{"gb18030BeyondTheBmpCodes", "GB18030", "\x84\x31\xA5\x30", u"\uFFFD1\uFFFD0"},
        Decoding{"gb18030SupplementaryPlanes", "GB18030", "\x90\x30\x81\x30\xE3\x32\x9A\x35",
                 u"\U00010000\U0010FFFF"},
        Decoding{"gb18030BeyondUnicode", "GB18030", "\xE3\x32\x9A\x36", u"\uFFFD2\uFFFD6"},
        Decoding{"gb18030TwoByteChanges", "GB18030", "\xA2\xE3\xA8\xBC\xFE\x50\xFE\x51\xA6\xD9",
                 u"\u20AC\u1E3F\u2E81\U00020087\uFE10"},
        Decoding{"gb18030SwappedFourByteCode", "GB18030", "\x81\x35\xF4\x37", u"\uE7C7"},
        Decoding{"gb18030FourByteCodeOfAMovedCharacter", "GB18030", "\x84\x31\x82\x36", u"\uFFFD1\uFFFD6"},
        Decoding{"gb18030UserDefinedCodes", "GB18030", "\xAA\xA1\xA1\x40", u"\uE000\uE4C6"},
        Decoding{"gb18030InvalidBytes", "GB18030", "\x80\xFF\x81\x30\x81", u"\uFFFD\uFFFD\uFFFD0\uFFFD"},
        Decoding{"gb18030CommonText", "GB18030", "\xB7\xE1\xCC\xEF Toyota", u"丰田 Toyota"}),
    [](const testing::TestParamInfo<Decoding> &info) { return std::string(info.param.name); });

// Encoding too: "?" for a character the code page lacks (two for a surrogate
// pair), never a look-alike.
struct Encoding
{
    const char *name;
    const char *codePage;
    std::u16string text;
    QByteArray bytes;
};

void PrintTo(const Encoding &c, std::ostream *os)
{
    *os << c.name;
}

class CodePageEncoding : public testing::TestWithParam<Encoding>
{
};

TEST_P(CodePageEncoding, GivesTheCodesAndAQuestionMarkPerMissingCharacter)
{
    const Encoding &c = GetParam();
    EXPECT_EQ(CodePage::fromUnicode(QString::fromStdU16String(c.text), c.codePage).toHex(' '),
              c.bytes.toHex(' '));
}

// The first row ends in four question marks: one for U+E000, two for the surrogate pair of U+20000
// and one for U+FFFD. GB18030 has codes for all three, so the same text loses nothing there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageEncoding,
    testing::Values(Encoding{"gbk", "GBK", u"丰\u20AC\uE000\U00020000\uFFFD", "\xB7\xE1\x80????"},
                    Encoding{"gbkLoneSurrogate", "GBK", std::u16string{0xD800, u'a'}, "?a"},
                    Encoding{"gbkC1AndUserDefined", "GBK", u"\u0080\u00E9\uE5E5\uFFFF", "?\xA8\xA6??"},
                    Encoding{"cp1252NoBestFit", "1252", u"\u0101\u00E9\u20AC\u0081", "?\xE9\x80?"},
                    Encoding{"utf8LoneSurrogate", "UTF-8", std::u16string{u'a', 0xDC00, u'b'}, "a?b"},
                    Encoding{"gb18030", "GB18030", u"丰\u20AC\uE000\U00020000\uFFFD",
                             "\xB7\xE1\xA2\xE3\xAA\xA1\x95\x32\x82\x36\x84\x31\xA4\x37"},
                    Encoding{"gb18030FourBytes", "GB18030", u"\u0080\u00E9\uE5E5\uFFFF",
                             "\x81\x30\x81\x30\xA8\xA6\xA3\xA0\x84\x31\xA4\x39"},
                    Encoding{"gb18030Changes", "GB18030", u"\U00020087\uFE10\u1E3F\uE7C7\u3000\U00010000",
                             "\xFE\x51\xA6\xD9\xA8\xBC\x81\x35\xF4\x37\xA1\xA1\x90\x30\x81\x30"},
                    Encoding{"gb18030CharactersWithoutCode", "GB18030", std::u16string{0xE78D, 0xD800, u'a'},
                             "??a"}),
    [](const testing::TestParamInfo<Encoding> &info) { return std::string(info.param.name); });

// Every two-byte code of GB18030 and every four-byte one of the basic plane
// (81 30 81 30 to 84 31 A4 39, some of them unassigned) reads as one character
// that is written back as the same code.
TEST(CodePage, Gb18030CodesRoundTrip)
{
    QList<QByteArray> codes;
    // 126 lead bytes by 190 trail bytes make 23940 codes; 7F is left out because it is no trail
    // byte.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                codes << QByteArray{} + char(lead) + char(trail);
        }
    }
    // These loops make 4 * 10 * 126 * 10 = 50400 codes and run past 84 31 A4 39, the last one of
    // the basic plane. The codes beyond it decode to replacements and are dropped below.
    for (int b1 = 0x81; b1 <= 0x84; ++b1) {
        for (int b2 = 0x30; b2 <= 0x39; ++b2) {
            for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
                for (int b4 = 0x30; b4 <= 0x39; ++b4)
                    codes << QByteArray{} + char(b1) + char(b2) + char(b3) + char(b4);
            }
        }
    }
    // One call converts all the codes. The NUL between them ends any unfinished sequence, so a bad
    // code cannot take bytes from the next one and each piece stays at the index of its code.
    const QStringList texts = CodePage::toUnicode(codes.join('\0'), "GB18030").split(QChar(0));
    // Must stop the test here, as the loop pairs the two lists by index.
    ASSERT_EQ(texts.size(), codes.size());
    QStringList read;
    QList<QByteArray> readCodes;
    int twoBytes = 0;
    int fourBytes = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // Drops the unassigned codes, and with them 84 31 A4 37, the code of U+FFFD itself, whose
        // text looks like a failed reading.
        if (texts[i].contains(QChar(QChar::ReplacementCharacter)))
            continue;
        // Counted in code points, since some two-byte codes lie beyond the basic plane: FE 51 is
        // U+20087, two UTF-16 units but one character.
        EXPECT_EQ(QStringView(texts[i]).toUcs4().size(), 1) << codes[i].toHex().toStdString();
        read << texts[i];
        readCodes << codes[i];
        ++(codes[i].size() == 2 ? twoBytes : fourBytes);
    }
    // Equal to the number of two-byte codes made above, so not one of them may fail to read.
    EXPECT_EQ(twoBytes, 23940);
    // The count guards the skip above: without it, a decoder that refused valid codes would still
    // pass the round trip.
    EXPECT_EQ(fourBytes, 39401);
    const QList<QByteArray> written = CodePage::fromUnicode(read.join(QChar(0)), "GB18030").split('\0');
    ASSERT_EQ(written.size(), readCodes.size());
    int changed = 0;
    for (qsizetype i = 0; i < written.size(); ++i) {
        // Every mismatch is counted, but only the first five are printed, so a broken table does
        // not flood the output.
        if (written[i] != readCodes[i] && ++changed <= 5)
            ADD_FAILURE() << readCodes[i].toHex().toStdString() << " came back as "
                          << written[i].toHex().toStdString();
    }
    EXPECT_EQ(changed, 0);
}
