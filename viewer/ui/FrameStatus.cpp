/*
 * Builds the panes of a status bar and keeps them current. A repeating timer drives one routine
 * that refreshes the date and the lock-key lamps, so neither needs an event from outside. The
 * welcome, build and web engine panes change only when their setters are called. The build bar is
 * made apart from all this: its function touches no member and hands its widgets to the caller.
 */
#include "viewer/ui/FrameStatus.h"

#include "viewer/core/CarvioVersion.h"
#include "viewer/ui/FootBar.h"
#include "viewer/ui/KeyStates.h"
#include "widgets/ElidedLabel.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

namespace {

// The lock keys are polled, so a lamp follows its key with a delay of up to about a quarter of a
// second.
constexpr int kLampIntervalMs = 250;

QLabel *pane(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The bar is the parent of this object and of each pane, so nothing here is deleted by hand.
FrameStatus::FrameStatus(QStatusBar *bar) : QObject(bar)
{
    bar->setObjectName(QStringLiteral("sbrMain"));
    bar->setSizeGripEnabled(true);
    stsWelcome = pane("stsWelcome", {}, bar);
    // A long text ends in "…" rather than pushing the other panes away.
    stsBuild = new ElidedLabel(bar);
    stsBuild->setObjectName(QStringLiteral("stsBuild"));
    stsBuild->hide();
    stsWebEngine = new ElidedLabel(bar);
    stsWebEngine->setObjectName(QStringLiteral("stsWebEngine"));
    stsWebEngine->hide();
    RzClockStatus1 = pane("RzClockStatus1", {}, bar);
    RzClockStatus1->setAlignment(Qt::AlignCenter);
    RzClockStatus1->setFixedWidth(198);
    RzKeyStatus1 = pane("RzKeyStatus1", QStringLiteral("CAPS"), bar);
    RzKeyStatus2 = pane("RzKeyStatus2", QStringLiteral("NUM"), bar);
    RzKeyStatus3 = pane("RzKeyStatus3", QStringLiteral("SCRL"), bar);
    QLabel *version = pane("RzVersionInfoStatus1",
                           QStringLiteral("Version %1").arg(QLatin1String(Carvio::kProductVersion)), bar);
    for (QLabel *l : {RzKeyStatus1, RzKeyStatus2, RzKeyStatus3})
        l->setAlignment(Qt::AlignCenter);
    bar->addWidget(stsWelcome);
    // Only the two eliding panes have a stretch factor: they share the spare width.
    bar->addWidget(stsBuild, 1);
    bar->addWidget(stsWebEngine, 1);
    bar->addWidget(RzClockStatus1);
    for (QLabel *l : {RzKeyStatus1, RzKeyStatus2, RzKeyStatus3})
        bar->addWidget(l);
    // A permanent widget sits at the right end and is not covered by temporary messages such as
    // status tips.
    bar->addPermanentWidget(version);

    m_lampTimer = new QTimer(this);
    m_lampTimer->setInterval(kLampIntervalMs);
    connect(m_lampTimer, &QTimer::timeout, this, &FrameStatus::updateLamps);
    m_lampTimer->start();
    // The first tick comes only after a full interval, so the date and lamps are filled in now.
    // The panes must exist by this point.
    updateLamps();
}

void FrameStatus::setWelcome(const QString &text)
{
    stsWelcome->setText(text);
    stsWelcome->setToolTip(text); // a long text is cut by the clock pane
}

void FrameStatus::setWebEngineReason(const QString &reason)
{
    stsWebEngine->setFullText(reason);
    stsWebEngine->setVisible(!reason.isEmpty());
}

void FrameStatus::showDate()
{
    // The default locale is the language's in force (QtTranslations::use).
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    // This runs on each tick, but the label changes only when the day or the default locale does.
    if (RzClockStatus1->text() != today)
        RzClockStatus1->setText(today);
}

void FrameStatus::setBuildEnd(const QString &text)
{
    stsBuild->setFullText(text);
    stsBuild->setVisible(!text.isEmpty());
}

void FrameStatus::updateLamps()
{
    // The date pane follows midnight too: a shop's window stays open for days.
    showDate();
    const KeyStates::Locks locks = KeyStates::current();
    const std::pair<QLabel *, bool> lamps[] = {
        {RzKeyStatus1, locks.capsLock}, {RzKeyStatus2, locks.numLock}, {RzKeyStatus3, locks.scrollLock}};
    // With known states, caps lock on and the others off, CAPS is enabled while NUM and SCRL are
    // greyed. With unknown states all three are greyed and get the "-" hint.
    for (const auto &[lamp, on] : lamps) {
        // A lamp that is off, or whose state the platform does not tell, is greyed.
        lamp->setEnabled(locks.known && on);
        lamp->setToolTip(locks.known ? QString() : QStringLiteral("-"));
    }
}

// The widgets belong to `parent` through the bar, so the caller must not use the returned pointers
// after `parent` is gone.
DatabaseBuild::Panes FrameStatus::makeBuildBar(QWidget *parent, const QString &loadingText)
{
    auto *bar = new FootBar(parent);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    QLabel *text = pane("Rsp_Txt", loadingText, bar);
    QLabel *sheet = pane("Rsp_Sheet", {}, bar); // which sheet of how many
    auto *percent = new QProgressBar(bar);
    percent->setObjectName(QStringLiteral("Rsp_Progress"));
    percent->setRange(0, 100);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 1, 4, 1);
    row->addWidget(text, 1);
    row->addWidget(sheet);
    row->addWidget(percent, 1);
    bar->hide();
    return {bar, text, sheet, percent};
}
