#pragma once

#include "viewer/core/JournalRows.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// The journal of programmed sensors as a table, newest first, that follows the
// file while Burnix appends to it. Every reading runs as a background job, so a
// huge or hostile file never holds up the window; what was appended is read
// alone, and a file that shrank or was replaced is read anew.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Vehicle, Position, Firmware, CheckCode, Id, Result, ColumnCount };

    explicit JournalModel(QObject *parent = nullptr);
    ~JournalModel() override;

    // Starts reading `path` and following it; an empty path: no journal.
    void open(const QString &path);
    const QString &path() const { return m_path; }
    // Why the journal cannot be read, after its path; empty while it can.
    const QString &error() const { return m_error; }
    // True once the first reading has ended.
    bool loaded() const { return m_loaded; }

    // Looks at the file now rather than at the next tick.
    void refresh();

    void setHeaders(const QStringList &headers);
    // The wheels' names, in WheelPosition::kAll's order, for the position
    // column; a wheel without one shows its code.
    void setWheelNames(const QStringList &names);

    // The row shown at `row` (the newest is 0), its texts made for the asking.
    JournalRows::Row at(int row) const { return m_rows.row(fileRow(row)); }
    // The rows in file order: a copy shares them and stays as it is while the
    // journal grows, for a job on another thread.
    const JournalRows::Store &rows() const { return m_rows; }
    // The row of the file behind row `row` as shown, and back: the newest row
    // is shown first.
    qsizetype fileRow(int row) const { return m_rows.rowCount() - 1 - row; }

    using Counts = JournalRows::Counts;
    Counts countsOn(const QDate &day) const { return m_rows.countsOn(day); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The field shown in `column`.
    static JournalRows::Field field(int column);

signals:
    // After every reading that changed the rows or the error.
    void updated();

private:
    void startReading();
    void readingDone();

    QString m_path;
    QString m_error;
    bool m_loaded = false;
    bool m_again = false; // the file changed again while a reading ran
    JournalRows::Store m_rows;
    JournalRows::Position m_position;
    QStringList m_headers;
    QStringList m_wheelNames;
    QFutureWatcher<JournalRows::Chunk> m_job;
    QFileSystemWatcher *m_watcher;
    QTimer *m_poll;
};
