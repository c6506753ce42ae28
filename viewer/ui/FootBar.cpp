/*
 * Pins a frame to the bottom edge of its parent. It filters the parent's events to catch each
 * resize, and places itself again when shown, reparented or asked for a new layout. The filter
 * moves along from the old parent to the new.
 */
#include "viewer/ui/FootBar.h"

#include <QEvent>

FootBar::FootBar(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true); // what lies under it does not show through
    if (parent)
        parent->installEventFilter(this);
}

bool FootBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentAboutToChange:
        // parentWidget() is still the old parent here; by ParentChange it is the new one.
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        break;
    case QEvent::ParentChange:
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        place();
        break;
    case QEvent::Show:
    case QEvent::LayoutRequest: // its own content asks for another height
        place();
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

bool FootBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void FootBar::place()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    const int height = sizeHint().height();
    setGeometry(0, parent->height() - height, parent->width(), height);
    raise();
}
