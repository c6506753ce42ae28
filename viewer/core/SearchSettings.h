#pragma once

#include "common/IniFile.h"

#include <QString>

#include <optional>

// Section Search of Carvio.ini: the search window's column widths (characters,
// "Col0".."Col9") and condition ticks ("Sel0", "Sel1", ...).
namespace SearchSettings {

inline const QString kSection = QStringLiteral("Search");

// A stored width outside this range, or one that is not a number, is a broken
// value, not a choice: the column gets its built-in width. 255 is the widest
// text a field holds.
constexpr int kMinWidth = 1;
constexpr int kMaxWidth = 255;

// The width of result column `column` (0..9); its built-in width when unset or broken.
int width(const IniFile &ini, int column);
// The width the user gave result column `column`: a stored width other than
// its built-in one. The window has always stored every column's width at
// closing, so a built-in width in the file tells no choice: such a column,
// like one never stored, is as wide as its title needs.
std::optional<int> chosenWidth(const IniFile &ini, int column);
// Whether condition box `box` is ticked; unset, only the part-number box is.
bool tick(const IniFile &ini, int box);
// Whether condition box `box` is ticked, unset meaning `unset`.
bool tick(const IniFile &ini, int box, bool unset);

void writeWidth(IniFile &ini, int column, int characters);
void writeTick(IniFile &ini, int box, bool ticked);

} // namespace SearchSettings
