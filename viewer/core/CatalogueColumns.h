#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <span>

// The columns of the catalogue table, in the table's order: the order of its
// CREATE TABLE, of "SELECT *" and of the search grid.
enum class CatalogueColumn {
    ID,
    DirName,
    FileName,
    OldId,
    CarModel,
    Year_rate,
    OE_Part_Number,
    Sensor,
    OE_Manufactuer,
    Learn_type,
};

// One column of the catalogue table, as the search grid shows it.
struct CatalogueField
{
    CatalogueColumn column;
    const char *name;      // column name, as in the table and the statements
    const char *component; // the field's component name: "FDQuery1" + name
    const char16_t *label; // built-in display label
    int width;             // built-in display width, in characters
    int size;              // the text's size the grid plans for; 0 for the integer columns
};

namespace CatalogueColumns {

constexpr int kCount = 10;
// The search window's condition boxes, each searching one text column.
constexpr int kConditionCount = 8;

// The column whose cells name the firmware files handed to Burnix.
constexpr CatalogueColumn kPartNumber = CatalogueColumn::OE_Part_Number;

constexpr int index(CatalogueColumn column)
{
    return static_cast<int>(column);
}

// The columns that hold numbers (the row's number and the sheet's own), shown
// right-aligned and printed as numbers; every other column holds text.
constexpr bool isInteger(CatalogueColumn column)
{
    return column == CatalogueColumn::ID || column == CatalogueColumn::OldId;
}
constexpr bool isInteger(int column)
{
    return column >= 0 && column < kCount && isInteger(static_cast<CatalogueColumn>(column));
}

// The column condition box i searches, box by box: every column that comes
// from a sheet's text, in the table's order.
inline constexpr std::array<CatalogueColumn, kConditionCount> kConditions = {
    CatalogueColumn::DirName,        CatalogueColumn::FileName,       CatalogueColumn::CarModel,
    CatalogueColumn::Year_rate,      CatalogueColumn::OE_Part_Number, CatalogueColumn::Sensor,
    CatalogueColumn::OE_Manufactuer, CatalogueColumn::Learn_type,
};

// The column of condition box `box`; none for a box past the eighth.
constexpr std::optional<CatalogueColumn> conditionColumn(int box)
{
    if (box < 0 || box >= kConditionCount)
        return std::nullopt;
    return kConditions[static_cast<size_t>(box)];
}

// The box that searches `column`; -1 for a column no box searches.
constexpr int conditionBox(CatalogueColumn column)
{
    for (int box = 0; box < kConditionCount; ++box) {
        if (kConditions[static_cast<size_t>(box)] == column)
            return box;
    }
    return -1;
}

// The ticks of the boxes that search `columns`; a column no box searches ticks none.
constexpr std::array<bool, kConditionCount> conditionTicks(std::initializer_list<CatalogueColumn> columns)
{
    std::array<bool, kConditionCount> ticks{};
    for (const CatalogueColumn column : columns) {
        if (const int box = conditionBox(column); box >= 0)
            ticks[static_cast<size_t>(box)] = true;
    }
    return ticks;
}

// The fields in the table's order: fields()[index(c)].column == c.
std::span<const CatalogueField, kCount> fields();
const CatalogueField &field(CatalogueColumn column);

} // namespace CatalogueColumns
