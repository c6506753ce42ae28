/*
 * Manages the sub-windows of a QMdiArea. The area's own window list is read afresh on every call,
 * so nothing here goes stale when the user closes a window. Sheets are told apart by two dynamic
 * properties that addSheet() writes and sheet() reads back. The state kept between calls is the
 * menu entries of the last listIn(), which the next one takes away.
 */
#include "viewer/ui/ChildWindows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace {

const char *const kRegion = "sheetRegion";
const char *const kMaker = "sheetMaker";

} // namespace

ChildWindows::ChildWindows(QMdiArea *area, QObject *parent) : QObject(parent), m_area(area) {}

QMdiSubWindow *ChildWindows::add(QWidget *child)
{
    QMdiSubWindow *sub = m_area->addSubWindow(child);
    // Without this a closed window would only be hidden and stay in the area's list, where count()
    // and sheet() would still find it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

QMdiSubWindow *ChildWindows::addSheet(QWidget *child, const SheetKey &key)
{
    QMdiSubWindow *sub = add(child);
    sub->setProperty(kRegion, key.region);
    sub->setProperty(kMaker, key.maker);
    return sub;
}

QMdiSubWindow *ChildWindows::sheet(const SheetKey &key) const
{
    for (QMdiSubWindow *child : m_area->subWindowList()) {
        const QVariant region = child->property(kRegion);
        // A window from plain add() has no such property and gives an invalid QVariant; without
        // the check its toInt() of 0 would match a key of {0, 0}.
        if (region.isValid() && SheetKey{region.toInt(), child->property(kMaker).toInt()} == key)
            return child;
    }
    return nullptr;
}

int ChildWindows::count() const
{
    return int(m_area->subWindowList().size());
}

void ChildWindows::bringForward(QMdiSubWindow *child)
{
    if (child->isMinimized())
        child->showMaximized();
    m_area->setActiveSubWindow(child);
}

void ChildWindows::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> children;
    for (QMdiSubWindow *w : m_area->subWindowList()) {
        if (!w->isMinimized())
            children << w;
    }
    if (children.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const int n = int(children.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = children[i];
        if (w->isMaximized())
            w->showNormal();
        if (orientation == Qt::Horizontal) {
            // Both edges come from the index, not from adding up a rounded height, so the strips
            // meet without gaps: 100 pixels for three windows give tops 0, 33, 66 and heights 33,
            // 33, 34.
            const int top = area.height() * i / n;
            w->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            w->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void ChildWindows::arrangeIcons()
{
    const QRect area = m_area->viewport()->rect();
    int x = 0;
    // QRect::bottom() is the last row inside, hence the + 1 below: in a viewport 400 high, an icon
    // 30 high goes to 399 - 30 + 1 = 370.
    int y = area.bottom();
    for (QMdiSubWindow *w : m_area->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        // The test for x > 0 keeps a window wider than the area from leaving an empty row under
        // it.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height() + 1);
        x += size.width();
    }
}

void ChildWindows::minimizeAll()
{
    for (QMdiSubWindow *w : m_area->subWindowList())
        w->showMinimized();
}

void ChildWindows::closeAll()
{
    const QList<QMdiSubWindow *> children = m_area->subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
}

void ChildWindows::listIn(QMenu *menu)
{
    // Deleting a QAction also takes it out of its menu. This comes before the early return, so the
    // last window's entry goes too.
    qDeleteAll(m_listed);
    m_listed.clear();
    const QList<QMdiSubWindow *> children = m_area->subWindowList();
    if (children.isEmpty())
        return;
    m_listed << menu->addSeparator();
    int number = 0;
    for (QMdiSubWindow *child : children) {
        ++number;
        // The first nine are reached by their digit.
        const QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(child->windowTitle())
                                            : QStringLiteral("%1 %2").arg(number).arg(child->windowTitle());
        QAction *entry = menu->addAction(caption);
        entry->setCheckable(true);
        entry->setChecked(child == m_area->activeSubWindow());
        // The entry lives until the next listIn(), and its window may be closed before then; the
        // guarded pointer is then null and the click does nothing.
        const QPointer<QMdiSubWindow> target(child);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                m_area->setActiveSubWindow(target);
            }
        });
        m_listed << entry;
    }
}
