#include "viewer/core/CatalogueDatabase.h"

#include "viewer/core/BuildLock.h"
#include "viewer/core/SearchTerms.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

namespace {

// "((Col LIKE <like>) Or ...)" over the ticked boxes, with
// " Or (yearspan(Year_rate, <year>))" when `year` is given and its box is
// ticked.
QString termCondition(std::span<const bool> ticks, QLatin1String like, const QString &year = {})
{
    QString condition;
    for (int i = 0; i < int(ticks.size()) && i < kConditionCount; ++i) {
        if (!ticks[size_t(i)])
            continue;
        const CatalogueColumn column = *CatalogueColumns::conditionColumn(i);
        const CatalogueField &field = CatalogueColumns::field(column);
        const QString test = QLatin1String(field.name) + QLatin1String(" LIKE ") + like + u')';
        condition += condition.isEmpty() ? QLatin1String("((") + test : QLatin1String(" Or (") + test;
        if (!year.isEmpty() && column == CatalogueColumn::Year_rate)
            condition += QLatin1String(" Or (yearspan(") + QLatin1String(field.name) + QLatin1String(", ") +
                         year + QLatin1String("))");
    }
    if (!condition.isEmpty())
        condition += u')';
    return condition;
}

// The terms in the order they are tested: those that name no year first.
QList<qsizetype> termOrder(const QStringList &terms)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < terms.size(); ++i)
        if (!SearchTerms::year(terms[i]))
            order << i;
    for (qsizetype i = 0; i < terms.size(); ++i)
        if (SearchTerms::year(terms[i]))
            order << i;
    return order;
}

QString likeParameter(qsizetype term)
{
    return QStringLiteral(":t%1").arg(term);
}

QString yearParameter(qsizetype term)
{
    return QStringLiteral(":y%1").arg(term);
}

} // namespace

QString searchCondition(std::span<const bool> ticks, const QStringList &terms)
{
    if (terms.isEmpty())
        return {};
    if (terms.size() == 1 && !SearchTerms::year(terms.first()))
        return searchCondition(ticks);
    QString condition;
    for (const qsizetype i : termOrder(terms)) {
        const QString year = SearchTerms::year(terms[i]) ? yearParameter(i) : QString();
        const QByteArray like = likeParameter(i).toLatin1();
        const QString test = termCondition(ticks, QLatin1String(like), year);
        if (test.isEmpty())
            return {};
        condition += condition.isEmpty() ? test : QLatin1String(" And ") + test;
    }
    return condition;
}

QString searchCondition(std::span<const bool> ticks)
{
    return termCondition(ticks, QLatin1String(":Text"));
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
    const QStringList terms = SearchTerms::split(keyword);
    const QString condition = CatalogueSql::searchCondition(ticks, terms);
    if (condition.isEmpty())
        return selectAllRows();
    Database::Statement statement =
        m_connection.prepare(CatalogueSql::selectAll() + QLatin1String(" where ") + condition);
    // One term that names no year: ":Text", as a single keyword always was.
    if (const int text = statement.parameterIndex(":Text")) {
        statement.bind(text, u'%' + terms.first() + u'%');
        return statement;
    }
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QByteArray like = CatalogueSql::likeParameter(i).toLatin1();
        statement.bind(statement.parameterIndex(like.constData()), u'%' + terms[i] + u'%');
        const QByteArray year = CatalogueSql::yearParameter(i).toLatin1();
        if (const int index = statement.parameterIndex(year.constData()))
            statement.bind(index, qint64(*SearchTerms::year(terms[i])));
    }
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
    const QStringList terms = SearchTerms::split(keyword);
    if (CatalogueSql::searchCondition(ticks, terms).isEmpty())
        return true;
    return std::all_of(terms.begin(), terms.end(),
                       [this](const QString &term) { return term.toUtf8().size() <= keywordLimit(); });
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
