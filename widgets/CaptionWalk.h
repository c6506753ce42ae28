#pragma once

#include <QString>

#include <functional>

class QWidget;

// How a language file reaches a window's controls: panels, status bars and
// status panes carry their kind, and the walk visits exactly the controls that
// the language files name (see apply()).
namespace CaptionWalk {

enum class Kind { Panel, StatusBar, StatusPane };

// Marks a widget as a panel, a status bar or a status pane for the walk.
void mark(QWidget *widget, Kind kind);
bool is(const QWidget *widget, Kind kind);

// The caption a language file gives a control, by its component name; an empty
// text keeps the control's caption.
using Caption = std::function<QString(const QString &componentName)>;

// Sets the caption of a label, button, check box or group box (its title);
// false when `caption` is empty or the widget has no caption of these kinds.
bool setCaption(QWidget *widget, const QString &caption);

// For each direct child of `root` that is a panel, for each child of that panel:
// a label; a group box with its labels, buttons and check boxes; a status bar
// with its status panes. Edits, progress bars and anything outside a panel stay.
void apply(QWidget *root, const Caption &caption);

} // namespace CaptionWalk
