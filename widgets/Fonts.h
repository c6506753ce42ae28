#pragma once

#include <QString>

namespace Fonts {

// The family of the programs' window font: the designed one (微软雅黑, under
// either of its names) when it is installed, else a CJK font that draws the
// Chinese texts.
// Empty when none of them is installed (the toolkit's default then).
QString uiFamily();

} // namespace Fonts
