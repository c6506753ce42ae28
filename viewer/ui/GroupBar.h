#pragma once

#include <QIcon>
#include <QScrollArea>

#include <utility>
#include <vector>

class QListWidget;
class QToolButton;
class QVBoxLayout;

// The navigator's group bar: one group per market region, each with a caption
// that opens and closes it and a list of maker items. Several groups may be open
// at once; one maker at most is selected across them all.
class GroupBar : public QScrollArea
{
    Q_OBJECT
public:
    explicit GroupBar(QWidget *parent = nullptr);

    // Removes every group.
    void clear();
    // Appends a closed group named "Group" + `number`, with `caption`.
    void addGroup(int number, const QString &caption, const QIcon &icon = {});
    // Appends an item to group `number`: its caption, its tag and its picture.
    void addItem(int number, const QString &caption, int tag, const QIcon &icon = {});

    int groupCount() const { return int(m_groups.size()); }
    bool isOpen(int number) const;
    void setOpen(int number, bool open);
    // Scrolls the bar so that group `number` shows whole, or from its caption
    // down as far as the bar reaches when it is taller than the bar.
    void ensureGroupVisible(int number);
    QStringList items(int number) const;
    // The selected maker: its group's number and its tag; {0, 0} when none is.
    std::pair<int, int> selected() const;

signals:
    // A maker item was clicked: its group's number and its own tag.
    void itemClicked(int groupTag, int itemTag);
    // Group `number` was opened or closed, by its caption or by setOpen().
    void groupToggled(int number, bool open);

private:
    struct Group
    {
        QWidget *frame = nullptr;
        QToolButton *caption = nullptr;
        QListWidget *list = nullptr;
    };
    const Group *group(int number) const;
    void fitList(QListWidget *list);
    void selectionMoved(int number);

    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    std::vector<Group> m_groups; // group k at index k - 1
};
