#include "viewer/core/CatalogueDatabase.h"

#include "viewer/core/BuildLock.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/SheetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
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

// Whether anything (a dangling link included) has this name.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The new catalogue's file beside the old one: "<DbName>.build-" and six
// letters or digits.
const QLatin1String kBuildMark(".build-");

// A file of a build that died (killed, the machine off) is left beside the
// catalogue with its journal; only a build that holds the lock removes them,
// so no running build's file is touched.
void removeLeftovers(const QString &root, const QString &dbName)
{
    const QString prefix = dbName + kBuildMark;
    const QDir dir(root);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : names) {
        if (name.startsWith(prefix)) // exact case: another program's files stay
            QFile::remove(dir.filePath(name));
    }
}

// A new empty file of a name no one has, made as the user's files are made
// (permissions after the umask); empty and `error` set when none can be made.
QString newBuildFile(const QString &target, QString &error)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = target + kBuildMark;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!nameTaken(name)) {
            error = file.errorString();
            return {};
        }
    }
    error = qt_error_string(EEXIST);
    return {};
}

void removeBuildFile(const QString &name)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(name + QLatin1String(suffix));
}

// Puts `from` in the place of `to` in one step: a reader sees the old file or
// the new one, never a part of either, and a crash leaves one of the two.
bool replaceFile(const QString &from, const QString &to, QString &error)
{
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = qt_error_string(int(GetLastError()));
        return false;
    }
    return true;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    // The new name on the disk too, so that a power cut after the build does
    // not bring the old catalogue back. Best effort: a folder that cannot be
    // synced is no failure.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(to).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
#endif
}

} // namespace

CatalogueDatabase::CatalogueDatabase(QObject *parent) : QObject(parent) {}

CatalogueDatabase::~CatalogueDatabase() = default;

