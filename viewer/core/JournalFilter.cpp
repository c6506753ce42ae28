/*
 * Shows a journal's rows, all of them or those holding a text, which a background job looks for in
 * a copy of the rows. A new text or appended rows start a job; jobDone takes its result into the
 * model, and goOn starts the next job or emits filtered. The text typed and the text shown are
 * kept apart, so the old rows stay visible until a new search has ended. Matches are stored as
 * ascending file rows and shown in reverse. A serial number tells the current job's result from an
 * outdated one.
 */
#include "viewer/core/JournalFilter.h"

#include "common/BackgroundJob.h"
#include "viewer/core/JournalModel.h"

#include <algorithm>

JournalFilter::JournalFilter(QObject *parent) : QAbstractProxyModel(parent)
{
    connect(&m_job, &QFutureWatcher<Found>::finished, this, &JournalFilter::jobDone);
}

JournalFilter::~JournalFilter()
{
    // The job holds a share of the rows, nothing of this filter.
    m_job.disconnect(this);
    m_job.cancel();
}

void JournalFilter::setSourceModel(QAbstractItemModel *model)
{
    if (model == sourceModel())
        return;
    beginResetModel();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    stopJob();
    m_shown.clear();
    m_rows = {};
    m_done = 0;
    QAbstractProxyModel::setSourceModel(model);
    // Null for a model of another kind; the filter then has no rows.
    m_journal = qobject_cast<JournalModel *>(model);
    if (m_journal) {
        connect(m_journal, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &JournalFilter::sourceAboutToInsert);
        connect(m_journal, &QAbstractItemModel::rowsInserted, this, &JournalFilter::sourceInserted);
        connect(m_journal, &QAbstractItemModel::modelAboutToBeReset, this,
                &JournalFilter::sourceAboutToReset);
        connect(m_journal, &QAbstractItemModel::modelReset, this, &JournalFilter::sourceReset);
        connect(m_journal, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
    }
    endResetModel();
    // m_shown was cleared above, so a text still set is searched from the first row; until that
    // ends the whole journal shows.
    goOn();
}

void JournalFilter::setText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_text)
        return;
    m_text = trimmed;
    if (!m_text.isEmpty() && m_text == m_shown) {
        // Back to the text shown (a letter typed and taken back): its rows are there.
        stopJob();
        // Rows appended in the meantime may still be unsearched; goOn takes them up from m_done.
        goOn();
        return;
    }
    if (!m_text.isEmpty()) {
        start(true);
        return;
    }
    stopJob();
    // When the first search is taken back before it ended, the whole journal is still shown and no
    // reset is needed.
    if (!m_shown.isEmpty()) {
        beginResetModel();
        m_shown.clear();
        m_rows = {};
        m_done = 0;
        endResetModel();
    }
    emit filtered();
}

bool JournalFilter::isCurrent() const
{
    if (m_text.isEmpty())
        return m_shown.isEmpty();
    return m_running == 0 && m_shown == m_text && m_journal && m_done == m_journal->rows().rowCount();
}

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isAscii(QByteArrayView bytes)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as below 0x80.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) < 0x80; });
}

// A text to look for in many fields, made ready once.
class Needle
{
public:
    explicit Needle(const QString &text) : m_text(text)
    {
        // For a text with other letters m_ascii stays empty, which sends in() to the comparison by
        // QString rules.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            for (const QChar c : text)
                m_ascii.append(asciiLower(char(c.unicode())));
        }
    }

    // Whether `field` (UTF-8) holds the text in any letter case, as
    // QString::contains(Qt::CaseInsensitive) on the decoded field says.
    bool in(QByteArrayView field) const
    {
        // Decoded even for an ASCII text, because a Kelvin sign in the field matches "k", which a
        // comparison of bytes would miss.
        if (!isAscii(field))
            return QString::fromUtf8(field).contains(m_text, Qt::CaseInsensitive);
        // A text with letters outside ASCII may still be found in an ASCII
        // field (the Kelvin sign folds onto k): only a text in ASCII is
        // compared byte by byte.
        if (m_ascii.isEmpty())
            return QLatin1String(field.data(), field.size()).contains(m_text, Qt::CaseInsensitive);
        return std::search(field.begin(), field.end(), m_ascii.begin(), m_ascii.end(),
                           [](char c, char lower) { return asciiLower(c) == lower; }) != field.end();
    }

private:
    QString m_text;
    QByteArray m_ascii; // the text in lower case when it is ASCII
};

} // namespace

std::vector<int> JournalFilter::matching(const JournalRows::Store &rows, qsizetype from, qsizetype to,
                                         const QString &text, const std::function<bool()> &canceled)
{
    const Needle needle(text);
    std::vector<int> found;
    rows.visit(from, to, [&](qsizetype row, const JournalRows::Fields &fields) {
        for (const JournalRows::Field f : {JournalRows::IdField, JournalRows::FirmwareField,
                                           JournalRows::VehicleField, JournalRows::TimeField}) {
            if (needle.in(fields[f])) {
                found.push_back(int(row));
                // One hit is enough; a row found in two fields must not be listed twice.
                break;
            }
        }
        // Cancellation is asked about only at rows divisible by 4096 (0, 4096, 8192 ...), to keep
        // its cost out of the other rows.
        return (row & 0xfff) != 0 || !canceled();
    });
    return found;
}

