#include "viewer/core/CatalogueDatabase.h"

#include "viewer/core/Catalogue.h"
#include "viewer/core/SheetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace CatalogueSql {

namespace {

constexpr std::array<CatalogueField, kFieldCount> kFields = {{
    {"ID", "FDQuery1ID", u"序号", 5, 0},
    {"DirName", "FDQuery1DirName", u"市场分类", 9, 20},
    {"FileName", "FDQuery1FileName", u"车商", 6, 20},
    {"OldId", "FDQuery1OldId", u"原序列号", 5, 0},
    {"CarModel", "FDQuery1CarModel", u"车型", 15, 50},
    {"Year_rate", "FDQuery1Year_rate", u"年份频率", 36, 255},
    {"OE_Part_Number", "FDQuery1OE_Part_Number", u"配件号 OE Part Number", 21, 255},
    {"Sensor", "FDQuery1Sensor", u"印刷号 Number On Sensor", 25, 255},
    {"OE_Manufactuer", "FDQuery1OE_Manufactuer", u"原厂OE Manufactuer", 14, 255},
    {"Learn_type", "FDQuery1Learn_type", u"学习类型", 8, 255},
}};

constexpr std::array<const char *, kConditionCount> kConditionColumns = {
    "DirName",        "FileName", "CarModel",       "Year_rate",
    "OE_Part_Number", "Sensor",   "OE_Manufactuer", "Learn_type",
};

} // namespace

std::span<const CatalogueField, kFieldCount> fields()
{
    return kFields;
}