CatalogueDatabase::Access CatalogueDatabase::open(const QString &fullName, const QString &password)
{
    disconnect();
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

void CatalogueDatabase::disconnect()
{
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
    return m_connection.likePatternLimit() - 2;
}

bool CatalogueDatabase::keywordFits(std::span<const bool> ticks, const QString &keyword) const
{
    if (CatalogueSql::searchCondition(ticks).isEmpty())
        return true;
    return CatalogueSql::searchKeyword(keyword).toUtf8().size() <= keywordLimit();
}

QString CatalogueDatabase::buildMessage(const BuildResult &result, const CarvioTexts &texts)
{
    using Outcome = BuildResult::Outcome;
    QStringList parts;
    switch (result.outcome) {
    case Outcome::Built:
        return {};
    case Outcome::Running:
        return texts[CarvioText::BuildRunningTxt];
    case Outcome::CannotCreate:
        parts << texts[CarvioText::CreatDBTxt];
        break;
    case Outcome::Failed:
        parts << texts[CarvioText::BuildFailedTxt];
        break;
    case Outcome::Stopped:
        parts << texts[CarvioText::BuildStoppedTxt];
        break;
    }
    if (result.oldKept)
        parts << texts[CarvioText::OldDbKeptTxt];
    else if (result.outcome != Outcome::CannotCreate)
        parts << texts[CarvioText::NoDbMadeTxt];
    if (!result.error.isEmpty())
        parts << result.error;
    return parts.join(u' ');
}

CatalogueDatabase::BuildResult CatalogueDatabase::BuildDataBase(const QString &Path, const QString &DbName,
                                                                const QString &password)
{
    using Outcome = BuildResult::Outcome;
    m_stop = false;
    m_stored = 0;
    BuildResult result;
    const QString root = QDir(Path).absolutePath() + u'/';
    const QString target = root + DbName;
    // On some systems an open file cannot be renamed over; and a search left
    // on the old file would not see the new one.
    disconnect();
    const auto oldKept = [&target] { return isRegularFile(target); };

    // One build at a time over a file: two would each put their own file in
    // place, and each would take the other's for a leftover.
    BuildLock lock(target);
    switch (lock.tryLock()) {
    case BuildLock::Result::Taken:
        break;
    case BuildLock::Result::Running:
        result.outcome = Outcome::Running;
        result.oldKept = oldKept();
        return result;
    case BuildLock::Result::Failed:
        result.outcome = Outcome::CannotCreate;
        result.error = lock.error();
        result.oldKept = oldKept();
        return result;
    }
    removeLeftovers(root, DbName);
    result.oldKept = oldKept();
    // A folder, a FIFO or a device in the catalogue's place cannot be replaced
    // by a file: said before anything is read. (A link is replaced by the file.)
    if (nameTaken(target) && !result.oldKept && !QFileInfo(target).isSymLink()) {
        result.outcome = Outcome::CannotCreate;
        return result;
    }
    // Without a password the file could only be written in the clear.
    if (password.isEmpty()) {
        result.outcome = Outcome::CannotCreate;
        return result;
    }

    QString error;
    const QString building = newBuildFile(target, error);
    if (building.isEmpty()) {
        result.outcome = Outcome::CannotCreate;
        result.error = error;
        return result;
    }
    // Whatever ends the build from here, its file goes unless it took the
    // catalogue's place.
    bool placed = false;
    const auto removeBuilding = qScopeGuard([&] {
        if (!placed)
            removeBuildFile(building);
    });

    Database::Connection connection;
    try {
        connection.open(building, password, true);
        connection.exec(CatalogueSql::createTable());
    } catch (const Database::Error &e) {
        result.outcome = Outcome::CannotCreate;
        result.error = QString::fromStdString(e.what());
        return result;
    }

    m_building = &connection;
    const auto endBuilding = qScopeGuard([this] {
        m_insert.finalize();
        m_building = nullptr;
        emit statusShown(false);
    });
    try {
        Database::Transaction transaction(connection);
        importRegions(root);
        result.rows = m_stored;
        if (m_stop) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        m_insert.finalize();
        transaction.commit();
    } catch (const Database::Error &e) {
        result.rows = m_stored;
        result.outcome = Outcome::Failed;
        result.error = QString::fromStdString(e.what());
        return result;
    }
    connection.close();

    // The old catalogue's permissions go to the new one.
    if (result.oldKept)
        QFile::setPermissions(building, QFile::permissions(target));
    // A journal beside the old file would be taken as the new file's own and
    // rolled back into it; nothing writes to the old file any more, so one
    // there is a leftover.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    if (!replaceFile(building, target, error)) {
        result.outcome = Outcome::Failed;
        result.error = error;
        result.oldKept = oldKept();
        return result;
    }
    placed = true;
    result.outcome = Outcome::Built;
    result.oldKept = false;
    return result;
}

void CatalogueDatabase::importRegions(const QString &root)
{
    // Every folder but "image" is a region here, the ones the navigator leaves
    // out included; only .CSV sheets are read.
    Catalogue regions;
    regions.SearDirCreat(root, {QStringLiteral("image")}, {QStringLiteral(".CSV")}, kMaxImports);
    for (int k = 1; k <= regions.DataDirCount() && !m_stop; ++k) {
        const TTpmsDataDir &region = regions.region(k);
        emit statusShown(true);
        emit statusText(m_openingText);
        for (int n = 1; n <= region.ExcelFileNum && !m_stop; ++n) {
            // Opened by its path, stored and shown by the names the scan read
            // (a name that is not UTF-8 reads in the code page).
            const TFileData &file = region.FileList[size_t(n)];
            const QString path = file.PathFilename;
            importSheet(path, region.DirName, file.FileName + path.mid(path.lastIndexOf(u'.')));
        }
    }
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
    if (!m_building)
        throw Database::Error("no build is running");
    if (!m_insert.isValid())
        m_insert = m_building->prepare(CatalogueSql::insertRow());
    const QString maker = CatalogueNames::ExtractFileNameNoExt(FileName);
    m_insert.bind(1, DirName);
    m_insert.bind(2, maker);
    qint64 stored = 0;
    for (int r = 1; r < sheet.records && !m_stop; ++r) {
        m_insert.bind(3, qint64(r));
        for (int i = 1; i < SheetFile::kColumns; ++i)
            m_insert.bind(3 + i, sheet.cell(r, i));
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
