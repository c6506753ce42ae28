#pragma once

#include "viewer/core/CatalogueColumns.h"
#include "viewer/core/Database.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <span>

namespace CatalogueSql {

constexpr int kFieldCount = CatalogueColumns::kCount;
constexpr int kConditionCount = CatalogueColumns::kConditionCount;

// The table's twelve lines joined by line breaks; the text columns of type TEXT.
QString createTable();
// Nine positional parameters: region, maker, OldId, then fields 1 to 6.
QString insertRow();
QString selectAll(); // "SELECT * FROM TpmsTable"

// "((Col LIKE :Text) Or (Col LIKE :Text)...)" over the ticked boxes in order
// (boxes past the eighth stand for no column); empty when none is ticked.
QString searchCondition(std::span<const bool> ticks);

// The keyword as searched: blanks and control characters around it removed.
QString searchKeyword(const QString &typed);

// The database beside an executable: its folder and its name with ".tpms".
QString databasePath(const QString &executablePath);

} // namespace CatalogueSql

// The catalogue database's connection and the statement of a search, on the
// thread that made it (the window's). The build is a job of its own
// (CatalogueBuild) with a connection of its own; this connection is closed
// before a build starts, since the build replaces the file under it.
class CatalogueDatabase : public QObject
{
    Q_OBJECT
public:
    explicit CatalogueDatabase(QObject *parent = nullptr);
    ~CatalogueDatabase() override;

    // Why a catalogue can or cannot be searched.
    enum class Access {
        Open,             // connected
        NoDatabase,       // no file, no regular file, or no TpmsTable in it
        PasswordMismatch, // the password does not open the file (or it is no database)
        BuildRunning,     // a build holds the file's lock
    };

    // Connects to an existing database and checks that it holds TpmsTable;
    // nothing is thrown or shown. While a build runs over the file nothing is
    // opened: the search waits for the new catalogue.
    Access open(const QString &fullName, const QString &password);
    bool Conn(const QString &fullName, const QString &password)
    {
        return open(fullName, password) == Access::Open;
    }
    void closeConnection(); // emits aboutToDisconnect first
    bool isConnected() const;
    Database::Connection &connection() { return m_connection; }
    // Whether the connection reads a file that is no longer the one at its path:
    // another program's build put a new catalogue there, or it was taken away.
    // The connection keeps reading the old file until it connects anew.
    bool fileReplaced() const;

    // The statement of a search: all rows when `keyword` (trimmed as
    // searchKeyword does) or the condition is empty; otherwise the condition
    // with ":Text" bound once to "%" + keyword + "%". Rows in import order.
    // Throws Database::Error when not connected or the statement fails.
    Database::Statement select(std::span<const bool> ticks, const QString &keyword);
    Database::Statement selectAllRows();

    // The longest keyword a search takes, in UTF-8 bytes: the library's limit
    // of a LIKE pattern less the two "%" around the keyword.
    int keywordLimit() const;
    // Whether select() can search for `keyword`: always when the keyword is not
    // used (no box ticked, or an empty keyword).
    bool keywordFits(std::span<const bool> ticks, const QString &keyword) const;

    // Stops the search statement running on the connection, from any thread
    // (its next step fails as interrupted); the next select() clears the request.
    void cancelSearch() { m_connection.interrupt(); }

signals:
    void aboutToDisconnect(); // statements on the connection must be finalized now

private:
    Database::Connection m_connection;
    QString m_connectedPath;
    QByteArray m_connectedFile; // what tells the connected file from another one of its name
};
