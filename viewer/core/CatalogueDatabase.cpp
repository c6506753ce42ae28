#include "viewer/core/CatalogueDatabase.h"

#include "viewer/core/BuildLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace CatalogueSql {

QString createTable()
{
    // TEXT: a declared type that holds none of SQLite's type words, such as
    // "string(20)", gives a column numeric affinity, which stores a cell that
    // reads as a number as that number ("0123" as 123, "1.50" as 1.5).
    return QStringLiteral("CREATE TABLE TpmsTable(\n"
                          "ID integer PRIMARY KEY AUTOINCREMENT,\n"
                          "DirName TEXT,\n"
                          "FileName TEXT,\n"
                          "OldId integer,\n"
                          "CarModel TEXT,\n"
                          "Year_rate TEXT,\n"
                          "OE_Part_Number TEXT,\n"
                          "Sensor TEXT,\n"
                          "OE_Manufactuer TEXT,\n"
                          "Learn_type TEXT\n"
                          ")");
}

QString insertRow()
{
    return QStringLiteral("INSERT INTO TpmsTable(DirName, FileName,OldId,CarModel,Year_rate,OE_Part_Number,"
                          "Sensor,OE_Manufactuer,Learn_type) VALUES(:a, :b, :OldID, :d, :e, :g, :h, :i, :j)");
}

QString selectAll()
{
    return QStringLiteral("SELECT * FROM TpmsTable");
}

QString searchCondition(std::span<const bool> ticks)
{
    QString condition;
    for (int i = 0; i < int(ticks.size()) && i < kConditionCount; ++i) {
        if (!ticks[size_t(i)])
            continue;
        const CatalogueField &field = CatalogueColumns::field(*CatalogueColumns::conditionColumn(i));
        const QString test = QLatin1String(field.name) + QLatin1String(" LIKE :Text)");
        condition += condition.isEmpty() ? QLatin1String("((") + test : QLatin1String(" Or (") + test;
    }
    if (!condition.isEmpty())
        condition += u')';
    return condition;
}

QString searchKeyword(const QString &typed)
{
    // Blanks and control characters, and the wide blanks an input method types.
    const auto blank = [](QChar c) { return c.unicode() <= u' ' || c.unicode() == 0x7F || c.isSpace(); };
    qsizetype from = 0;
    qsizetype to = typed.size();
    while (from < to && blank(typed[from]))
        ++from;
    while (to > from && blank(typed[to - 1]))
        --to;
    return typed.mid(from, to - from);
}

QString databasePath(const QString &executablePath)
{
    const QFileInfo exe(executablePath);
    const QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return exe.dir().filePath((dot > 0 ? name.left(dot) : name) + QLatin1String(".tpms"));
}

} // namespace CatalogueSql

namespace {

// Opening a FIFO or a device named like the database would block; only a
// regular file (or nothing, when creating) is a database here.
bool isRegularFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
#else
    return QFileInfo(path).isFile();
#endif
}

// What tells a file from another that later takes its name: its device and
// inode. Empty when it cannot be told.
QByteArray fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
#else
    const QFileInfo info(path);
    return info.exists() ? info.birthTime().toString(Qt::ISODateWithMs).toLatin1() : QByteArray();
#endif
}

} // namespace

CatalogueDatabase::CatalogueDatabase(QObject *parent) : QObject(parent)
{
    m_searchThread.setMaxThreadCount(1);
    m_searchThread.setObjectName(QStringLiteral("CatalogueSearch"));
}

CatalogueDatabase::~CatalogueDatabase()
{
    stopSearch();
}

CatalogueDatabase::Access CatalogueDatabase::open(const QString &fullName, const QString &password)
{
    closeConnection();
    // The old catalogue is whole while a build runs beside it, but the new one
    // is on its way: the search is told to wait rather than shown the old rows.
    if (BuildLock::isHeld(fullName))
        return Access::BuildRunning;
    if (!isRegularFile(fullName))
        return Access::NoDatabase;
    Access access = Access::NoDatabase;
    try {
        const QByteArray identity = fileIdentity(fullName);
        m_connection.open(fullName, password, false);
        if (m_connection.hasTable(QStringLiteral("TpmsTable"))) {
            m_likeLimit = m_connection.likePatternLimit();
            m_connectedPath = fullName;
            m_connectedFile = identity;
            return Access::Open;
        }
    } catch (const Database::Error &error) {
        // An empty password is no key: the file then reads as missing.
        if (error.notADatabase())
            access = Access::PasswordMismatch;
    }
    m_connection.close();
    return access;
}

void CatalogueDatabase::closeConnection()
{
    stopSearch();
    if (!m_connection.isOpen())
        return;
    emit aboutToDisconnect();
    m_connection.close();
}

bool CatalogueDatabase::isConnected() const
{
    return m_connection.isOpen();
}

bool CatalogueDatabase::fileReplaced() const
{
    return m_connection.isOpen() && fileIdentity(m_connectedPath) != m_connectedFile;
}

Database::Statement CatalogueDatabase::select(std::span<const bool> ticks, const QString &keyword)
{
    // A new search: a cancel asked for the last one is done with.
    m_connection.clearInterrupt();
    const QString condition = CatalogueSql::searchCondition(ticks);
    const QString text = CatalogueSql::searchKeyword(keyword);
    if (condition.isEmpty() || text.isEmpty())
        return selectAllRows();
    Database::Statement statement =
        m_connection.prepare(CatalogueSql::selectAll() + QLatin1String(" where ") + condition);
    statement.bind(statement.parameterIndex(":Text"), u'%' + text + u'%');
    return statement;
}

Database::Statement CatalogueDatabase::selectAllRows()
{
    m_connection.clearInterrupt();
    return m_connection.prepare(CatalogueSql::selectAll());
}

int CatalogueDatabase::keywordLimit() const
{
    return (m_connection.isOpen() ? m_likeLimit : m_connection.likePatternLimit()) - 2;
}

bool CatalogueDatabase::keywordFits(std::span<const bool> ticks, const QString &keyword) const
{
    if (CatalogueSql::searchCondition(ticks).isEmpty())
        return true;
    return CatalogueSql::searchKeyword(keyword).toUtf8().size() <= keywordLimit();
}

QFuture<CatalogueSearch::Batch> CatalogueDatabase::startSearch(std::span<const bool> ticks,
                                                               const QString &keyword)
{
    stopSearch();
    return startJob(select(ticks, keyword));
}

QFuture<CatalogueSearch::Batch> CatalogueDatabase::startAllRows()
{
    stopSearch();
    return startJob(selectAllRows());
}

QFuture<CatalogueSearch::Batch> CatalogueDatabase::startJob(Database::Statement statement)
{
    m_search = CatalogueSearch::start(std::move(statement), &m_searchThread);
    return m_search;
}

void CatalogueDatabase::cancelSearch()
{
    m_search.cancel();
    m_connection.interrupt();
}

void CatalogueDatabase::stopSearch()
{
    if (m_search.isFinished())
        return;
    cancelSearch();
    m_search.waitForFinished();
}

bool CatalogueDatabase::searchRunning() const
{
    return !m_search.isFinished();
}
