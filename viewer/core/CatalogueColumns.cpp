/*
 * Keeps one constant table of the catalogue columns' names, labels, widths and sizes, and has the
 * compiler check its order, so that a column's enum value serves directly as its position in the
 * table.
 */
#include "viewer/core/CatalogueColumns.h"

namespace CatalogueColumns {

namespace {

using C = CatalogueColumn;

constexpr std::array<CatalogueField, kCount> kFields = {{
    {C::ID, "ID", "FDQuery1ID", u"序号", 5, 0},
    {C::DirName, "DirName", "FDQuery1DirName", u"市场分类", 9, 20},
    {C::FileName, "FileName", "FDQuery1FileName", u"车商", 6, 20},
    {C::OldId, "OldId", "FDQuery1OldId", u"原序列号", 5, 0},
    {C::CarModel, "CarModel", "FDQuery1CarModel", u"车型", 15, 50},
    {C::Year_rate, "Year_rate", "FDQuery1Year_rate", u"年份频率", 36, 255},
    {C::OE_Part_Number, "OE_Part_Number", "FDQuery1OE_Part_Number", u"配件号 OE Part Number", 21, 255},
    {C::Sensor, "Sensor", "FDQuery1Sensor", u"印刷号 Number On Sensor", 25, 255},
    {C::OE_Manufactuer, "OE_Manufactuer", "FDQuery1OE_Manufactuer", u"原厂OE Manufactuer", 14, 255},
    {C::Learn_type, "Learn_type", "FDQuery1Learn_type", u"学习类型", 8, 255},
}};

constexpr bool inTableOrder()
{
    for (int i = 0; i < kCount; ++i) {
        // A row left out of kFields leaves a zeroed last entry, whose column reads as ID (0) and
        // not 9, so it fails here too.
        if (index(kFields[size_t(i)].column) != i)
            return false;
        // A text size of 0 marks the integer columns in the grid's plan.
        if ((kFields[size_t(i)].size == 0) != isInteger(kFields[size_t(i)].column))
            return false;
    }
    return true;
}
static_assert(inTableOrder(), "the field list follows CatalogueColumn");
// OE_Part_Number is found at box 4; a -1 would stop the compile.
static_assert(conditionBox(kPartNumber) >= 0, "a condition box searches the part numbers");

} // namespace

// The span views static storage, so it stays valid after the call.
std::span<const CatalogueField, kCount> fields()
{
    return kFields;
}

const CatalogueField &field(CatalogueColumn column)
{
    // No search and no range check: `column` must be one of the enum's ten values.
    return kFields[size_t(index(column))];
}

} // namespace CatalogueColumns
