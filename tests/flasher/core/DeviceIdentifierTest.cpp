/*
 * Turns a device's four-byte code into a proposal for a new identifier, and typed text into the
 * bytes of the program command. GetOldUserID loads the code and sets how many leading digits
 * count; GenGenerateUID then joins kept digits with a drawn number. The draw is passed in as a
 * function, which lets the tests fix its result. Text takes a separate path: check gives the
 * reason for a refusal, checkText words it, and the converting methods throw EConvertError for the
 * same input.
 */
#include "flasher/core/DeviceIdentifier.h"
#include "common/DataMath.h"

#include <gtest/gtest.h>

namespace {

// The four bytes with the high byte first: 0x1A2B3C4D becomes 1A 2B 3C 4D.
QByteArray code(quint32 value)
{
    QByteArray out;
    // shift has to be signed: the loop ends when it drops from 0 to -8, which an unsigned counter
    // would never reach.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
    return out;
}

// The highest draw has six hex digits, just enough to fill the places behind two kept digits.
constexpr quint32 kHighestDraw = 1677214; // 0x19979E

struct GenerateCase
{
    const char *name;
    quint32 initialCode;
    quint32 draw;
    // In the table this is the number of leading zeros plus one, but at least 2: 0012ABCD has two
    // zeros and gives 3, and the all-zero code gives 9.
    int keepDigits;
    QByteArray newIdHex;
};

class Generate : public ::testing::TestWithParam<GenerateCase>
{
};

} // namespace

TEST_P(Generate, KeepsTheLeadingDigitsAndDrawsTheRest)
{
    const GenerateCase &c = GetParam();
    DeviceIdentifier id([&c] { return c.draw; });
    id.GetOldUserID(code(c.initialCode));
    EXPECT_EQ(id.OldIdHex, DataMath::BytesToHex(code(c.initialCode)));
    EXPECT_EQ(id.NewIdHex, id.OldIdHex); // the proposal before any generation
    EXPECT_EQ(id.KeepDigits, c.keepDigits);
    // Has to follow GetOldUserID, which supplies both the digits to keep and their count.
    id.GenGenerateUID();
    EXPECT_EQ(id.NewIdHex, c.newIdHex);
    EXPECT_EQ(id.NewId, DataMath::HexToInt(c.newIdHex));
}

// The new text starts with the last two of the kept digits, followed by as many low digits of the
// draw as the eight places leave. For 0012ABCD, 001 is kept, so 01 and the five digits 9979E give
// 019979E. For 000000AB one place is left: 0A and F. With eight digits kept, a single 0 follows;
// for the all-zero code the whole draw follows 00 without padding.
INSTANTIATE_TEST_SUITE_P(
    Codes, Generate,
    ::testing::Values(GenerateCase{"NoLeadingZero", 0x1A2B3C4D, kHighestDraw, 2, "1A19979E"},
                      GenerateCase{"NoLeadingZeroLowDraw", 0x1A2B3C4D, 0x1F, 2, "1A00001F"},
                      GenerateCase{"OneLeadingZero", 0x0A2B3C4D, 0x123, 2, "0A000123"},
                      GenerateCase{"TwoLeadingZeros", 0x0012ABCD, kHighestDraw, 3, "019979E"},
                      GenerateCase{"SixLeadingZeros", 0x000000AB, 0xFF, 7, "0AF"},
                      GenerateCase{"SevenLeadingZeros", 0x0000000A, kHighestDraw, 8, "0A0"},
                      GenerateCase{"AllZero", 0x00000000, kHighestDraw, 9, "0019979E"},
                      GenerateCase{"AllZeroSmallDraw", 0x00000000, 0x5, 9, "005"},
                      GenerateCase{"HighCode", 0xFFFFFFFF, 0, 2, "FF000000"}),
    [](const auto &info) { return std::string(info.param.name); });

// With no digits to keep, the draw is padded to eight digits.
TEST(DeviceIdentifier, BeforeAnyLoadTheWholeDrawIsTheIdentifier)
{
    DeviceIdentifier id([] { return 0xABC; });
    EXPECT_EQ(id.KeepDigits, 0);
    id.GenGenerateUID();
    EXPECT_EQ(id.NewIdHex, "00000ABC");
}

// Built without a draw function, so the numbers are really random; 200 rounds look for a value
// past the bound, which is itself allowed.
TEST(DeviceIdentifier, TheRealDrawStaysWithinItsBound)
{
    DeviceIdentifier id;
    id.GetOldUserID(code(0x1A2B3C4D));
    for (int i = 0; i < 200; ++i) {
        id.GenGenerateUID();
        ASSERT_TRUE(id.NewIdHex.startsWith("1A"));
        ASSERT_LE(DataMath::HexToInt(id.NewIdHex.mid(2)), 0x19979E);
    }
}

TEST(DeviceIdentifier, ShownInHexOrSignedDecimal)
{
    DeviceIdentifier id([] { return 0; });
    // The top bit is set, so the decimal form is negative: -2147483647. The new identifier keeps
    // the leading 80 and is negative too.
    id.GetOldUserID(code(0x80000001));
    EXPECT_EQ(id.oldText(true), "80000001");
    EXPECT_EQ(id.oldText(false), QString::number(qint32(0x80000001)));
    EXPECT_EQ(id.newText(false).left(1), "-");
}

