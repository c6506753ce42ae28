#include "viewer/core/RestReader.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QTimer>

RestReader::RestReader(QObject *parent) : QObject(parent) {}

bool RestReader::start(QAbstractItemModel *model)
{
    if (m_running || !model || !model->canFetchMore({}))
        return false;
    m_model = model;
    m_running = true;
    ++m_reading;
    // A new result (or none) in place of the one being read ends the reading:
    // what it read belongs to a result that is gone.
    m_reset = connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { end(false); });
    step(m_reading);
    return true;
}

void RestReader::cancel()
{
    if (m_running)
        end(false);
}

void RestReader::step(int reading)
{
    // A step queued by a reading that has ended since.
    if (!m_running || reading != m_reading)
        return;
    if (!m_model) {
        end(false);
        return;
    }
    QElapsedTimer slice;
    slice.start();
    int fetches = 0;
    bool waiting = false;
    while (m_running && m_model && m_model->canFetchMore({})) {
        const int before = m_model->rowCount();
        m_model->fetchMore({});
        ++fetches;
        // A model whose rows are read elsewhere has none ready yet: the next
        // step comes a moment later rather than spinning the loop.
        if (m_model && m_model->rowCount() == before) {
            waiting = true;
            break;
        }
        if (slice.elapsed() >= m_sliceMs || (m_fetchesPerStep > 0 && fetches >= m_fetchesPerStep))
            break;
    }
    // The fetch may have ended the reading (a reset from a slot of the model's
    // signals), or taken the model away.
    if (!m_running || reading != m_reading)
        return;
    if (!m_model) {
        end(false);
        return;
    }
    emit progress(m_model->rowCount());
    // A receiver may have cancelled, or reset or removed the model.
    if (!m_running || reading != m_reading)
        return;
    if (!m_model) {
        end(false);
        return;
    }
    if (!m_model->canFetchMore({})) {
        end(true);
        return;
    }
    QTimer::singleShot(waiting ? kWaitMs : 0, this, [this, reading] { step(reading); });
}

void RestReader::end(bool whole)
{
    m_running = false;
    disconnect(m_reset);
    m_model.clear();
    emit finished(whole);
}
