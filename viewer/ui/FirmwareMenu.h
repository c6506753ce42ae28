#pragma once

#include "viewer/core/FirmwareCheck.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

// A row's firmware pop-up and its double-click hand-over, marked as Burnix's
// firmware folder says. Nothing lists the folder until a pop-up or a hand-over
// needs it, and then a job of FirmwareCheck lists it (or finds it unchanged),
// so that the window never waits for the folder.
class FirmwareMenu : public QObject
{
    Q_OBJECT
public:
    struct Texts
    {
        QString lead;       // ahead of the ":" of each entry
        QString noFirmware; // after a name that has no firmware file
        QString checking;   // after every name while the folder is first checked
    };

    // The entries go into `menu`; choosing one calls `chosen` with its caption.
    // Empty `burnixExecutable`: no Burnix, no entries and no hand-over.
    FirmwareMenu(QMenu *menu, const QString &burnixExecutable,
                 std::function<void(const QString &caption)> chosen, QObject *parent);

    // Fills the menu at once with one entry per firmware name of `partNumbers`,
    // in order, each captioned lead + ":" + name and named "PopMenuItem" + its
    // number; the caption is shown as it stands (an "&" is no access key) and
    // kept as the entry's data. A name that has no firmware file is greyed,
    // with `noFirmware` after it and as its tips. The marks are those of the
    // folder as last checked while a new check runs, and follow that check
    // when it ends, in a menu on screen too; before any check has ended every
    // entry has `checking` after it and may be chosen.
    void build(const QString &partNumbers, const Texts &texts);
    // The same entries in other words, without a new check.
    void retext(const Texts &texts);
    // Empties the menu.
    void clear();
    // Calls `go` with the name a double-click hands over for `partNumbers`
    // (FlasherHandOff::doubleClickName) once the folder is checked; hand-overs
    // asked for in the meantime follow, in order.
    void handOver(const QString &partNumbers, std::function<void(const QString &name)> go);
    // The menu's marks are those the last check found, and no hand-over waits.
    bool checked() const;

private:
    void check();
    void checkEnded();
    void fill();
    // Shows on `item` whether its name has a firmware; no value: not known yet.
    void mark(QAction *item, std::optional<bool> found) const;

    QMenu *m_menu;
    QString m_burnixExecutable;
    std::function<void(const QString &)> m_chosen;
    Texts m_texts;
    std::optional<QString> m_partNumbers; // what the menu holds; none: it is empty
    FirmwareCheck::Listing m_listing;     // what the marks are taken from
    QFutureWatcher<FirmwareCheck::Listing> m_check;
    struct HandOver
    {
        QString partNumbers;
        std::function<void(const QString &)> go;
    };
    QList<HandOver> m_handOvers;
    bool m_checking = false;
};
