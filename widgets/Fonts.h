#pragma once

#include <QString>

namespace Fonts {

// The family of the programs' window font: the one the shop's Windows machines
// have when it is installed, else a CJK font that draws the Chinese texts.
// Empty when none of them is installed (the toolkit's default then).
QString uiFamily();

} // namespace Fonts
