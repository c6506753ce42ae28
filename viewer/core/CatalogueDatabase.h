#pragma once

#include "viewer/core/CatalogueColumns.h"
#include "viewer/core/CatalogueSearch.h"
#include "viewer/core/Database.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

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

// The condition of a search for `terms` (SearchTerms::split), empty when no box
// is ticked or there is no term: each term found in one of the ticked columns,
// "(<term 0>) And (<term 1>)...", the terms that name no year first (they are
// the cheaper test and most often fail). A term is "(Col LIKE :tN) Or ..." over
// the ticked boxes as above; a year term, with the years-and-frequency box
// ticked, also " Or (yearspan(Year_rate, :yN))" (YearSpan). A lone term that
// names no year is searchCondition(ticks), with ":Text".
QString searchCondition(std::span<const bool> ticks, const QStringList &terms);

// The keyword as searched: blanks and control characters around it removed.
QString searchKeyword(const QString &typed);

// The database beside an executable: its folder and its name with ".tpms".
QString databasePath(const QString &executablePath);

} // namespace CatalogueSql

// The catalogue database's connection and the statement of a search, on the
// thread that made it (the window's). The build is a job of its own
// (CatalogueBuild) with a connection of its own; this connection is closed
// before a build starts, since the build replaces the file under it.
//
// A search runs as a job (CatalogueSearch) on a thread of its own, lent this
// connection while it runs: one search at a time, and nothing else on the
// connection meanwhile. A new search, a close and the destructor first stop
// the running one and wait for it to let go of the connection (a stopped step
// ends within microseconds), so no job ever reads through a closed connection.
class CatalogueDatabase : public QObject
{
    Q_OBJECT
public:
    explicit CatalogueDatabase(QObject *parent = nullptr);
    // A search still running is stopped first.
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
    void closeConnection(); // stops a running search, then emits aboutToDisconnect
    bool isConnected() const;
    Database::Connection &connection() { return m_connection; }
    // Whether the connection reads a file that is no longer the one at its path:
    // another program's build put a new catalogue there, or it was taken away.
    // The connection keeps reading the old file until it connects anew.
    bool fileReplaced() const;

    // The statement of a search: all rows when `keyword` holds no term
    // (SearchTerms::split) or no box is ticked; otherwise the condition over
    // the terms with each term bound once, as "%" + term + "%", its year (if
    // it names one) as a number. A keyword of one word is bound whole, as
    // searchKeyword trims it. Rows in import order.
    // Throws Database::Error when not connected or the statement fails. Not
    // while a search job runs: startSearch() stops it first.
    Database::Statement select(std::span<const bool> ticks, const QString &keyword);
    Database::Statement selectAllRows();

    // The longest keyword a search takes, in UTF-8 bytes: the library's limit
    // of a LIKE pattern less the two "%" around the keyword.
    int keywordLimit() const;
    // Whether select() can search for `keyword`: every term within
    // keywordLimit(); always when the keyword is not used (no box ticked, or
    // an empty keyword).
    bool keywordFits(std::span<const bool> ticks, const QString &keyword) const;

    // Starts the search of select() (all rows: selectAllRows()) as a job, in
    // place of the one running, which is stopped first. Throws Database::Error
    // as select() does.
    QFuture<CatalogueSearch::Batch> startSearch(std::span<const bool> ticks, const QString &keyword);
    QFuture<CatalogueSearch::Batch> startAllRows();
    // Tells the running search to stop, without waiting: the job's future is
    // cancelled and its step interrupted. The next select()
    // clears the request.
    void cancelSearch();
    // Stops the running search and waits until it has let go of the connection.
    void stopSearch();
    bool searchRunning() const;

signals:
    void aboutToDisconnect(); // statements on the connection must be finalized now

private:
    QFuture<CatalogueSearch::Batch> startJob(Database::Statement statement);

    Database::Connection m_connection;
    int m_likeLimit = 0; // kept, so that asking for it never waits for a search's step
    QFuture<CatalogueSearch::Batch> m_search;
    QThreadPool m_searchThread; // one thread, after the connection: gone before it
    QString m_connectedPath;
    QByteArray m_connectedFile; // what tells the connected file from another one of its name
};
