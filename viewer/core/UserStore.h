#pragma once

#include <QSettings>

// Carvio's settings of the user's own, beside Carvio.ini, which every user of
// the program folder shares: the native store under Temp/Carvio (the window
// placement, the folder of the last journal export).
namespace UserStore {

QSettings open();

} // namespace UserStore
