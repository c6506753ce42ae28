/*
 * Shows a scrolling column of collapsible groups, each a checkable caption button over a list.
 * Groups are found by position, so they must be added with the numbers 1, 2, 3 and so on, starting
 * again at 1 after a clear; the signals report the number given when the group was added. The
 * button's checked state is the only record of whether a group is open, and its toggled signal
 * drives both the list's visibility and the signal to the outside. The lists select independently,
 * and the bar clears the others whenever one gains a selection.
 */
#include "viewer/ui/GroupBar.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kItemTagRole = Qt::UserRole + 1;
}

GroupBar::GroupBar(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(2, 2, 2, 2);
    m_column->setSpacing(2);
    // This stretch stays last in the column and takes the spare height, which keeps the groups
    // packed at the top.
    m_column->addStretch(1);
    setWidget(m_content);
}

void GroupBar::clear()
{
    // Deleting the frame also deletes its caption and list, which are its children, and takes it
    // out of the column.
    for (Group &g : m_groups)
        delete g.frame;
    m_groups.clear();
}

void GroupBar::addGroup(int number, const QString &caption, const QIcon &icon)
{
    Group g;
    g.frame = new QWidget(m_content);
    g.frame->setObjectName(QStringLiteral("Group%1").arg(number));
    g.caption = new QToolButton(g.frame);
    g.caption->setObjectName(QStringLiteral("Group%1Caption").arg(number));
    g.caption->setText(caption);
    // The region's own picture, or a folder; the pressed look tells an open group.
    g.caption->setIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_DirIcon) : icon);
    g.caption->setIconSize(QSize(20, 20));
    g.caption->setCheckable(true);
    g.caption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g.caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.caption->setMinimumHeight(28);
    QFont bold = g.caption->font();
    bold.setBold(true);
    g.caption->setFont(bold);
    g.list = new QListWidget(g.frame);
    g.list->setObjectName(QStringLiteral("Group%1Items").arg(number));
    g.list->setIconSize(QSize(16, 16));
    g.list->setFrameShape(QFrame::NoFrame);
    g.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g.list->hide(); // groups start closed
    auto *layout = new QVBoxLayout(g.frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(g.caption);
    layout->addWidget(g.list);
    connect(g.caption, &QToolButton::toggled, g.list, &QWidget::setVisible);
    // Connected after the list's own slot, so the list is already shown or hidden when
    // groupToggled is emitted and a receiver can scroll to the group at once.
    connect(g.caption, &QToolButton::toggled, this,
            [this, number](bool open) { emit groupToggled(number, open); });
    connect(g.list, &QListWidget::itemSelectionChanged, this, [this, number] { selectionMoved(number); });
    connect(g.list, &QListWidget::itemClicked, this, [this, number](QListWidgetItem *item) {
        emit itemClicked(number, item->data(kItemTagRole).toInt());
    });
    // The index just before the stretch: with only the stretch the count is 1 and the group goes
    // to 0; the next one goes to 1.
    m_column->insertWidget(m_column->count() - 1, g.frame);
    // Growing the vector can move its elements, so a pointer from group() must not be kept across
    // this call.
    m_groups.push_back(g);
}

// An item for a number that has no group is dropped silently.
void GroupBar::addItem(int number, const QString &caption, int tag, const QIcon &icon)
{
    const Group *g = group(number);
    if (!g)
        return;
    auto *item = new QListWidgetItem(icon, caption, g->list);
    item->setData(kItemTagRole, tag);
    fitList(g->list);
}

void GroupBar::fitList(QListWidget *list)
{
    // The list shows every item; the bar around it scrolls.
    const int rows = list->count();
    // The first row's height stands for all rows: 3 rows of 20 pixels with no frame give 3 * 20 +
    // 0 + 4 = 64. An empty list has no row to measure, hence the separate case.
    const int height = rows == 0 ? 0 : list->sizeHintForRow(0) * rows + 2 * list->frameWidth() + 4;
    list->setFixedHeight(height);
}

void GroupBar::selectionMoved(int number)
{
    // Each group's list keeps a selection of its own: a maker chosen in one
    // group takes it from every other, current item and all.
    const Group *chosen = group(number);
    // Clearing another list below makes it report a selection change and re-enter this method. Its
    // selection is then empty, so the nested call ends here and leaves the chosen list alone.
    if (!chosen || chosen->list->selectedItems().isEmpty())
        return;
    for (const Group &g : m_groups) {
        if (&g != chosen)
            g.list->selectionModel()->clear();
    }
}

std::pair<int, int> GroupBar::selected() const
{
    // At most one list has a selection, so the first one found is the answer. Index 0 is returned
    // as group 1, which leaves group number 0 free to mean none.
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const QList<QListWidgetItem *> items = m_groups[i].list->selectedItems();
        if (!items.isEmpty())
            return {int(i) + 1, items.front()->data(kItemTagRole).toInt()};
    }
    return {0, 0};
}

const GroupBar::Group *GroupBar::group(int number) const
{
    // Numbers start at 1, so 0, negative numbers and those past the last group give null, which
    // callers must check.
    return number >= 1 && number <= int(m_groups.size()) ? &m_groups[size_t(number - 1)] : nullptr;
}

bool GroupBar::isOpen(int number) const
{
    const Group *g = group(number);
    return g && g->caption->isChecked();
}

void GroupBar::setOpen(int number, bool open)
{
    // The button emits toggled only on a real change, so setting the state a group already has
    // sends no groupToggled.
    if (const Group *g = group(number))
        g->caption->setChecked(open);
}

void GroupBar::ensureGroupVisible(int number)
{
    const Group *g = group(number);
    if (!g)
        return;
    // A group opened just now has not been laid out yet: the content takes its
    // new height and the groups their places before they are measured.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    m_column->activate();
    // The frame's position is relative to the content widget, the same scale as the scroll bar's
    // value, so the two compare directly.
    const int top = g->frame->y();
    const int bottom = top + g->frame->height();
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    if (top >= bar->value() && bottom <= bar->value() + height)
        return;
    // With a viewport 300 high at value 0, a group from 250 to 400 scrolls to 400 - 300 = 100,
    // just enough to show its end. One from 250 to 650 is too tall and scrolls to its top, 250, as
    // does any group starting above the visible part.
    bar->setValue(bottom - top > height || top < bar->value() ? top : bottom - height);
}

// An unknown group and an empty one both give an empty list.
QStringList GroupBar::items(int number) const
{
    QStringList out;
    if (const Group *g = group(number)) {
        for (int i = 0; i < g->list->count(); ++i)
            out << g->list->item(i)->text();
    }
    return out;
}
