#pragma once

#include "viewer/core/CatalogueDatabase.h"

#include <QFutureWatcher>
#include <QObject>

class QLabel;
class QProgressBar;
class QWidget;
class TDM;

// The catalogue database build, run on a worker thread so that the frame keeps
// painting and its status bar moves. The core's status signals arrive queued on
// the window's thread and go straight to the panes.
class DatabaseBuild : public QObject
{
    Q_OBJECT
public:
    struct Panes
    {
        QWidget *bar;          // shown while the core says so
        QLabel *text;          // the core's status text
        QProgressBar *percent; // the core's percentage
    };

    DatabaseBuild(TDM *dm, const Panes &panes, QObject *parent = nullptr);
    // A build still running is asked to stop and joined: the worker uses the
    // data module, which goes with the window.
    ~DatabaseBuild() override;

    bool isRunning() const { return m_running; }

    // Drops the connection here, on the window's thread (the search grid empties
    // before anything else touches the file), then builds aside. False when a
    // build is already running.
    bool start();
    // Asks the running build to end after the row it is storing.
    void stop();

signals:
    // On the window's thread, after the core's last status signal.
    void finished(const CatalogueDatabase::BuildResult &result);

private:
    TDM *m_dm;
    Panes m_panes;
    bool m_running = false;
    QFutureWatcher<CatalogueDatabase::BuildResult> m_watcher;
};
