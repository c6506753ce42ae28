#pragma once

#include "viewer/core/CatalogueBuild.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

class CarvioTexts;
class QLabel;
class QProgressBar;
class QWidget;
class TDM;

// The frame's side of the catalogue database build: starts the core's build
// job, watches its future, shows where it is in the build's status bar, and
// cancels it when asked.
//
// The panes follow the job at a pace of their own, not of its steps: a small
// catalogue takes thousands of steps a second, and a window whose repaints are
// dear would hold the build back by as much as it spends on them. With a web
// page in the window every repaint, however small, composes the whole window
// anew (some 10 ms of a CPU where GL is drawn in software), so the panes look
// at the job's future four times a second and show the step it has reached.
class DatabaseBuild : public QObject
{
    Q_OBJECT
public:
    struct Panes
    {
        QWidget *bar;          // shown from the first sheet to the end
        QLabel *text;          // what the sheet is at
        QLabel *sheet;         // which sheet of how many
        QProgressBar *percent; // the sheet's percentage
    };

    static constexpr int kRefreshMs = 250;

    DatabaseBuild(TDM *dm, const CarvioTexts *texts, const Panes &panes, QObject *parent = nullptr);
    // A build still running is cancelled and waited for: its files are gone and
    // its lock is free when the window has gone.
    ~DatabaseBuild() override;

    bool isRunning() const { return m_running; }

    // Drops the connection here, on the window's thread (the search grid empties
    // before anything else touches the file), then starts the job. False when a
    // build is already running.
    bool start();
    // Shows the build whose future this is, and reports its end: start() with
    // the core's job, or any other source of a build's future.
    void watch(const QFuture<CatalogueBuild::Result> &future);
    // Cancels the running build: it ends after the row it is storing, and the
    // old catalogue stays.
    void stop();

signals:
    // On the window's thread, after the last status shown.
    void finished(const CatalogueBuild::Result &result);

private:
    void refresh();

    TDM *m_dm;
    const CarvioTexts *m_texts;
    Panes m_panes;
    bool m_running = false;
    int m_shown = 0; // the progress value the panes show
    QTimer m_refresh;
    QFutureWatcher<CatalogueBuild::Result> m_watcher;
};
