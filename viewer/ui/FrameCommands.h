#pragma once

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's commands: its actions, each with its built-in caption,
// hint, shortcut and category; the menu bar (MainMenu1) whose items carry
// them; and the toolbar (tMToolbar) with the logo and the named buttons. What
// the actions do is the window's to connect.
namespace FrameCommands {

struct Built
{
    QMenu *menuLng = nullptr;   // the language entries go here
    QMenu *menuWin = nullptr;   // the window menu: the open windows follow its entries
    QAction *menuTop = nullptr; // keep on top, checkable
    QToolBar *toolbar = nullptr;
    QLabel *logo = nullptr; // ImageLogo, on the toolbar
};

// Builds the actions on `window` (shortcuts work wherever its focus is), then
// the menu bar and the toolbar over them.
Built build(QMainWindow *window);

// The action named `name` on `window`; null when there is none.
QAction *action(const QMainWindow *window, const char *name);

// The actions of the window menu, enabled while a child window is open.
inline constexpr const char *kWindowActions[] = {"WindowCascade1",      "WindowTileHorizontal1",
                                                 "WindowTileVertical1", "WindowMinimizeAll1",
                                                 "WindowArrange1",      "WindowClose1"};

} // namespace FrameCommands
