#include "viewer/core/CatalogueQuery.h"

#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/HeapRelease.h"

#include <new>

CatalogueQuery::CatalogueQuery(CatalogueDatabase *database, QObject *parent)
    : QAbstractTableModel(parent), m_database(database)
{
    const auto fields = CatalogueColumns::fields();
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
    const size_t released = m_rows.bytesReserved();
    beginResetModel();
    m_statement = std::move(statement);
    m_rows.clear();
    m_shown = 0;
    m_more = m_statement.isValid();
    endResetModel();
    HeapRelease::afterRelease(released);
    // The first rows at once, as a grid that opens shows them; the rest as the
    // view asks.
    if (m_more)
        fetchMore();
    return true;
}

void CatalogueQuery::close()
{
    const size_t released = m_rows.bytesReserved();
    beginResetModel();
    m_statement.finalize();
    m_more = false;
    m_rows.clear();
    m_shown = 0;
    endResetModel();
    HeapRelease::afterRelease(released);
}

bool CatalogueQuery::isActive() const
{
    return m_statement.isValid();
}

QString CatalogueQuery::cell(int row, int column) const
{
    if (row < 0 || row >= m_shown)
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
    return parent.isValid() ? 0 : m_shown;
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
    if (label != m_labels[size_t(section)]) {
        m_labels[size_t(section)] = label;
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
    return true;
}

bool CatalogueQuery::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void CatalogueQuery::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_more)
        return;
    // The rows go straight into the store; the views hear of them once the
    // batch is read.
    std::array<QString, CatalogueSql::kFieldCount> texts;
    std::array<QStringView, CatalogueSql::kFieldCount> cells;
    QString failure;
    try {
        while (m_rows.rowCount() - m_shown < kFetchRows) {
            if (!m_statement.step()) {
                m_more = false;
                break;
            }
            const int columns = std::min(m_statement.columnCount(), CatalogueSql::kFieldCount);
            for (int c = 0; c < columns; ++c) {
                texts[size_t(c)] = m_statement.text(c);
                cells[size_t(c)] = texts[size_t(c)];
            }
            m_rows.appendRow(std::span(cells.data(), size_t(columns)));
        }
    } catch (const Database::Error &error) {
        m_more = false;
        // A cancelled search ends where it was, with nothing to tell.
        if (!error.interrupted())
            failure = QString::fromStdString(error.what());
    } catch (const std::bad_alloc &) {
        m_more = false;
        failure = QStringLiteral("not enough memory for the rest of the result");
    }
    if (!m_more)
        m_statement.finalize(); // the result is whole: no lock held on the file
    if (const int added = int(m_rows.rowCount()) - m_shown; added > 0) {
        beginInsertRows({}, m_shown, m_shown + added - 1);
        m_shown += added;
        endInsertRows();
    }
    if (!failure.isEmpty())
        emit readFailed(failure);
}
