#pragma once

#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/RowStore.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

// The rows of one catalogue statement as a table, headed by the ten columns'
// display labels. The statement is read to its end by a job away from this
// thread (CatalogueDatabase::startSearch): its rows are appended as its
// batches come, the first screenful as soon as it is read, and this thread
// never waits for the library. A new statement stops the running one first,
// so no row of an old result lands in a new one. Closes (and empties) itself
// when the database is about to disconnect. The rows are held compactly (about
// their text), and a new statement or a close gives their memory back.
class CatalogueQuery : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Where the result is.
    enum class State {
        Closed,  // no result
        Running, // rows are still to come
        Done,    // read to its end, or as far as a failed step
        Stopped, // cancelled (CatalogueDatabase::cancelSearch) before its end
    };
    Q_ENUM(State)

    explicit CatalogueQuery(CatalogueDatabase *database, QObject *parent = nullptr);
    ~CatalogueQuery() override;

    // Starts the statement in place of the current one; false (and empty) when
    // it could not be started (the database is not connected, or the table is
    // gone).
    bool openAll();
    bool search(std::span<const bool> ticks, const QString &keyword);
    void close();
    bool isActive() const { return m_state != State::Closed; }
    State state() const { return m_state; }
    // The keyword the result was searched for, as searched (trimmed); empty
    // for all rows.
    const QString &keyword() const { return m_keyword; }
    // The boxes the keyword was searched in (the eight that stand for a
    // column); none for all rows.
    const std::array<bool, CatalogueSql::kConditionCount> &ticks() const { return m_ticks; }
    // The keyword a search for `typed` in the boxes `ticks` looks for, as
    // searchKeyword trims it: empty, that is all rows, when none of the eight
    // boxes is ticked or the text holds no term (SearchTerms::split).
    static QString searchedKeyword(std::span<const bool> ticks, const QString &typed);
    // Whether this result is what the user would read the keyword box and the
    // boxes as having searched for: the same keyword (blanks around it aside;
    // a text without a term is none), and for a keyword the same boxes. The
    // boxes alone say nothing while the result holds all rows.
    bool isResultOf(std::span<const bool> ticks, const QString &typed) const;
    // Waits until the result's job has ended and takes its rows: for a caller
    // without an event loop (a benchmark, a test).
    void waitForFinished();

    // The current text of a cell; an integer column gives its digits.
    QString cell(int row, int column) const;
    QString cell(int row, CatalogueColumn column) const { return cell(row, CatalogueColumns::index(column)); }
    QString partNumber(int row) const { return cell(row, CatalogueColumns::kPartNumber); }
    // The row's vehicle as Burnix is handed it (FlasherHandOff::vehicleText).
    QString vehicle(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A column's title is its field's display label (built in, or the language
    // file's): set as Qt::DisplayRole or Qt::EditRole header data, read as either.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // Rows are still to come while the job runs; fetchMore() takes those that
    // have come, and never waits for more.
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

signals:
    // A step of the statement failed (the file changed under it): the rows read
    // so far stay, the rest is not read. A search cancelled through the database
    // (CatalogueDatabase::cancelSearch) ends the same way, without this signal.
    void readFailed(const QString &message);
    // The state changed: a result started, ended or was closed.
    void stateChanged(CatalogueQuery::State state);

private:
    bool start(const std::function<QFuture<CatalogueSearch::Batch>()> &startJob, const QString &keyword,
               std::span<const bool> ticks = {});
    // Appends the rows the job has sent so far; notices its end.
    void takeRows();
    void setState(State state);

    // The data module may destroy the database first: it stops its own search then.
    QPointer<CatalogueDatabase> m_database;
    QFuture<CatalogueSearch::Batch> m_job;
    QFutureWatcher<CatalogueSearch::Batch> m_watcher;
    int m_taken = 0; // the job's results appended so far
    State m_state = State::Closed;
    QString m_keyword;
    std::array<bool, CatalogueSql::kConditionCount> m_ticks{};
    RowStore m_rows;
    std::array<QString, CatalogueSql::kFieldCount> m_labels;
};
