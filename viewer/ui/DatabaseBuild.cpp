#include "viewer/ui/DatabaseBuild.h"

#include "viewer/ui/TDM.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

DatabaseBuild::DatabaseBuild(TDM *dm, const Panes &panes, QObject *parent)
    : QObject(parent), m_dm(dm), m_panes(panes)
{
    CatalogueDatabase *db = m_dm->FDConnection1();
    // Emitted on the worker, delivered here in order, before the watcher's end.
    connect(db, &CatalogueDatabase::statusShown, m_panes.bar, &QWidget::setVisible);
    connect(db, &CatalogueDatabase::statusText, m_panes.text, &QLabel::setText);
    connect(db, &CatalogueDatabase::progress, m_panes.percent, &QProgressBar::setValue);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        m_running = false;
        CatalogueDatabase::BuildResult result;
        if (m_watcher.future().resultCount() > 0)
            result = m_watcher.result();
        m_panes.bar->hide(); // whatever the core said last
        emit finished(result);
    });
}

DatabaseBuild::~DatabaseBuild()
{
    if (m_running) {
        stop();
        m_watcher.disconnect(this);
        m_watcher.waitForFinished();
    }
}

bool DatabaseBuild::start()
{
    if (m_running)
        return false;
    m_running = true;
    CatalogueDatabase *db = m_dm->FDConnection1();
    db->disconnect();
    m_panes.percent->setValue(0);
    m_watcher.setFuture(QtConcurrent::run([db, folder = m_dm->programFolder(), name = m_dm->databaseName(),
                                           password = m_dm->password(), path = m_dm->databasePath()] {
        // Nothing may escape the worker: an error the core did not foresee
        // ends the build with its message, like a failed import (the core
        // has removed its new file on the way out).
        CatalogueDatabase::BuildResult failed;
        failed.outcome = CatalogueDatabase::BuildResult::Outcome::Failed;
        failed.oldKept = QFileInfo(path).isFile();
        try {
            return db->BuildDataBase(folder, name, password);
        } catch (const std::exception &e) {
            failed.error = QString::fromUtf8(e.what());
        } catch (...) {
            failed.error = QStringLiteral("unknown error");
        }
        return failed;
    }));
    return true;
}

void DatabaseBuild::stop()
{
    if (m_running)
        m_dm->FDConnection1()->requestStop();
}
