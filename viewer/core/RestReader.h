#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemModel;

// Reads the rest of a model that fetches its rows as a view scrolls
// (canFetchMore, fetchMore), in steps on the event loop: a step fetches for a
// slice of time, then the loop runs, so that windows repaint and a cancel can
// come between two steps. The reading ends when the model can fetch no more,
// when it is cancelled, or when the model is reset or goes away. A model that
// reads its rows elsewhere and has none ready at a fetch is asked again a
// moment later.
class RestReader : public QObject
{
    Q_OBJECT
public:
    explicit RestReader(QObject *parent = nullptr);

    // Starts reading `model`; nothing when a reading runs or nothing is left.
    // False when it did not start.
    bool start(QAbstractItemModel *model);
    void cancel();
    bool isRunning() const { return m_running; }

    // The time a step fetches for (default 40 ms), and at most how many
    // fetches a step makes (0, the default: as many as fit in the time).
    void setSlice(int milliseconds) { m_sliceMs = milliseconds; }
    void setFetchesPerStep(int fetches) { m_fetchesPerStep = fetches; }

signals:
    // After every step: the rows the model holds now.
    void progress(int rows);
    // The reading ended: `whole` when nothing is left to fetch, false when it
    // was cancelled or the model was reset or went away.
    void finished(bool whole);

private:
    static constexpr int kWaitMs = 20;

    void step(int reading);
    void end(bool whole);

    QPointer<QAbstractItemModel> m_model;
    bool m_running = false;
    int m_reading = 0; // which reading a queued step belongs to
    int m_sliceMs = 40;
    int m_fetchesPerStep = 0;
    QMetaObject::Connection m_reset;
};
