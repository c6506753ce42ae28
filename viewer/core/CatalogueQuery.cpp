/*
 * Shows one catalogue statement at a time as a table model while a job reads it. start() stops and
 * empties the old result, launches the job and gives its future to a watcher, whose signals lead
 * to takeRows(), which moves ready batches into the row store and notes the end. Batches are taken
 * only in the Running state, so the state must be set before they can count. The remembered
 * keyword and boxes belong to the result held, and closing drops them with the rows.
 */
#include "viewer/core/CatalogueQuery.h"

#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/HeapRelease.h"
#include "viewer/core/SearchTerms.h"

#include <algorithm>
#include <vector>

namespace {

// The keyword of a typed text, trimmed; none when it holds no term.
QString keywordOf(const QString &typed)
{
    return SearchTerms::split(typed).isEmpty() ? QString() : CatalogueSql::searchKeyword(typed);
}

} // namespace

CatalogueQuery::CatalogueQuery(CatalogueDatabase *database, QObject *parent)
    : QAbstractTableModel(parent), m_database(database)
{
    const auto fields = CatalogueColumns::fields();
    for (size_t i = 0; i < fields.size(); ++i)
        m_labels[i] = QString::fromUtf16(fields[i].label);
    connect(m_database, &CatalogueDatabase::aboutToDisconnect, this, &CatalogueQuery::close);
    // Rows as they come, and the end of the job.
    connect(&m_watcher, &QFutureWatcherBase::resultsReadyAt, this, &CatalogueQuery::takeRows);
    // The end needs its own connection: a job that finds no row sends no batch, and only this
    // signal tells that it is over.
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &CatalogueQuery::takeRows);
}

CatalogueQuery::~CatalogueQuery()
{
    // The job reads through the database's connection: it is stopped here, not
    // left to the database, which may outlive this result by long.
    if (m_state == State::Running && m_database)
        m_database->stopSearch();
}

bool CatalogueQuery::openAll()
{
    return start([this] { return m_database->startAllRows(); }, QString());
}

bool CatalogueQuery::search(std::span<const bool> ticks, const QString &keyword)
{
    // start() calls the lambda before it returns, so the captured reference and view last long
    // enough. The job gets the keyword as passed in; the trimmed one is only remembered.
    return start([this, ticks, &keyword] { return m_database->startSearch(ticks, keyword); },
                 searchedKeyword(ticks, keyword), ticks);
}

QString CatalogueQuery::searchedKeyword(std::span<const bool> ticks, const QString &typed)
{
    return CatalogueSql::searchCondition(ticks).isEmpty() ? QString() : keywordOf(typed);
}

bool CatalogueQuery::isResultOf(std::span<const bool> ticks, const QString &typed) const
{
    if (keywordOf(typed) != m_keyword)
        return false;
    if (m_keyword.isEmpty())
        return true;
    for (int i = 0; i < CatalogueSql::kConditionCount; ++i) {
        // Boxes beyond the end of a short span read as unticked, as start() leaves them false in
        // m_ticks.
        const bool ticked = size_t(i) < ticks.size() && ticks[size_t(i)];
        if (ticked != m_ticks[size_t(i)])
            return false;
    }
    return true;
}

bool CatalogueQuery::start(const std::function<QFuture<CatalogueSearch::Batch>()> &startJob,
                           const QString &keyword, std::span<const bool> ticks)
{
    // The running job first: none of its rows may come after this.
    if (m_state == State::Running && m_database)
        m_database->stopSearch();
    const size_t released = m_rows.bytesReserved();
    beginResetModel();
    // The watcher leaves the old future first. m_taken then returns to 0 together with m_job,
    // because it is an index into that job's results.
    m_watcher.setFuture(QFuture<CatalogueSearch::Batch>());
    m_job = {};
    m_taken = 0;
    m_rows.clear();
    m_keyword = keyword;
    m_ticks = {};
    // The boxes count only for a keyword: all rows were searched in none.
    if (!m_keyword.isEmpty())
        std::copy_n(ticks.begin(), std::min(ticks.size(), m_ticks.size()), m_ticks.begin());
    bool started = false;
    if (m_database && m_database->isConnected()) {
        try {
            m_job = startJob();
            started = true;
        } catch (const Database::Error &) {
            started = false;
        }
    }
    endResetModel();
    HeapRelease::afterRelease(released);
    if (!started) {
        m_keyword.clear();
        m_ticks = {};
        setState(State::Closed);
        return false;
    }
    setState(State::Running);
    // Watched only once the state is Running, since takeRows() ignores a signal in any other
    // state.
    m_watcher.setFuture(m_job);
    return true;
}