struct ConvertCase
{
    const char *name;
    QString text;
    bool hex;
    QByteArray bytes;
    // Hex text is stored as typed, with its case and length; a decimal number is stored as eight
    // upper-case digits.
    QByteArray storedHex;
};

class Convert : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(Convert, GivesTheBytesOfTheProgramCommand)
{
    DeviceIdentifier id;
    // The conversion also sets NewIdHex, so it has to run before the next line looks at that
    // field.
    EXPECT_EQ(id.identifierBytes(GetParam().text, GetParam().hex).toHex().toUpper(), GetParam().bytes);
    EXPECT_EQ(id.NewIdHex, GetParam().storedHex);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Convert,
    ::testing::Values(ConvertCase{"HexShort", "ABC", true, "00000ABC", "ABC"},
                      ConvertCase{"HexFull", "1A2B3C4D", true, "1A2B3C4D", "1A2B3C4D"},
                      ConvertCase{"HexLowerCase", "1a2b3c4d", true, "1A2B3C4D", "1a2b3c4d"},
                      ConvertCase{"HexEmpty", "", true, "00000000", ""},
                      ConvertCase{"DecimalMinusOne", "-1", false, "FFFFFFFF", "FFFFFFFF"},
                      ConvertCase{"Decimal", "2748", false, "00000ABC", "00000ABC"},
                      ConvertCase{"DecimalMin", "-2147483648", false, "80000000", "80000000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceIdentifier, TextsThatDoNotConvertFail)
{
    DeviceIdentifier id;
    // The decimal limits are missed by one on each side. Blanks are not trimmed away, and an empty
    // text is refused as decimal although it converts to zero as hex.
    for (const auto &[text, hex] : std::initializer_list<std::pair<QString, bool>>{
             {"XYZ", true},
             {"12 34", true},
             {" 1A", true},
             {"123456789", true}, // a fifth identifier byte: a command the device cannot frame
             {"abc", false},
             {"2147483648", false},
             {"-2147483649", false},
             {"", false},
             {"1.5", false},
             {" 12 ", false},
             {"12-", false},
             {"0x10", false}}) {
        EXPECT_FALSE(DeviceIdentifier::checkText(text, hex).isEmpty()) << text.toStdString();
        EXPECT_THROW(id.identifierBytes(text, hex), EConvertError) << text.toStdString();
    }
    EXPECT_TRUE(DeviceIdentifier::checkText(QStringLiteral("+12"), false).isEmpty());
}

namespace {

// One refused text with its reason and the wording in two languages.
struct RefusalCase
{
    const char *name;
    const char *text;
    bool hex;
    DeviceIdentifier::Refusal refusal;
    const char *builtIn; // the reason in the built-in texts
    const char *english; // in the run time's English words
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase>
{
};

// The reason the window shows comes from the texts in force; the English one
// stays for the command line's usage error; the conversion says the same.
TEST_P(Refusal, SaysWhyInTheTextsInForce)
{
    const RefusalCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(DeviceIdentifier::check(text, c.hex), c.refusal);
    BurnixTexts texts;
    // Has to come before the calls to set() below, which replace the built-in wording in the same
    // object.
    EXPECT_EQ(DeviceIdentifier::checkText(text, c.hex, texts), QString::fromUtf8(c.builtIn));
    EXPECT_EQ(DeviceIdentifier::checkText(text, c.hex), QString::fromUtf8(c.english));
    try {
        DeviceIdentifier::commandDigits(text, c.hex, texts);
        // Reached only if nothing was thrown, so a text that converts cannot pass unnoticed.
        FAIL() << "converted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.builtIn));
    }
    // A language file's text, with the typed text in its place.
    texts.set(BurnixText::IdHexLongTxt, QStringLiteral("long: %s"));
    texts.set(BurnixText::IdNotIntTxt, QStringLiteral("not int: %s"));
    texts.set(BurnixText::HexCharTxt, QStringLiteral("bad hex"));
    const QString shown = DeviceIdentifier::checkText(text, c.hex, texts);
    // Which of the three replaced texts appears depends on the row. The one for a bad hex
    // character has no place for the typed text; the other two must end with it, which shows that
    // %s was filled in.
    EXPECT_TRUE(shown == QStringLiteral("bad hex") || shown.endsWith(u' ' + text)) << shown.toStdString();
}

// Nine hex digits are one too many, and 2147483648 is one past the largest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Texts, Refusal,
    ::testing::Values(RefusalCase{"NotHex", "XYZ", true, DeviceIdentifier::Refusal::IllegalHexChar,
                                  "十六进制字符串中有非法字符", "Illegal character in hex string"},
                      RefusalCase{
                          "NineHexDigits", "123456789", true, DeviceIdentifier::Refusal::TooManyHexDigits,
                          "“123456789” 超过 8 位十六进制数字", "'123456789' has more than 8 hex digits"},
                      RefusalCase{"PastInt32", "2147483648", false, DeviceIdentifier::Refusal::NotAnInteger,
                                  "“2147483648” 不是有效的整数", "'2147483648' is not a valid integer value"},
                      RefusalCase{"Fraction", "1.5", false, DeviceIdentifier::Refusal::NotAnInteger,
                                  "“1.5” 不是有效的整数", "'1.5' is not a valid integer value"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
