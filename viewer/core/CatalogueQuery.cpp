#include "viewer/core/CatalogueQuery.h"

namespace {

constexpr int kIdColumn = 0;
constexpr int kOldIdColumn = 3;

bool isNumberColumn(int column)
{
    return column == kIdColumn || column == kOldIdColumn;
}

} // namespace

CatalogueQuery::CatalogueQuery(CatalogueDatabase *database, QObject *parent)
    : QAbstractTableModel(parent), m_database(database)
{
    const auto fields = CatalogueSql::fields();
    for (size_t i = 0; i < fields.size(); ++i)
        m_labels[i] = QString::fromUtf16(fields[i].label);
    connect(m_database, &CatalogueDatabase::aboutToDisconnect, this, &CatalogueQuery::close);
}

bool CatalogueQuery::openAll()
{
    if (!m_database->isConnected()) {
        close();
        return false;
    }
    try {
        return start(m_database->selectAllRows());
    } catch (const Database::Error &) {
        close();
        return false;
    }
}

bool CatalogueQuery::search(std::span<const bool> ticks, const QString &keyword)
{
    if (!m_database->isConnected()) {
        close();
        return false;
    }
    try {
        return start(m_database->select(ticks, keyword));
    } catch (const Database::Error &) {
        close();
        return false;
    }
}

bool CatalogueQuery::start(Database::Statement statement)
{
    beginResetModel();
    m_statement = std::move(statement);
    m_rows.clear();
    m_more = m_statement.isValid();
    endResetModel();
    // The first rows at once, as a grid that opens shows them; the rest as the
    // view asks.
    if (m_more)
        fetchMore();
    return true;
}

void CatalogueQuery::close()
{
    beginResetModel();
    m_statement.finalize();
    m_more = false;
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

bool CatalogueQuery::isActive() const
{
    return m_statement.isValid();
}

void CatalogueQuery::setDisplayLabel(int column, const QString &label)
{
    if (column < 0 || column >= CatalogueSql::kFieldCount)
        return;
    m_labels[size_t(column)] = label;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString CatalogueQuery::displayLabel(int column) const
{
    return column >= 0 && column < CatalogueSql::kFieldCount ? m_labels[size_t(column)] : QString();
}

QString CatalogueQuery::cell(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= CatalogueSql::kFieldCount)
        return {};
    return m_rows[size_t(row)][size_t(column)];
}

int CatalogueQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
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
            Qt::Alignment(isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CatalogueQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return displayLabel(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CatalogueQuery::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void CatalogueQuery::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_more)
        return;
    std::vector<std::array<QString, CatalogueSql::kFieldCount>> batch;
    batch.reserve(kFetchRows);
    QString failure;
    try {
        while (int(batch.size()) < kFetchRows) {
            if (!m_statement.step()) {
                m_more = false;
                break;
            }
            auto &row = batch.emplace_back();
            const int columns = std::min(m_statement.columnCount(), CatalogueSql::kFieldCount);
            for (int c = 0; c < columns; ++c)
                row[size_t(c)] = m_statement.text(c);
        }
    } catch (const Database::Error &error) {
        m_more = false;
        // A cancelled search ends where it was, with nothing to tell.
        if (!error.interrupted())
            failure = QString::fromStdString(error.what());
    }
    if (!m_more)
        m_statement.finalize(); // the result is whole: no lock held on the file
    if (!batch.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(batch.size()) - 1);
        std::move(batch.begin(), batch.end(), std::back_inserter(m_rows));
        endInsertRows();
    }
    if (!failure.isEmpty())
        emit readFailed(failure);
}