// The rows are gone and the reset is over before stateChanged is emitted, so a listener finds an
// empty model.
void CatalogueQuery::close()
{
    if (m_state == State::Running && m_database)
        m_database->stopSearch();
    const size_t released = m_rows.bytesReserved();
    beginResetModel();
    m_watcher.setFuture(QFuture<CatalogueSearch::Batch>());
    m_job = {};
    m_taken = 0;
    m_rows.clear();
    m_keyword.clear();
    m_ticks = {};
    endResetModel();
    HeapRelease::afterRelease(released);
    setState(State::Closed);
}

void CatalogueQuery::setState(State state)
{
    // A job that replaces a running one goes from Running to Running, and so emits no
    // stateChanged.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void CatalogueQuery::waitForFinished()
{
    if (m_state != State::Running)
        return;
    // The job has finished after this wait, so one takeRows() takes all that is left and sets the
    // end state. The watcher's later signal then finds nothing running and returns.
    m_job.waitForFinished();
    takeRows();
}

void CatalogueQuery::takeRows()
{
    if (m_state != State::Running)
        return;
    // Whether the job had ended is asked before its results are counted: then
    // none can come after them.
    const bool ended = m_job.isFinished();
    const int ready = m_job.resultCount();
    QString failure;
    std::vector<std::shared_ptr<RowStore>> batches;
    qsizetype added = 0;
    // m_taken carries over between calls: with 2 taken and 5 ready, results 2, 3 and 4 are read
    // now.
    for (; m_taken < ready; ++m_taken) {
        const CatalogueSearch::Batch batch = m_job.resultAt(m_taken);
        if (!batch.failure.isEmpty())
            failure = batch.failure;
        // A batch that brings a failure may hold no rows, and beginInsertRows() must not get an
        // empty range.
        if (batch.rows && !batch.rows->isEmpty()) {
            added += batch.rows->rowCount();
            batches.push_back(batch.rows);
        }
    }
    if (added > 0) {
        const int first = int(m_rows.rowCount());
        // The last index is inclusive: 64 rows held and 128 added announce rows 64 to 191, in one
        // insertion for all batches.
        beginInsertRows({}, first, first + int(added) - 1);
        for (const auto &rows : batches)
            m_rows.append(std::move(*rows));
        endInsertRows();
    }
    if (ended) {
        // A failure makes the state Done even if the job was cancelled. Listeners hear of the
        // state after the rows are in, and of the failure last.
        setState(m_job.isCanceled() && failure.isEmpty() ? State::Stopped : State::Done);
        if (!failure.isEmpty())
            emit readFailed(failure);
    }
}

QString CatalogueQuery::cell(int row, int column) const
{
    // Only the row is checked here; the column goes to the row store as it is.
    if (row < 0 || row >= m_rows.rowCount())
        return {};
    return m_rows.cell(row, column).toString();
}

QString CatalogueQuery::vehicle(int row) const
{
    using enum CatalogueColumn;
    return FlasherHandOff::vehicleText(cell(row, DirName), cell(row, FileName), cell(row, CarModel),
                                       cell(row, Year_rate));
}

int CatalogueQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.rowCount());
}

int CatalogueQuery::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CatalogueSql::kFieldCount;
}

QVariant CatalogueQuery::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment(CatalogueColumns::isInteger(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CatalogueQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole))
        return section >= 0 && section < CatalogueSql::kFieldCount ? QVariant(m_labels[size_t(section)])
                                                                   : QVariant();
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CatalogueQuery::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= CatalogueSql::kFieldCount)
        return false;
    const QString label = value.toString();
    // Setting the same label again succeeds without a signal.
    if (label != m_labels[size_t(section)]) {
        m_labels[size_t(section)] = label;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    return true;
}

bool CatalogueQuery::canFetchMore(const QModelIndex &parent) const
{
    // The takeRows() call that ends Running has already taken the last batches, so nothing is left
    // to fetch afterwards.
    return !parent.isValid() && m_state == State::Running;
}

void CatalogueQuery::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        takeRows();
}
