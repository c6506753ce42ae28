#pragma once

#include <QIcon>
#include <QPixmap>

// The window's pictures, drawn rather than shipped, so they stay sharp at any scale.
namespace Glyphs {
QPixmap connected();
QPixmap notConnected();
QIcon openFile();
QIcon generate();
QIcon connectDevice();
QIcon autoProgram();
QIcon appIcon();
} // namespace Glyphs
