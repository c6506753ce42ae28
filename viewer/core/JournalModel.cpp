#include "viewer/core/JournalModel.h"

#include "common/BackgroundJob.h"
#include "common/PlainText.h"
#include "common/WheelPosition.h"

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
    // Taken, not copied: a first reading may hold millions of rows.
    JournalRows::Chunk chunk = future.takeResult();
    const qsizetype added = chunk.rowCount();
    const bool first = !m_loaded;
    m_loaded = true;
    // The reason alone would not say which file it is about.
    const QString error =
        chunk.ok ? QString() : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), chunk.error);
    bool changed = first || error != m_error;
    m_error = error;
    if (m_watcher->files().isEmpty() && chunk.ok)
        m_watcher->addPath(m_path);
    if (chunk.anew && !m_rows.isEmpty()) {
        beginResetModel();
        m_rows.clear();
        endResetModel();
        changed = true;
    }
    if (added > 0) {
        const bool none = m_rows.isEmpty();
        if (none)
            beginResetModel();
        else // newest first: what was appended goes on top
            beginInsertRows({}, 0, int(added) - 1);
        for (JournalRows::Pack &pack : chunk.packs)
            m_rows.append(std::move(pack));
        if (none)
            endResetModel();
        else
            endInsertRows();
        changed = true;
    }
    m_position = chunk.position;
    if (changed)
        emit updated();
    if (m_again)
        startReading();
}

void JournalModel::setHeaders(const QStringList &headers)
{
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void JournalModel::setWheelNames(const QStringList &names)
{
    m_wheelNames = names;
    if (rowCount() > 0)
        emit dataChanged(index(0, Position), index(rowCount() - 1, Position));
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.rowCount());
}

int JournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

JournalRows::Field JournalModel::field(int column)
{
    static constexpr JournalRows::Field fields[ColumnCount] = {
        JournalRows::TimeField,     JournalRows::VehicleField,   JournalRows::PositionField,
        JournalRows::FirmwareField, JournalRows::CheckCodeField, JournalRows::IdField,
        JournalRows::ResultField};
    return fields[column];
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The long texts (a vehicle, a failure) whole in the tooltip, where a column
    // cuts them. A field is shown on one line and in its own order: a line end
    // or a direction control from a catalogue cell turns nothing round.
    if (role == Qt::DisplayRole && index.column() == Position) {
        // The wheel by its name; a code of no wheel as it is written.
        const QString code =
            QString::fromUtf8(m_rows.fields(fileRow(index.row()))[JournalRows::PositionField]);
        const std::optional<Wheel> wheel = WheelPosition::fromCode(code);
        if (!wheel || *wheel == Wheel::None)
            return PlainText::oneLine(code);
        const QString name = m_wheelNames.value(WheelPosition::index(*wheel)).trimmed();
        return name.isEmpty() ? code : name;
    }
    if (role == Qt::DisplayRole ||
        (role == Qt::ToolTipRole && (index.column() == Vehicle || index.column() == Result)))
        return PlainText::oneLine(
            QString::fromUtf8(m_rows.fields(fileRow(index.row()))[field(index.column())]));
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
