#pragma once

#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/RowStore.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <array>

// The rows of one catalogue statement as a table: the statement runs while the
// view scrolls, fetching a screenful or so at a time, so that the first rows
// show before a large result has been read. The ten columns of the table, headed
// by their fields' display labels. Closes (and empties) itself when the database is
// about to disconnect. The rows read are held compactly (about their text), and
// a new statement or a close gives their memory back.
class CatalogueQuery : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kFetchRows = 256;

    explicit CatalogueQuery(CatalogueDatabase *database, QObject *parent = nullptr);

    // Runs the statement in place of the current one; false (and empty) when it
    // could not be started (the database is not connected, or the table is gone).
    bool openAll();
    bool search(std::span<const bool> ticks, const QString &keyword);
    void close();
    bool isActive() const;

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
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

signals:
    // A step of the statement failed (the file changed under it): the rows read
    // so far stay, the rest is not read. A search cancelled through the database
    // (CatalogueDatabase::cancelSearch) ends the same way, without this signal.
    void readFailed(const QString &message);

private:
    bool start(Database::Statement statement);

    CatalogueDatabase *m_database;
    Database::Statement m_statement;
    bool m_more = false;
    RowStore m_rows;
    int m_shown = 0; // rows of m_rows the views have been told of
    std::array<QString, CatalogueSql::kFieldCount> m_labels;
};
