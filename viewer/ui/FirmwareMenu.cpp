/*
 * Fills a menu with the firmware names of a row and marks each by what a background check of the
 * folder finds. The menu is filled from the last known listing first, then the check starts, and
 * its end re-marks the entries in place and answers the waiting hand-overs. Checks share one
 * watcher, so the listing it delivers serves both the menu and the hand-overs.
 */
#include "viewer/ui/FirmwareMenu.h"

#include "viewer/core/FlasherHandOff.h"

#include <QAction>
#include <QMenu>

namespace {

QString shown(const QString &text)
{
    // Doubled, an ampersand is drawn as itself: "A&B" becomes "A&&B" and shows as "A&B".
    return QString(text).replace(u'&', QLatin1String("&&"));
}

} // namespace

FirmwareMenu::FirmwareMenu(QMenu *menu, const QString &burnixExecutable,
                           std::function<void(const QString &caption)> chosen, QObject *parent)
    : QObject(parent), m_menu(menu), m_burnixExecutable(burnixExecutable), m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("FirmwareMenu"));
    connect(&m_check, &QFutureWatcherBase::finished, this, &FirmwareMenu::checkEnded);
}

void FirmwareMenu::build(const QString &partNumbers, const Texts &texts)
{
    m_texts = texts;
    m_partNumbers = partNumbers;
    if (m_burnixExecutable.isEmpty()) {
        m_menu->clear();
        return;
    }
    // Another window may have looked at the folder since this one did.
    if (FirmwareCheck::Listing newest = FirmwareCheck::last(m_burnixExecutable))
        m_listing = std::move(newest);
    fill();
    check();
}

void FirmwareMenu::retext(const Texts &texts)
{
    m_texts = texts;
    if (m_partNumbers && !m_burnixExecutable.isEmpty())
        fill();
}

void FirmwareMenu::clear()
{
    m_partNumbers.reset();
    m_menu->clear();
}

void FirmwareMenu::handOver(const QString &partNumbers, std::function<void(const QString &name)> go)
{
    if (m_burnixExecutable.isEmpty())
        return;
    m_handOvers << HandOver{partNumbers, std::move(go)};
    check();
}

bool FirmwareMenu::checked() const
{
    return !m_checking;
}

void FirmwareMenu::check()
{
    // A check of its own for each pop-up and hand-over: files may have come or
    // gone since the last one. While one runs, that one answers.
    m_checking = true;
    // Setting a new future drops the old one's pending signals. Hand-overs still waiting stay in
    // m_handOvers and are answered when this one ends.
    m_check.setFuture(FirmwareCheck::start(m_burnixExecutable));
}

void FirmwareMenu::checkEnded()
{
    m_checking = false;
    const QFuture<FirmwareCheck::Listing> future = m_check.future();
    // A check that ended without a result leaves the old listing and marks in force.
    if (future.resultCount() > 0 && future.result() != m_listing) {
        m_listing = future.result();
        if (m_partNumbers) {
            const QList<bool> marks = FlasherHandOff::firmwareMarks(*m_partNumbers, *m_listing);
            const QList<QAction *> items = m_menu->actions();
            // Marks and entries are paired by position, so the menu must hold just what fill() put
            // there, in the same order.
            for (qsizetype i = 0; i < items.size() && i < marks.size(); ++i)
                mark(items[i], marks[i]);
        }
    }
    // The list is emptied before the calls: a `go` that asks for another hand-over adds to the new
    // list, not to the one being walked.
    for (const HandOver &handOver : std::exchange(m_handOvers, {})) {
        handOver.go(m_listing ? FlasherHandOff::doubleClickName(handOver.partNumbers, *m_listing)
                              : FlasherHandOff::doubleClickName(handOver.partNumbers));
    }
}

void FirmwareMenu::fill()
{
    m_menu->clear();
    // Callers make sure m_partNumbers has a value before coming here.
    const QStringList names = FlasherHandOff::firmwareNames(*m_partNumbers);
    const QList<bool> marks =
        m_listing ? FlasherHandOff::firmwareMarks(*m_partNumbers, *m_listing) : QList<bool>();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString caption = m_texts.lead + u':' + names[i];
        QAction *item = m_menu->addAction(shown(caption));
        item->setObjectName(QStringLiteral("PopMenuItem%1").arg(i));
        item->setData(caption);
        mark(item, i < marks.size() ? std::optional<bool>(marks[i]) : std::nullopt);
        connect(item, &QAction::triggered, this, [this, caption] { m_chosen(caption); });
    }
}

void FirmwareMenu::mark(QAction *item, std::optional<bool> found) const
{
    const QString hint = !found ? m_texts.checking : *found ? QString() : m_texts.noFirmware;
    // Built anew from the raw caption in the data, so hints never pile up: "Lead:X1" with the hint
    // "none" reads "Lead:X1  (none)", and plain "Lead:X1" once found.
    QString text = shown(item->data().toString());
    if (!hint.isEmpty())
        text += QStringLiteral("  (") + shown(hint) + u')';
    item->setText(text);
    item->setEnabled(found.value_or(true));
    item->setToolTip(hint);
    item->setStatusTip(hint);
}
