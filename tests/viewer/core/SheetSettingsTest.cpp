#include "viewer/core/SheetSettings.h"

#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace {

using Widths = std::array<int, SheetSettings::kColumns>;
constexpr Widths kDefaults = SheetSettings::kDefaultWidths;

QString iniIn(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("Carvio.ini"));
}

// --- Reading ---------------------------------------------------------------------

struct ReadCase
{
    const char *name;
    const char *value; // of Col1 in [Audi]; nullptr: no such key
    int width;
};

class StoredWidth : public testing::TestWithParam<ReadCase>
{
};

TEST_P(StoredWidth, ReadsBackWithinTheWindowsRange)
{
    const ReadCase &c = GetParam();
    QTemporaryDir dir;
    QByteArray text = "[System]\r\nWelcome=Shop\r\n[Audi]\r\nCol0=60\r\n";
    if (c.value)
        text += QByteArray("Col1=") + c.value + "\r\n";
    ASSERT_TRUE(TestSupport::writeFile(iniIn(dir), text));
    const IniFile ini(iniIn(dir));
    EXPECT_EQ(SheetSettings::width(ini, QStringLiteral("Audi"), 1), c.width);
    // A value that reads as a number is a stored width, the user's. Here every
    // such value gives a width other than the default 80, and every other one
    // (none, empty, no number) gives 80.
    EXPECT_EQ(SheetSettings::storedWidth(ini, QStringLiteral("Audi"), 1),
              c.width != 80 ? std::optional<int>(c.width) : std::nullopt);
    EXPECT_EQ(SheetSettings::storedWidth(ini, QStringLiteral("Toyota"), 1), std::nullopt);
    // The other keys of the section are read as they stand.
    EXPECT_EQ(SheetSettings::width(ini, QStringLiteral("Audi"), 0), 60);
    EXPECT_EQ(SheetSettings::width(ini, QStringLiteral("Audi"), 6), 80);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredWidth,
    testing::Values(ReadCase{"Unset", nullptr, 80}, ReadCase{"Stored", "333", 333},
                    ReadCase{"AutoSizedOverAHugeCell", "7223", SheetSettings::kMaxWidth},
                    ReadCase{"Widest", "4000", 4000}, ReadCase{"OneBeyondTheWidest", "4001", 4000},
                    ReadCase{"Narrowest", "8", 8}, ReadCase{"DraggedShut", "0", SheetSettings::kMinWidth},
                    ReadCase{"Negative", "-1", SheetSettings::kMinWidth},
                    ReadCase{"BeyondTheIntegers", "99999999999", 80}, ReadCase{"NotANumber", "wide", 80},
                    ReadCase{"Empty", "", 80}, ReadCase{"Hexadecimal", "0x100", 256}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// A column without a stored width: its default where the title fits it, else
// the title's width, within the window's range.
TEST(SheetWidths, FittedToATitleThatDoesNotFitTheDefault)
{
    const std::array<std::array<int, 3>, 6> cases{{
        // column, title's pixels, width
        {4, 60, 110},
        {4, 110, 110},
        {4, 111, 111},
        {0, 173, 173},
        {6, 9000, SheetSettings::kMaxWidth},
        {2, 0, 220},
    }};
    for (const auto &[column, title, width] : cases)
        EXPECT_EQ(SheetSettings::fittedWidth(column, title), width) << column << " " << title;
}

TEST(SheetWidths, WithoutASectionAreTheDefaults)
{
    QTemporaryDir dir;
    const IniFile ini(iniIn(dir));
    EXPECT_EQ(SheetSettings::widths(ini, QStringLiteral("Toyota")), (Widths{50, 80, 220, 210, 110, 130, 80}));
}

// --- Writing ---------------------------------------------------------------------

struct WriteCase
{
    const char *name;
    const char *before; // the maker's section before; "" for none
    Widths widths;      // as the window closes
    bool changed;
    const char *after; // the section's keys afterwards, "Key=Value" joined by ","
};

class ClosingSheet : public testing::TestWithParam<WriteCase>
{
};

QString keysOf(const QString &path, const QString &maker)
{
    const IniFile ini(path);
    QStringList keys;
    for (int i = 0; i < SheetSettings::kColumns; ++i) {
        const QString key = QStringLiteral("Col%1").arg(i);
        if (ini.hasKey(maker, key))
            keys << key + u'=' + ini.readString(maker, key);
    }
    return keys.join(u',');
}

TEST_P(ClosingSheet, WritesOnlyWhatDiffersFromTheDefaults)
{
    const WriteCase &c = GetParam();
    QTemporaryDir dir;
    const QByteArray start = QByteArray("[System]\r\nWelcome=Shop\r\n") + c.before;
    ASSERT_TRUE(TestSupport::writeFile(iniIn(dir), start));
    {
        IniFile ini(iniIn(dir));
        EXPECT_EQ(SheetSettings::writeWidths(ini, QStringLiteral("Audi"), c.widths), c.changed);
        ASSERT_TRUE(ini.save());
    }
    EXPECT_EQ(keysOf(iniIn(dir), QStringLiteral("Audi")).toStdString(), c.after);
    const IniFile ini(iniIn(dir));
    EXPECT_EQ(ini.readString(QStringLiteral("System"), QStringLiteral("Welcome")).toStdString(), "Shop");
    // Whatever was written reads back as the window had it, within the range.
    Widths expected = c.widths;
    for (int &w : expected)
        w = SheetSettings::clampWidth(w);
    EXPECT_EQ(SheetSettings::widths(ini, QStringLiteral("Audi")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingSheet,
    testing::Values(
        WriteCase{"NeverChangedAddsNothing", "", kDefaults, false, ""},
        WriteCase{"OneWidenedColumn", "", {50, 80, 220, 333, 110, 130, 80}, true, "Col3=333"},
        WriteCase{"SetBackToItsDefault", "[Audi]\r\nCol3=333\r\n", kDefaults, true, "Col3=210"},
        WriteCase{"UnchangedStoredWidth",
                  "[Audi]\r\nCol3=333\r\n",
                  {50, 80, 220, 333, 110, 130, 80},
                  false,
                  "Col3=333"},
        WriteCase{"AutoSizedOverAHugeCell", "", {50, 7223, 220, 210, 110, 130, 80}, true, "Col1=4000"},
        WriteCase{"AllSevenChanged",
                  "",
                  {51, 81, 221, 211, 111, 131, 81},
                  true,
                  "Col0=51,Col1=81,Col2=221,Col3=211,Col4=111,Col5=131,Col6=81"},
        WriteCase{"BrokenStoredValueMended", "[Audi]\r\nCol2=wide\r\n", kDefaults, true, "Col2=220"}),
    [](const testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

// A maker named like another section shares it: its keys go next to the others.
TEST(SheetWidths, AMakerNamedLikeASectionSharesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeFile(iniIn(dir), "[Search]\r\nSel4=1\r\n"));
    IniFile ini(iniIn(dir));
    EXPECT_TRUE(SheetSettings::writeWidths(ini, QStringLiteral("Search"), {50, 99, 220, 210, 110, 130, 80}));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(keysOf(iniIn(dir), QStringLiteral("Search")).toStdString(), "Col1=99");
    EXPECT_EQ(IniFile(iniIn(dir)).readInteger(QStringLiteral("Search"), QStringLiteral("Sel4"), 0), 1);
}

} // namespace
