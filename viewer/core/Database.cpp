#include "viewer/core/Database.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

namespace Database {

namespace {

std::string messageOf(sqlite3 *db)
{
    return db ? std::string(sqlite3_errmsg(db)) : std::string("out of memory");
}

} // namespace

Statement::Statement(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw Error(messageOf(db));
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

void Statement::fail() const
{
    throw Error(messageOf(m_stmt ? sqlite3_db_handle(m_stmt) : nullptr));
}

void Statement::bind(int index, const QString &text)
{
    // UTF-16 as it stands: the library converts it to the file's UTF-8 once,
    // copying it, so the text may go away before the step.
    // A null text is bound as an empty one: a missing cell is stored as ''.
    const void *chars = text.isNull() ? static_cast<const void *>(u"") : text.utf16();
    if (sqlite3_bind_text16(m_stmt, index, chars, int(text.size() * 2), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

void Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail();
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
    fail();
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
        sqlite3_close_v2(db);
        throw Error(message);
    }
    // Another program reading the file holds it for a moment; wait for it
    // rather than failing at once.
    sqlite3_busy_timeout(db, 5000);
    QByteArray key = password.toUtf8();
    const int keyed = sqlite3_key(db, key.constData(), int(key.size()));
    key.fill('\0');
    // The key takes effect at the first read: reading the schema tells a wrong
    // password, or a file that is no database, before anyone relies on it.
    if (keyed != SQLITE_OK ||
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = messageOf(db);
        sqlite3_close_v2(db);
        throw Error(message);
    }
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
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Error(messageOf(m_db));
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
