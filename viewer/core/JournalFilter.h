#pragma once

#include "viewer/core/JournalStore.h"

#include <QAbstractProxyModel>
#include <QFutureWatcher>

#include <functional>
#include <vector>

class JournalModel;

// The journal rows that hold a text: in the identifier, the firmware, the
// vehicle or the time (whose date is written first, 2026-12-15), in any letter
// case. An empty text passes every row.
//
// The rows are looked at by a background job, so that a keystroke in a journal
// of millions of rows never holds up the window: a new text cancels the job of
// the last one, and the rows shown change in one step once the job is done.
// Until then the rows of the text before stay. Rows the journal appends are
// looked at alone, by a job of their own.
class JournalFilter : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit JournalFilter(QObject *parent = nullptr);
    ~JournalFilter() override;

    // The source is a JournalModel; any other model shows no rows.
    void setSourceModel(QAbstractItemModel *model) override;

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // True while the rows shown are those of text() over every row of the journal.
    bool isCurrent() const;

    // The rows from `from` up to `to` of `rows` (file order) that hold `text`
    // (trimmed, not empty), in order; stops early once `canceled` says so.
    static std::vector<int> matching(const JournalRows::Store &rows, qsizetype from, qsizetype to,
                                     const QString &text, const std::function<bool()> &canceled);

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows shown became those of text() over every row of the journal.
    void filtered();

private:
    struct Found
    {
        int serial = 0;
        QString text;
        bool whole = false; // the rows from the first, which replace those shown
        qsizetype from = 0;
        qsizetype to = 0;
        std::vector<int> rows;
    };

    void stopJob();
    void start(bool whole);
    void jobDone();
    void goOn();
    void sourceAboutToInsert(const QModelIndex &parent, int first, int last);
    void sourceInserted(const QModelIndex &parent);
    void sourceAboutToReset();
    void sourceReset();

    JournalModel *m_journal = nullptr;
    QString m_text;          // asked for, trimmed
    QString m_shown;         // the text of m_rows; empty: every row, no m_rows
    std::vector<int> m_rows; // the file rows that hold m_shown, in file order
    qsizetype m_done = 0;    // the file rows m_rows has looked at
    int m_serial = 0;        // of the last job started
    int m_running = 0;       // the serial of the job whose rows are awaited; 0: none
    QFutureWatcher<Found> m_job;
};
