#pragma once

#include "viewer/core/Database.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <span>

// One column of the catalogue table, as the search grid shows it.
struct CatalogueField
{
    const char *name;      // column name, as in the table and the statements
    const char *component; // the field's component name: "FDQuery1" + name
    const char16_t *label; // built-in display label
    int width;             // built-in display width, in characters
    int size;              // declared text size; 0 for the two integer columns
};

namespace CatalogueSql {

constexpr int kFieldCount = 10;
constexpr int kConditionCount = 8;

// ID, DirName, FileName, OldId, CarModel, Year_rate, OE_Part_Number, Sensor,
// OE_Manufactuer, Learn_type.
std::span<const CatalogueField, kFieldCount> fields();

// The table's twelve lines joined by line breaks, declared types as written.
QString createTable();
// Nine positional parameters: region, maker, OldId, then fields 1 to 6.
QString insertRow();
QString selectAll(); // "SELECT * FROM TpmsTable"

// The column condition box i searches: DirName, FileName, CarModel, Year_rate,
// OE_Part_Number, Sensor, OE_Manufactuer, Learn_type.
const char *conditionColumn(int i);

// "((Col LIKE :Text) Or (Col LIKE :Text)...)" over the ticked boxes in order
// (boxes past the eighth stand for no column); empty when none is ticked.
QString searchCondition(std::span<const bool> ticks);

// The keyword as searched: blanks and control characters around it removed.
QString searchKeyword(const QString &typed);

// The database beside an executable: its folder and its name with ".tpms".
QString databasePath(const QString &executablePath);

} // namespace CatalogueSql

// The catalogue database: its connection, the build from the region folders and
// the statement of a search. Lives on the thread that made it; the build may run
// on another thread while nothing else uses the connection, and reports through
// signals (queued to the receivers' threads).
class CatalogueDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRegions = 100;
    static constexpr int kMaxImports = 1001; // a folder's listing ends after this many imports

    explicit CatalogueDatabase(QObject *parent = nullptr);
    ~CatalogueDatabase() override;

    // Connects to an existing database and checks that it holds TpmsTable. False
    // (nothing thrown, nothing shown) when the file is missing, is not a
    // database, the password does not open it, or it has no table.
    bool Conn(const QString &fullName, const QString &password);
    void disconnect(); // emits aboutToDisconnect first
    bool isConnected() const;
    Database::Connection &connection() { return m_connection; }

    // The statement of a search: all rows when `keyword` (trimmed as
    // searchKeyword does) or the condition is empty; otherwise the condition
    // with ":Text" bound once to "%" + keyword + "%". Rows in import order.
    // Throws Database::Error when not connected or the statement fails.
    Database::Statement select(std::span<const bool> ticks, const QString &keyword);
    Database::Statement selectAllRows();

    // Deletes the file (when it is there), creates it keyed with `password` and
    // creates the table. True when the table was created; the connection stays
    // open on the new file then. False when the old file could not be removed,
    // the new one not created or the table not made.
    bool CreatDataBaseFile(const QString &FullName, const QString &password);

    // What a build ended with.
    struct BuildResult
    {
        bool created = false; // the file and its table were made
        qint64 rows = 0;      // rows stored
        QString error;        // an import that failed part-way: its message; empty otherwise
    };

    // Creates the database `Path` + `DbName` and imports every region folder of
    // `Path` (every folder but ".", ".." and "image", in listing order, up to
    // 100): in each, every regular file whose extension in upper case is ".CSV"
    // and whose name without it is neither empty nor begins with "~", until 1001
    // files were imported. Rows are stored inside transactions; when an insert
    // fails, the rows before it stay stored, the build ends and `error` says why.
    // While another build (in this or another program) holds the file's lock
    // ("<DbName>.lock"), nothing is touched and `created` is false.
    BuildResult BuildDataBase(const QString &Path, const QString &DbName, const QString &password);

    // Imports `Path` + `DirName` + separator + `FileName` through the sheet
    // reader: the header and lines whose first field is empty are not stored;
    // OldId numbers the stored lines 1, 2, 3 ... Rows stored; throws
    // Database::Error when an insert fails (the rows before it are kept by the
    // caller's transaction). A file that is missing or cannot be read stores
    // nothing.
    qint64 ImportCsvFile(const QString &Path, const QString &DirName, const QString &FileName);

    // Asks a running build to end after the row it is storing; what was stored
    // stays. The next build clears the request.
    void requestStop() { m_stop = true; }

    // The status texts of the build in the language in force: the one while a
    // folder or file is opened, and the one after a file name while it loads.
    void setStatusTexts(const QString &opening, const QString &loading);

signals:
    void aboutToDisconnect();     // statements on the connection must be finalized now
    void statusShown(bool shown); // the build's status bar
    void statusText(const QString &); // Rsp_Txt: "文件打开加载数据", "<file>表数据加载中...", or empty
    void progress(int percent); // Rsp_Progress; emitted only when the value changes

private:
    // ImportCsvFile of the file at `path`, stored under the region `DirName`
    // and shown as `FileName` (the maker is its name without the extension).
    qint64 importSheet(const QString &path, const QString &DirName, const QString &FileName);
    void setProgress(int percent);

    Database::Connection m_connection;
    Database::Statement m_insert; // prepared once per build
    QString m_openingText = QStringLiteral("文件打开加载数据");
    QString m_loadingText = QStringLiteral("表数据加载中...");
    std::atomic<bool> m_stop = false;
    qint64 m_stored = 0; // rows the running build stored
    int m_lastPercent = -1;
};
