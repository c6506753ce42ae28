#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The catalogue database through SQLCipher's C API: one connection keyed with
// the password, prepared statements that reset and rebind, and a transaction
// guard. Errors are thrown as Database::Error with SQLite's message, which never
// holds the password: the key is handed to the library as bytes, never as SQL.
// Every connection matches LIKE with LikeMatch in place of the library's own,
// and has the function yearspan() (YearSpan).
namespace Database {

class Error : public std::runtime_error
{
public:
    // `code`: SQLite's result code; SQLITE_ERROR when not given.
    explicit Error(const std::string &message, int code = 1) : std::runtime_error(message), m_code(code) {}

    int code() const { return m_code; }
    // The statement was stopped by Connection::interrupt().
    bool interrupted() const;
    // The file is encrypted with another key, or is no database at all: the
    // library cannot tell the two apart.
    bool notADatabase() const;

private:
    int m_code;
};

// SQLite's `message` for a failure with the extended result code `code`, with
// the system's own words after it where the library kept them: a write that
// failed says "disk I/O error: File too large", not only "disk I/O error".
// `systemError` is the library's record of the system's error (errno, or
// GetLastError on Windows); 0 when none.
std::string errorText(const std::string &message, int code, int systemError);

class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, const QString &sql); // prepares; throws Error
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    // Parameters numbered from 1, in the order they first appear in the text;
    // a name used several times (":Text") is one parameter.
    void bind(int index, const QString &text);
    void bind(int index, QStringView text);
    void bind(int index, qint64 value);
    int parameterIndex(const char *name) const; // 0 when the statement has no such name

    // One step: true when a row is there, false when the statement is done.
    bool step();
    // Back to the start with the bindings kept.
    void reset();
    void finalize();

    int columnCount() const;
    QString text(int column) const;
    qint64 integer(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3_stmt *m_stmt = nullptr;
};

class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (and, when `create`, creates) the file and keys it with `password`.
    // An existing file that the password does not open, or that is no database,
    // throws here rather than at the first statement. An empty password would
    // leave the file unencrypted and is refused.
    void open(const QString &path, const QString &password, bool create);
    void close(); // statements still open stay valid until they are finalized
    bool isOpen() const { return m_db != nullptr; }

    void exec(const QString &sql);
    Statement prepare(const QString &sql);
    bool hasTable(const QString &name);
    qint64 lastInsertRowId() const;
    sqlite3 *handle() const { return m_db; }

    // The longest pattern LIKE takes, in UTF-8 bytes.
    int likePatternLimit() const;

    // Stops the statement running on this connection, from any thread, while
    // the connection stays open: its step fails with an Error that is
    // interrupted() (one waiting for another program's lock on the file fails
    // as busy, at once). The request stands, for every statement after it too,
    // until clearInterrupt().
    void interrupt();
    void clearInterrupt();

private:
    sqlite3 *m_db = nullptr;
    // Read by the library while a statement runs; shared with the connection's
    // functions, which keep it until the library has really closed.
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

// BEGIN on construction; the destructor rolls back what was not committed.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_connection;
    bool m_open = true;
};

} // namespace Database
