#include "viewer/core/Database.h"

#include "viewer/core/LikeMatch.h"
#include "viewer/core/YearSpan.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <chrono>
#include <thread>

namespace Database {

namespace {

std::string messageOf(sqlite3 *db)
{
    if (!db)
        return "out of memory";
    return errorText(sqlite3_errmsg(db), sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

int codeOf(sqlite3 *db)
{
    return db ? sqlite3_errcode(db) : SQLITE_NOMEM;
}

// The library's built-in limit of a LIKE pattern, which its public header does
// not name.
constexpr int kDefaultLikePatternLimit = 50000;

// Virtual machine steps between two looks at a connection's cancel flag.
constexpr int kProgressSteps = 1000;

int cancelRequested(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Another program holding the file for a moment is waited for, up to five
// seconds, in short sleeps, so that a cancel ends the wait too (the library's
// own timed wait cannot be cut short).
constexpr int kBusyWaitMs = 5000;
constexpr int kBusySleepMs = 5;

int waitWhileBusy(void *flag, int attempts)
{
    if (cancelRequested(flag) || attempts * kBusySleepMs >= kBusyWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusySleepMs));
    return 1;
}

} // namespace

std::string errorText(const std::string &message, int code, int systemError)
{
    // The library keeps the system's error only for these two; after any
    // other failure it is what an earlier one left.
    const int primary = code & 0xFF;
    if (systemError == 0 || (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN))
        return message;
    return message + ": " + qt_error_string(systemError).toStdString();
}

bool Error::interrupted() const
{
    return m_code == SQLITE_INTERRUPT;
}

bool Error::notADatabase() const
{
    return m_code == SQLITE_NOTADB;
}

Statement::Statement(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(messageOf(db), codeOf(db));
    }
}

Statement::~Statement()
{
    finalize();
}

Statement::Statement(Statement &&other) noexcept : m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        finalize();
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void Statement::fail(int code) const
{
    throw Error(messageOf(m_stmt ? sqlite3_db_handle(m_stmt) : nullptr), code);
}

void Statement::bind(int index, const QString &text)
{
    bind(index, QStringView(text));
}

void Statement::bind(int index, QStringView text)
{
    // UTF-16 as it stands: the library converts it to the file's UTF-8 once,
    // copying it, so the text may go away before the step.
    // A null text is bound as an empty one: a missing cell is stored as ''.
    const void *chars = text.isNull() ? static_cast<const void *>(u"") : text.utf16();
    if (const int rc = sqlite3_bind_text16(m_stmt, index, chars, int(text.size() * 2), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
}

void Statement::bind(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

int Statement::parameterIndex(const char *name) const
{
    return sqlite3_bind_parameter_index(m_stmt, name);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

void Statement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &path, const QString &password, bool create)
{
    close();
    if (password.isEmpty())
        throw Error("no database password is set");
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = messageOf(db);
        const int code = codeOf(db);
        sqlite3_close_v2(db);
        throw Error(message, code);
    }
    // Another program reading the file holds it for a moment; wait for it
    // rather than failing at once.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    sqlite3_busy_handler(db, waitWhileBusy, cancel.get());
    QByteArray key = password.toUtf8();
    const int keyed = sqlite3_key(db, key.constData(), int(key.size()));
    key.fill('\0');
    // The key takes effect at the first read: reading the schema tells a wrong
    // password, or a file that is no database, before anyone relies on it.
    if (keyed != SQLITE_OK ||
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = messageOf(db);
        const int code = codeOf(db);
        sqlite3_close_v2(db);
        throw Error(message, code);
    }
    // A keyword is matched in time that grows with the cell times the keyword,
    // never exponentially with its "%" signs; and a running statement can be
    // stopped from another thread.
    if (const int rc = LikeMatch::install(db, cancel); rc != SQLITE_OK) {
        const std::string message = sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw Error(message, rc);
    }
    // The years-and-frequency cells read as spans, for a search by year.
    if (const int rc = YearSpan::install(db); rc != SQLITE_OK) {
        const std::string message = sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw Error(message, rc);
    }
    sqlite3_progress_handler(db, kProgressSteps, cancelRequested, cancel.get());
    m_cancel = std::move(cancel);
    m_db = db;
}

void Connection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::exec(const QString &sql)
{
    if (!m_db)
        throw Error("the database is not open");
    if (const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        throw Error(messageOf(m_db), rc);
}

Statement Connection::prepare(const QString &sql)
{
    if (!m_db)
        throw Error("the database is not open");
    return Statement(m_db, sql);
}

bool Connection::hasTable(const QString &name)
{
    Statement s = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    s.bind(1, name);
    return s.step();
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::likePatternLimit() const
{
    // The library's own limit, which like() keeps as it does; without a
    // connection, the limit a new one starts with.
    if (m_db)
        return sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    return kDefaultLikePatternLimit;
}

void Connection::interrupt()
{
    if (m_cancel)
        m_cancel->store(true);
}

void Connection::clearInterrupt()
{
    if (m_cancel)
        m_cancel->store(false);
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.exec(QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (m_open && m_connection.isOpen())
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_connection.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

} // namespace Database