QString createTable()
{
    return QStringLiteral("CREATE TABLE TpmsTable(\n"
                          "ID integer PRIMARY KEY AUTOINCREMENT,\n"
                          "DirName string(20),\n"
                          "FileName string(20),\n"
                          "OldId integer,\n"
                          "CarModel string(50),\n"
                          "Year_rate string(255),\n"
                          "OE_Part_Number string(255),\n"
                          "Sensor string(255),\n"
                          "OE_Manufactuer string(255),\n"
                          "Learn_type string(255)\n"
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

const char *conditionColumn(int i)
{
    return i >= 0 && i < kConditionCount ? kConditionColumns[size_t(i)] : nullptr;
}

QString searchCondition(std::span<const bool> ticks)
{
    QString condition;
    for (int i = 0; i < int(ticks.size()) && i < kConditionCount; ++i) {
        if (!ticks[size_t(i)])
            continue;
        const QString test = QLatin1String(kConditionColumns[size_t(i)]) + QLatin1String(" LIKE :Text)");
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

// Whether anything (a dangling link included) has this name.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

CatalogueDatabase::CatalogueDatabase(QObject *parent) : QObject(parent) {}

CatalogueDatabase::~CatalogueDatabase() = default;

bool CatalogueDatabase::Conn(const QString &fullName, const QString &password)
{
    disconnect();
    if (!isRegularFile(fullName))
        return false;
    try {
        m_connection.open(fullName, password, false);
        if (m_connection.hasTable(QStringLiteral("TpmsTable")))
            return true;
    } catch (const Database::Error &) {
    }
    m_connection.close();
    return false;
}

void CatalogueDatabase::disconnect()
{
    if (!m_connection.isOpen())
        return;
    emit aboutToDisconnect();
    m_insert.finalize();
    m_connection.close();
}

bool CatalogueDatabase::isConnected() const
{
    return m_connection.isOpen();
}

Database::Statement CatalogueDatabase::select(std::span<const bool> ticks, const QString &keyword)
{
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
    return m_connection.prepare(CatalogueSql::selectAll());
}

bool CatalogueDatabase::CreatDataBaseFile(const QString &FullName, const QString &password)
{
    disconnect();
    // A journal left beside the old file by a build that died would be taken as
    // the new file's own and rolled back into it: it goes with the file.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString name = FullName + QLatin1String(suffix);
        if (nameTaken(name) && !QFile::remove(name))
            return false;
    }
    try {
        m_connection.open(FullName, password, true);
        m_connection.exec(CatalogueSql::createTable());
        return true;
    } catch (const Database::Error &) {
        m_connection.close();
        return false;
    }
}

CatalogueDatabase::BuildResult CatalogueDatabase::BuildDataBase(const QString &Path, const QString &DbName,
                                                                const QString &password)
{
    m_stop = false;
    m_stored = 0;
    BuildResult result;
    const QString root = QDir(Path).absolutePath() + u'/';
    // One build at a time over a file: a second program's build would delete
    // the file under this one, and both would end with an empty table. The
    // second is refused before it touches anything; a lock left by a program
    // that died is taken over.
    QLockFile lock(root + DbName + QLatin1String(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) || !CreatDataBaseFile(root + DbName, password))
        return result;
    result.created = true;

    // Every folder but "image" is a region here, the ones the navigator leaves
    // out included; only .CSV sheets are read.
    Catalogue regions;
    regions.SearDirCreat(root, {QStringLiteral("image")}, {QStringLiteral(".CSV")}, kMaxImports);
    try {
        Database::Transaction transaction(m_connection);
        try {
            for (int k = 1; k <= regions.DataDirCount() && !m_stop; ++k) {
                const TTpmsDataDir &region = regions.region(k);
                emit statusShown(true);
                emit statusText(m_openingText);
                for (int n = 1; n <= region.ExcelFileNum && !m_stop; ++n) {
                    // Opened by its path, stored and shown by the names the
                    // scan read (a name that is not UTF-8 reads in the code page).
                    const TFileData &file = region.FileList[size_t(n)];
                    const QString path = file.PathFilename;
                    importSheet(path, region.DirName, file.FileName + path.mid(path.lastIndexOf(u'.')));
                }
            }
        } catch (const Database::Error &error) {
            // What was stored before the failing row stays.
            result.error = QString::fromStdString(error.what());
        }
        transaction.commit();
        result.rows = m_stored;
    } catch (const Database::Error &error) {
        // Nothing was committed.
        if (result.error.isEmpty())
            result.error = QString::fromStdString(error.what());
    }
    m_insert.finalize();
    emit statusShown(false);
    return result;
}

qint64 CatalogueDatabase::ImportCsvFile(const QString &Path, const QString &DirName, const QString &FileName)
{
    return importSheet(QDir(Path).filePath(DirName + u'/' + FileName), DirName, FileName);
}

qint64 CatalogueDatabase::importSheet(const QString &path, const QString &DirName, const QString &FileName)
{
    emit statusText(m_openingText);
    setProgress(0);
    const auto clearText = qScopeGuard([this] { emit statusText(QString()); });

    const SheetData sheet =
        SheetFile::OpenCSVFile(path, false, QString(), {}, [this] { return m_stop.load(); });
    if (sheet.records <= 1)
        return 0;

    emit statusText(FileName + m_loadingText);
    setProgress(0);
    setProgress(SheetFile::progressPercent(1, sheet.CsvSumLineNum)); // the header
    if (!m_insert.isValid())
        m_insert = m_connection.prepare(CatalogueSql::insertRow());
    const QString maker = CatalogueNames::ExtractFileNameNoExt(FileName);
    m_insert.bind(1, DirName);
    m_insert.bind(2, maker);
    qint64 stored = 0;
    for (int r = 1; r < sheet.records && !m_stop; ++r) {
        const QStringList &cells = sheet.rows[size_t(r)];
        m_insert.bind(3, qint64(r));
        for (int i = 1; i < SheetFile::kColumns; ++i)
            m_insert.bind(3 + i, cells.value(i));
        m_insert.step();
        m_insert.reset();
        ++stored;
        ++m_stored;
        setProgress(SheetFile::progressPercent(r + 1, sheet.CsvSumLineNum));
    }
    return stored;
}

void CatalogueDatabase::setStatusTexts(const QString &opening, const QString &loading)
{
    m_openingText = opening;
    m_loadingText = loading;
}

void CatalogueDatabase::setProgress(int percent)
{
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    emit progress(percent);
}
