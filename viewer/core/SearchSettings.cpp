/*
 * Keeps column widths and box ticks as numbered keys of one ini section. Widths are checked when
 * read, not when written, so an out-of-range width is stored as given and replaced at the next
 * read.
 */
#include "viewer/core/SearchSettings.h"

#include "viewer/core/CatalogueColumns.h"

namespace SearchSettings {

namespace {

// Unset, only the box that searches the part numbers is ticked.
constexpr int kPartNumberBox = CatalogueColumns::conditionBox(CatalogueColumns::kPartNumber);

QString widthKey(int column)
{
    return QStringLiteral("Col%1").arg(column);
}

QString tickKey(int box)
{
    return QStringLiteral("Sel%1").arg(box);
}

} // namespace

int width(const IniFile &ini, int column)
{
    const auto fields = CatalogueColumns::fields();
    // A column outside the table has no built-in width, so kMinWidth stands in and the table is
    // not indexed.
    const int builtIn = column >= 0 && column < int(fields.size()) ? fields[size_t(column)].width : kMinWidth;
    const int stored = ini.readInteger(kSection, widthKey(column), builtIn);
    // A stored 0 or 300 gives the built-in width, not the nearest bound.
    return stored < kMinWidth || stored > kMaxWidth ? builtIn : stored;
}

std::optional<int> chosenWidth(const IniFile &ini, int column)
{
    const auto fields = CatalogueColumns::fields();
    if (column < 0 || column >= int(fields.size()))
        return std::nullopt;
    const int stored = width(ini, column);
    // width() has already turned a broken value into the built-in one, so that too counts as no
    // choice.
    if (stored == fields[size_t(column)].width)
        return std::nullopt;
    return stored;
}

bool tick(const IniFile &ini, int box)
{
    return tick(ini, box, box == kPartNumberBox);
}

bool tick(const IniFile &ini, int box, bool unset)
{
    return ini.readBool(kSection, tickKey(box), unset);
}

void writeWidth(IniFile &ini, int column, int characters)
{
    ini.writeInteger(kSection, widthKey(column), characters);
}

void writeTick(IniFile &ini, int box, bool ticked)
{
    ini.writeBool(kSection, tickKey(box), ticked);
}

} // namespace SearchSettings
