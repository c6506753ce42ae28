#include "viewer/core/SearchSettings.h"

#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ChosenCase
{
    const char *name;
    const char *value; // of Col7 in [Search]; nullptr: no such key
    std::optional<int> chosen;
};

class ChosenWidth : public testing::TestWithParam<ChosenCase>
{
};

// Col7 is the printed number's column, 25 characters built in. Every closing
// window wrote each column's width, so only a width other than the built-in
// one says that the user chose it.
TEST_P(ChosenWidth, IsAStoredWidthOtherThanTheBuiltInOne)
{
    const ChosenCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Carvio.ini"));
    QByteArray text = "[Search]\r\nCol0=5\r\n";
    if (c.value)
        text += QByteArray("Col7=") + c.value + "\r\n";
    ASSERT_TRUE(TestSupport::writeFile(path, text));
    const IniFile ini(path);
    EXPECT_EQ(SearchSettings::chosenWidth(ini, 7), c.chosen);
    EXPECT_EQ(SearchSettings::chosenWidth(ini, 0), std::nullopt);
    EXPECT_EQ(SearchSettings::chosenWidth(ini, -1), std::nullopt);
    EXPECT_EQ(SearchSettings::chosenWidth(ini, 10), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChosenWidth,
                         testing::Values(ChosenCase{"Unset", nullptr, std::nullopt},
                                         ChosenCase{"TheBuiltInWidth", "25", std::nullopt},
                                         ChosenCase{"Narrower", "3", 3}, ChosenCase{"Wider", "40", 40},
                                         ChosenCase{"Narrowest", "1", 1}, ChosenCase{"Widest", "255", 255},
                                         ChosenCase{"Broken", "wide", std::nullopt},
                                         ChosenCase{"OutOfRange", "0", std::nullopt},
                                         ChosenCase{"BeyondTheWidest", "256", std::nullopt}),
                         [](const testing::TestParamInfo<ChosenCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