void JournalFilter::stopJob()
{
    m_job.cancel();
    // A result already on its way is dropped by jobDone, as its serial no longer equals m_running.
    m_running = 0;
}

void JournalFilter::start(bool whole)
{
    stopJob();
    if (!m_journal)
        return;
    m_running = ++m_serial;
    Found job;
    job.serial = m_running;
    job.text = m_text;
    job.whole = whole;
    // With 1000 rows searched and 1003 in the journal, a job for the rest covers 1000 up to, but
    // not including, 1003.
    job.from = whole ? 0 : m_done;
    job.to = m_journal->rows().rowCount();
    // A copy of the rows as they are now; appended rows go to a later job.
    m_job.setFuture(
        BackgroundJob::start<Found>([rows = m_journal->rows(), job](QPromise<Found> &promise) mutable {
            if (promise.isCanceled())
                return;
            job.rows = matching(rows, job.from, job.to, job.text, [&] { return promise.isCanceled(); });
            // A cancelled search stops partway, so its rows are no complete answer.
            if (!promise.isCanceled())
                promise.addResult(std::move(job));
        }));
}

void JournalFilter::jobDone()
{
    QFuture<Found> future = m_job.future();
    // A cancelled job finishes too, but without a result to take.
    if (!future.isFinished() || future.resultCount() == 0)
        return;
    Found found = future.takeResult();
    if (found.serial != m_running)
        return;
    m_running = 0;
    if (found.whole) {
        beginResetModel();
        m_shown = found.text;
        m_rows = std::move(found.rows);
        m_done = found.to;
        endResetModel();
    } else if (found.text == m_shown && found.from == m_done) {
        // Newest first: the rows appended go on top.
        if (!found.rows.empty())
            beginInsertRows({}, 0, int(found.rows.size()) - 1);
        // Both lists ascend and are shown from the end: {2, 5} with {7, 9} added shows 9, 7, 5, 2,
        // so the view's new rows are 0 and 1.
        m_rows.insert(m_rows.end(), found.rows.begin(), found.rows.end());
        // Moved on even when nothing matched, or goOn would search the same rows again without
        // end.
        m_done = found.to;
        if (!found.rows.empty())
            endInsertRows();
    }
    goOn();
}

// Starts what the rows shown still lack, or says they are complete.
void JournalFilter::goOn()
{
    // Rows appended while a job runs wait for it: jobDone calls this again.
    if (m_text.isEmpty() || m_running != 0 || !m_journal)
        return;
    if (m_shown != m_text)
        start(true);
    else if (m_done < m_journal->rows().rowCount())
        start(false);
    else
        emit filtered();
}

void JournalFilter::sourceAboutToInsert(const QModelIndex &parent, int first, int last)
{
    // Begin and end of the insertion both depend on m_shown, which must not change between them.
    // While matches are shown, new rows appear only through jobDone.
    if (m_shown.isEmpty() && !parent.isValid())
        beginInsertRows({}, first, last);
}

void JournalFilter::sourceInserted(const QModelIndex &parent)
{
    if (m_shown.isEmpty() && !parent.isValid())
        endInsertRows();
    goOn();
}

void JournalFilter::sourceAboutToReset()
{
    beginResetModel();
}

void JournalFilter::sourceReset()
{
    // Whatever a job found is about rows that are gone.
    stopJob();
    // m_shown stays, so an unchanged text is searched again from row 0 and its matches come in as
    // inserted rows.
    m_rows = {};
    m_done = 0;
    endResetModel();
    goOn();
}

QModelIndex JournalFilter::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !m_journal)
        return {};
    const int row = proxyIndex.row();
    if (m_shown.isEmpty())
        return m_journal->index(row, proxyIndex.column());
    if (size_t(row) >= m_rows.size())
        return {};
    // With m_rows {2, 5, 9}, row 0 shows file row 9 and row 2 file row 2. fileRow serves here from
    // file row to journal row and in mapFromSource the other way, so it must be its own inverse.
    return m_journal->index(int(m_journal->fileRow(m_rows[m_rows.size() - 1 - size_t(row)])),
                            proxyIndex.column());
}

QModelIndex JournalFilter::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != m_journal)
        return {};
    if (m_shown.isEmpty())
        return index(sourceIndex.row(), sourceIndex.column());
    const auto fileRow = int(m_journal->fileRow(sourceIndex.row()));
    // The binary search needs m_rows ascending; a source row that does not match the text has no
    // index here.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), fileRow);
    if (at == m_rows.end() || *at != fileRow)
        return {};
    // In {2, 5, 9}, file row 5 lies 2 before the end, which gives row 1.
    return index(int(m_rows.end() - at) - 1, sourceIndex.column());
}

QModelIndex JournalFilter::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex JournalFilter::parent(const QModelIndex &) const
{
    return {};
}

int JournalFilter::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_journal)
        return 0;
    // Decided by the text shown, not the one typed, so the count fits the visible rows while a
    // search runs.
    return m_shown.isEmpty() ? m_journal->rowCount() : int(m_rows.size());
}

int JournalFilter::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_journal ? 0 : m_journal->columnCount();
}

QVariant JournalFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The rows shown are numbered as shown, not as in the journal.
    if (orientation == Qt::Horizontal && m_journal)
        return m_journal->headerData(section, orientation, role);
    // Goes past QAbstractProxyModel, whose version would take the number from the source row.
    return QAbstractItemModel::headerData(section, orientation, role);
}
