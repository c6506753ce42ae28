#pragma once

#include "common/IniFile.h"

#include <QString>

#include <array>
#include <optional>

// A maker's section of Carvio.ini (named after the maker, shared by every
// region that has one): its sheet's column widths in pixels, "Col0".."Col6".
namespace SheetSettings {

constexpr int kColumns = 7;
constexpr std::array<int, kColumns> kDefaultWidths{50, 80, 220, 210, 110, 130, 80};

// The narrowest and the widest column the sheet window takes. A stored width
// beyond them (an auto-size over a very long cell, a column dragged shut)
// comes back as the nearer of the two.
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 4000;

int clampWidth(int pixels);

// The width of column `column` (0..6) for `maker`: its default when unset or
// not a number, else the stored width within the range above.
int width(const IniFile &ini, const QString &maker, int column);
std::array<int, kColumns> widths(const IniFile &ini, const QString &maker);
// The width stored for column `column` of `maker`, within the range above;
// none when unset or not a number. A stored width is the user's: the window
// writes only the widths the user changed.
std::optional<int> storedWidth(const IniFile &ini, const QString &maker, int column);
// The width of column `column` when none is stored: its default, or as wide as
// its title (`titlePixels`, in the font in use) where the title does not fit
// the default; within the range above.
int fittedWidth(int column, int titlePixels);

// Puts the widths of a closing sheet into `ini`, each within the range above.
// A width is written when it differs from its default or when its key is
// there already (so that a width set back to its default reads back so): a
// maker whose widths were never changed adds nothing to the file. True when
// anything in `ini` changed, that is, when it needs saving.
bool writeWidths(IniFile &ini, const QString &maker, const std::array<int, kColumns> &widths);

} // namespace SheetSettings
