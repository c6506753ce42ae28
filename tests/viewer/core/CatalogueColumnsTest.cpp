// The column enumeration, the field list, the table the database makes and
// the search window's condition boxes name the same columns in the same places.
#include "viewer/core/CatalogueColumns.h"

#include "common/IniFile.h"
#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/Database.h"
#include "viewer/core/SearchSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

using C = CatalogueColumn;

struct ColumnCase
{
    CatalogueColumn column;
    const char *name;
    const char *declared; // as PRAGMA table_info gives it
    int box;              // the condition box that searches it; -1 for none
};

const ColumnCase kCases[] = {
    {C::ID, "ID", "integer", -1},
    {C::DirName, "DirName", "TEXT", 0},
    {C::FileName, "FileName", "TEXT", 1},
    {C::OldId, "OldId", "integer", -1},
    {C::CarModel, "CarModel", "TEXT", 2},
    {C::Year_rate, "Year_rate", "TEXT", 3},
    {C::OE_Part_Number, "OE_Part_Number", "TEXT", 4},
    {C::Sensor, "Sensor", "TEXT", 5},
    {C::OE_Manufactuer, "OE_Manufactuer", "TEXT", 6},
    {C::Learn_type, "Learn_type", "TEXT", 7},
};
static_assert(std::size(kCases) == CatalogueColumns::kCount);

class CatalogueColumnsTest : public testing::TestWithParam<ColumnCase>
{
protected:
    // The table's columns in place order: name and declared type.
    static void SetUpTestSuite()
    {
        QTemporaryDir dir;
        Database::Connection db;
        db.open(dir.filePath(QStringLiteral("Carvio.tpms")), QStringLiteral("key"), true);
        db.exec(CatalogueSql::createTable());
        Database::Statement info = db.prepare(QStringLiteral("PRAGMA table_info(TpmsTable)"));
        s_table.clear();
        while (info.step())
            s_table.emplace_back(info.text(1).toStdString(), info.text(2).toStdString());
    }

    static std::vector<std::pair<std::string, std::string>> s_table;
};

std::vector<std::pair<std::string, std::string>> CatalogueColumnsTest::s_table;

TEST_P(CatalogueColumnsTest, FieldAndTableAgree)
{
    const ColumnCase &c = GetParam();
    const int place = CatalogueColumns::index(c.column);
    const CatalogueField &field = CatalogueColumns::fields()[size_t(place)];
    EXPECT_EQ(field.column, c.column);
    EXPECT_EQ(&CatalogueColumns::field(c.column), &field);
    EXPECT_STREQ(field.name, c.name);
    EXPECT_EQ(std::string(field.component), std::string("FDQuery1") + c.name);
    ASSERT_EQ(s_table.size(), size_t(CatalogueColumns::kCount));
    EXPECT_EQ(s_table[size_t(place)].first, c.name);
    EXPECT_EQ(s_table[size_t(place)].second, c.declared);
    // The integer columns are the ones the table declares so, and the only
    // ones without a text size.
    const bool integer = std::string(c.declared) == "integer";
    EXPECT_EQ(CatalogueColumns::isInteger(c.column), integer);
    EXPECT_EQ(CatalogueColumns::isInteger(place), integer);
    EXPECT_EQ(field.size == 0, integer);
}

TEST_P(CatalogueColumnsTest, ConditionBoxSearchesItsColumn)
{
    const ColumnCase &c = GetParam();
    EXPECT_EQ(CatalogueColumns::conditionBox(c.column), c.box);
    if (c.box < 0)
        return;
    EXPECT_EQ(CatalogueColumns::conditionColumn(c.box), c.column);
    std::array<bool, CatalogueColumns::kConditionCount> ticks{};
    ticks[size_t(c.box)] = true;
    EXPECT_EQ(CatalogueSql::searchCondition(ticks).toStdString(),
              std::string("((") + c.name + " LIKE :Text))");
}

INSTANTIATE_TEST_SUITE_P(EveryColumn, CatalogueColumnsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ColumnCase> &info) { return info.param.name; });

TEST(CatalogueColumns, BoxesPastTheEighthSearchNoColumn)
{
    EXPECT_FALSE(CatalogueColumns::conditionColumn(-1));
    EXPECT_FALSE(CatalogueColumns::conditionColumn(CatalogueColumns::kConditionCount));
    EXPECT_FALSE(CatalogueColumns::isInteger(-1));
    EXPECT_FALSE(CatalogueColumns::isInteger(CatalogueColumns::kCount));
}

// Unset, the search window ticks the box that searches the part numbers, the
// column whose cells name the firmware, and no other.
TEST(CatalogueColumns, PartNumberBoxIsTickedByDefault)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("Carvio.ini")));
    const int partNumberBox = CatalogueColumns::conditionBox(C::OE_Part_Number);
    ASSERT_EQ(CatalogueColumns::kPartNumber, C::OE_Part_Number);
    for (int box = 0; box < CatalogueColumns::kConditionCount; ++box)
        EXPECT_EQ(SearchSettings::tick(ini, box), box == partNumberBox) << box;
}

} // namespace
