/*
 * Covers the byte sum, the conversions between hex text and numbers or bytes, and the cutting of
 * text at markers and separators. The two hex readers differ in strictness: the one for integers
 * throws at the first character that is no hex digit, while the one for bytes passes over it. Both
 * come in two forms, and each table is run through both so that they cannot drift apart.
 */
#include "common/DataMath.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DataMath;

namespace {
using TestSupport::bytes;

} // namespace

TEST(DataMath, ByteSumWrapsModulo256)
{
    // 1 + 2 + 255 = 258, which leaves 2.
    EXPECT_EQ(ByteSum(bytes({0x01, 0x02, 0xFF})), 2);
    EXPECT_EQ(ByteSum({}), 0);
    EXPECT_EQ(ByteSum(QByteArray(256, '\x01')), 0);
}

struct HexToIntCase
{
    const char *text;
    qint32 value;
};

class HexToIntTest : public ::testing::TestWithParam<HexToIntCase>
{
};

TEST_P(HexToIntTest, ConvertsAndWraps)
{
    EXPECT_EQ(HexToInt(QString::fromLatin1(GetParam().text)), GetParam().value);
    EXPECT_EQ(HexToInt(QByteArray(GetParam().text)), GetParam().value);
}

// Only the low 32 bits are kept, read as signed: "1FFFFFFFF" loses its leading 1 and gives -1, and
// "123456789" keeps 23456789. Empty text is 0 and no error.
INSTANTIATE_TEST_SUITE_P(Cases, HexToIntTest,
                         ::testing::Values(HexToIntCase{"ff", 255}, HexToIntCase{"FFFFFFFF", -1},
                                           HexToIntCase{"1FFFFFFFF", -1}, HexToIntCase{"", 0},
                                           HexToIntCase{"80000000", std::numeric_limits<qint32>::min()},
                                           HexToIntCase{"7fffffff", 0x7FFFFFFF}, HexToIntCase{"0010", 16},
                                           HexToIntCase{"123456789", 0x23456789}));

TEST(DataMath, HexToIntRejectsNonHexWithTheRunTimeMessage)
{
    for (const char *bad : {"12G4", " 1", "0x12", "-1", "1 "}) {
        // Caught by hand so that the message can be checked as well as the type; reaching the line
        // after the call is the failure.
        try {
            HexToInt(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " converted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Illegal character in hex string")) << bad;
        }
    }
    EXPECT_THROW(HexToInt(QStringLiteral("１２")), EConvertError); // full-width digits are not hex digits
}

TEST(DataMath, BytesToHexUpperCaseWithSeparatorBetweenBytesOnly)
{
    EXPECT_EQ(BytesToHex(bytes({0x00, 0x0A, 0xFF})), "000AFF");
    EXPECT_EQ(BytesToHex(bytes({0x00, 0x0A, 0xFF}), "-"), "00-0A-FF");
    EXPECT_EQ(BytesToHex(bytes({0x10}), "-"), "10");
    EXPECT_EQ(BytesToHex({}, "-"), "");
}

struct HexToBytesCase
{
    const char *text;
    QByteArray expected;
};

class HexToBytesTest : public ::testing::TestWithParam<HexToBytesCase>
{
};

TEST_P(HexToBytesTest, ReadsTolerantly)
{
    EXPECT_EQ(HexToBytes(GetParam().text).toHex(' '), GetParam().expected.toHex(' ')) << GetParam().text;
}

// The buffer form reads exactly `size` characters: what follows them, a digit
// too, is not looked at, and a lone digit at the end is a byte of its own.
TEST_P(HexToBytesTest, ReadsABufferUpToItsSize)
{
    // The extra digits show a read past the size: "A" would then give AF in place of 0A.
    const QByteArray text = QByteArray(GetParam().text) + "F0F0";
    // Large enough for any row, as a byte uses up at least one character. The 55 filling reveals
    // writes behind the returned count.
    QByteArray out(text.size(), '\x55');
    const qsizetype n = HexToBytes(text.constData(), qsizetype(strlen(GetParam().text)), out.data());
    EXPECT_EQ(out.left(n).toHex(' '), GetParam().expected.toHex(' ')) << GetParam().text;
    EXPECT_EQ(out.mid(n), QByteArray(out.size() - n, '\x55')) << "written past the bytes";
}

// "0x12" gives two bytes: the 0 has no second digit, so it becomes 00 and takes the x with it, and
// 12 follows. In "G1" the G comes before any digit and is just passed over. "ABC" ends in a lone
// C, which becomes 0C.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexToBytesTest,
    ::testing::Values(HexToBytesCase{"1A2B", bytes({0x1A, 0x2B})},
                      HexToBytesCase{"1A 2B", bytes({0x1A, 0x2B})},
                      HexToBytesCase{"ABC", bytes({0xAB, 0x0C})}, HexToBytesCase{"A", bytes({0x0A})},
                      HexToBytesCase{"0x12", bytes({0x00, 0x12})}, HexToBytesCase{"A0B", bytes({0xA0, 0x0B})},
                      HexToBytesCase{"G1", bytes({0x01})}, HexToBytesCase{"xyz", {}},
                      // a lone digit also swallows the character after it
                      HexToBytesCase{"A-B", bytes({0x0A, 0x0B})}, HexToBytesCase{"A-BC", bytes({0x0A, 0xBC})},
                      HexToBytesCase{"", {}}));

TEST(DataMath, TextBetween)
{
    EXPECT_EQ(TextBetween("USB Serial Port (COM12)", "(COM", ")"), "12");
    // A missing opening marker does not give empty text: the cut starts at index 3, one less than
    // the marker's length, and runs to the closing marker. Callers cannot take a non-empty result
    // as proof that the marker was there.
    EXPECT_EQ(TextBetween("ECP Printer Port (LPT1)", "(COM", ")"), " Printer Port (LPT1");
    // Without the closing marker the result is empty, even though the opening one was found.
    EXPECT_EQ(TextBetween("USB Serial Port (COM7", "(COM", ")"), "");
    EXPECT_EQ(TextBetween("no markers", "(COM", ")"), "");
    EXPECT_EQ(TextBetween("Port (com3)", "(COM", ")"), "t (com3"); // markers match case-sensitively
    EXPECT_EQ(TextBetween("", "(COM", ")"), "");
}

TEST(DataMath, SplitTextKeepsEmptyPieces)
{
    // Empty text is one empty piece, not an empty list, so there is a first piece even then.
    EXPECT_EQ(SplitText("", ","), QStringList{""});
    EXPECT_EQ(SplitText("a,b,", ","), (QStringList{"a", "b", ""}));
    EXPECT_EQ(SplitText(",a", ","), (QStringList{"", "a"}));
    EXPECT_EQ(SplitText("A1/B2", "/"), (QStringList{"A1", "B2"}));
    EXPECT_EQ(SplitText("a::b", "::"), (QStringList{"a", "b"}));
    // An empty separator splits nothing and leaves the text whole.
    EXPECT_EQ(SplitText("abc", ""), QStringList{"abc"});
}
