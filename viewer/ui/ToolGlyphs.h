#pragma once

#include <QIcon>

// Carvio's toolbar and menu pictures, drawn in code at 32 pixels (the menu
// shows them smaller).
namespace ToolGlyphs {

QIcon browse();  // the catalogue: a stack of sheets
QIcon search();  // a magnifier over a sheet
QIcon rebuild(); // a database drum with a turn arrow
QIcon journal(); // a log book with a tick
QIcon about();   // an information mark
QIcon exit();    // a door with an arrow
QIcon appIcon();

} // namespace ToolGlyphs
