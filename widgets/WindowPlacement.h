#pragma once

#include <QRect>

#include <optional>

class QSettings;
class QWidget;

// A top-level window's placement kept between runs in the current group of a
// settings store: its normal rectangle as Left, Top, Right and Bottom (right
// and bottom one past the last pixel), Maximized, and Saved once written.
namespace WindowPlacement {

void save(QSettings &store, const QWidget &window);

// Puts `window` where the store says. A rectangle that onScreen() rejects is
// passed over, so the window keeps the place and size it has; the maximised
// state applies either way. Nothing happens while nothing was saved.
void restore(const QSettings &store, QWidget &window);

// The rectangle to put a window at for a saved one: cut to the available area
// of the screen under its centre. None when no screen shows that centre (a
// monitor taken away) or the rectangle is no window size.
std::optional<QRect> onScreen(const QRect &saved);

} // namespace WindowPlacement
