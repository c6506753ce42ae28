/*
 * Runs one catalogue build at a time and mirrors its progress in the status bar. A future watcher
 * reports the end, while a timer polls the same future for the panes in between. At the end the
 * timer stops, the panes get their last values and the result goes out by signal.
 */
#include "viewer/ui/DatabaseBuild.h"

#include "viewer/core/CarvioTexts.h"
#include "viewer/core/TDM.h"

#include <QLabel>
#include <QProgressBar>

DatabaseBuild::DatabaseBuild(TDM *dm, const CarvioTexts *texts, const Panes &panes, QObject *parent)
    : QObject(parent), m_dm(dm), m_texts(texts), m_panes(panes)
{
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &DatabaseBuild::refresh);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        m_refresh.stop();
        refresh(); // the last step, for whoever looks at the panes afterwards
        m_running = false;
        m_panes.bar->hide();
        emit finished(CatalogueBuild::resultOf(m_watcher.future(), m_dm->databasePath()));
    });
}

DatabaseBuild::~DatabaseBuild()
{
    if (m_running) {
        // Disconnected first, so that the end of the cancelled job cannot run the handler and emit
        // finished() from a half-destroyed object.
        m_watcher.disconnect(this);
        m_watcher.cancel();
        m_watcher.waitForFinished();
    }
}

bool DatabaseBuild::start()
{
    if (m_running)
        return false;
    m_dm->FDConnection1()->closeConnection();
    watch(CatalogueBuild::start({m_dm->programFolder(), m_dm->databaseName(), m_dm->password()}));
    return true;
}

void DatabaseBuild::watch(const QFuture<CatalogueBuild::Result> &future)
{
    m_running = true;
    m_shown = 0;
    m_panes.percent->setValue(0);
    m_watcher.setFuture(future);
    m_refresh.start();
}

void DatabaseBuild::stop()
{
    if (m_running)
        m_watcher.cancel();
}

void DatabaseBuild::refresh()
{
    const auto status = CatalogueBuild::Status::of(m_watcher.future());
    // Sheet 0 means no sheet has begun; an unchanged progress value needs no repaint.
    if (status.sheet == 0 || status.value() == m_shown)
        return;
    m_shown = status.value();
    m_panes.text->setText(status.text(*m_texts));
    m_panes.sheet->setText(status.sheetText(*m_texts));
    m_panes.percent->setValue(status.percent);
    m_panes.bar->show();
}
