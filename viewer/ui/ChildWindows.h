#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

// A maker's sheet by the catalogue's numbers of its region and its file (both
// from 1): unlike the caption "region|maker", no two sheets share it.
struct SheetKey
{
    int region = 0;
    int maker = 0;
    friend bool operator==(const SheetKey &, const SheetKey &) = default;
};

// The child windows of the main window's client area: added, found, arranged
// and listed in the window menu.
class ChildWindows : public QObject
{
    Q_OBJECT
public:
    explicit ChildWindows(QMdiArea *area, QObject *parent = nullptr);

    // Puts `child` in a window of its own that is deleted when it closes;
    // shown by the caller.
    QMdiSubWindow *add(QWidget *child);
    // The same for a maker's sheet, found later by its key.
    QMdiSubWindow *addSheet(QWidget *child, const SheetKey &key);
    // The open window of that sheet; null when there is none.
    QMdiSubWindow *sheet(const SheetKey &key) const;
    int count() const;

    // Makes `child` the active window, maximised again when it was minimised.
    void bringForward(QMdiSubWindow *child);

    // Horizontally: one above the other, each as wide as the client area;
    // vertically: side by side. Minimised windows stay where they are.
    void tile(Qt::Orientation orientation);
    // Minimised windows in rows along the bottom edge, from the left.
    void arrangeIcons();
    void minimizeAll();
    // Asks every window to close, the last opened first.
    void closeAll();

    // Puts the open windows after the menu's own entries, numbered, the active
    // one checked; the entries of the last call are taken away first.
    void listIn(QMenu *menu);

private:
    QMdiArea *m_area;
    QList<QAction *> m_listed;
};
