#include "viewer/core/JournalModel.h"

#include "common/BackgroundJob.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// A watcher misses changes on some file systems (network shares) and after the
// file was replaced: a slow look makes up for it.
constexpr int kPollMs = 1000;

} // namespace

JournalModel::JournalModel(QObject *parent)
    : QAbstractTableModel(parent), m_watcher(new QFileSystemWatcher(this)), m_poll(new QTimer(this))
{
    connect(&m_job, &QFutureWatcher<JournalRows::Chunk>::finished, this, &JournalModel::readingDone);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &JournalModel::refresh);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &JournalModel::refresh);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &JournalModel::refresh);
}

JournalModel::~JournalModel()
{
    // The job holds nothing of this model; it is left to end on its own.
    m_job.disconnect(this);
    m_job.cancel();
}

void JournalModel::open(const QString &path)
{
    beginResetModel();
    m_rows.clear();
    m_position = {};
    endResetModel();
    m_path = path;
    m_error.clear();
    m_loaded = false;
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (path.isEmpty()) {
        m_poll->stop();
        m_loaded = true;
        emit updated();
        return;
    }
    // The folder too: a file put in the journal's place, or one made later.
    m_watcher->addPath(QFileInfo(path).absolutePath());
    m_poll->start();
    startReading();
}

void JournalModel::refresh()
{
    if (m_path.isEmpty())
        return;
    if (m_job.isRunning()) {
        m_again = true;
        return;
    }
    startReading();
}

void JournalModel::startReading()
{
    m_again = false;
    const QString path = m_path;
    const JournalRows::Position from = m_position;
    m_job.setFuture(
        BackgroundJob::start<JournalRows::Chunk>([path, from](QPromise<JournalRows::Chunk> &promise) {
            if (promise.isCanceled())
                return;
            promise.addResult(JournalRows::read(path, from));
        }));
}

void JournalModel::readingDone()
{
    QFuture<JournalRows::Chunk> future = m_job.future();
    if (future.resultCount() == 0)
        return;
    // Taken, not copied: a first reading may hold 100,000 rows.
    JournalRows::Chunk chunk = future.takeResult();
    const bool first = !m_loaded;
    m_loaded = true;
    // The reason alone would not say which file it is about.
    const QString error =
        chunk.ok ? QString() : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), chunk.error);
    bool changed = first || error != m_error;
    m_error = error;
    if (m_watcher->files().isEmpty() && chunk.ok)
        m_watcher->addPath(m_path);
    if (chunk.anew && !m_rows.empty()) {
        beginResetModel();
        m_rows.clear();
        endResetModel();
        changed = true;
    }
    if (m_rows.empty() && !chunk.rows.empty()) {
        beginResetModel();
        m_rows = std::move(chunk.rows);
        endResetModel();
        changed = true;
    } else if (!chunk.rows.empty()) {
        // Newest first: what was appended goes on top.
        beginInsertRows({}, 0, int(chunk.rows.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(chunk.rows.begin()),
                      std::make_move_iterator(chunk.rows.end()));
        endInsertRows();
        changed = true;
    }
    m_position = chunk.position;
    if (changed)
        emit updated();
    if (m_again)
        startReading();
}

JournalModel::Counts JournalModel::countsOn(const QDate &day) const
{
    Counts counts;
    // Every row is looked at: a clock set back leaves today's lines anywhere.
    for (const JournalRows::Row &row : m_rows) {
        if (row.day != day)
            continue;
        if (row.programmed())
            ++counts.programmed;
        else
            ++counts.failed;
    }
    return counts;
}

void JournalModel::setHeaders(const QStringList &headers)
{
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString JournalModel::text(const JournalRows::Row &row, int column)
{
    switch (column) {
    case Time:
        return row.time;
    case Vehicle:
        return row.vehicle;
    case Firmware:
        return row.firmware;
    case CheckCode:
        return row.checkCode;
    case Id:
        return row.id;
    case Result:
        return row.result;
    default:
        return {};
    }
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The long texts (a vehicle, a failure) whole in the tooltip, where a column cuts them.
    if (role == Qt::DisplayRole ||
        (role == Qt::ToolTipRole && (index.column() == Vehicle || index.column() == Result)))
        return text(at(index.row()), index.column());
    return {};
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
