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
    int size;              // the text's size the grid plans for; 0 for the two integer columns
};

namespace CatalogueSql {

constexpr int kFieldCount = 10;
constexpr int kConditionCount = 8;

// ID, DirName, FileName, OldId, CarModel, Year_rate, OE_Part_Number, Sensor,
// OE_Manufactuer, Learn_type.
std::span<const CatalogueField, kFieldCount> fields();

// The table's twelve lines joined by line breaks; the text columns of type TEXT.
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

class CarvioTexts;

// The catalogue database: its connection, the build from the region folders and
// the statement of a search. Lives on the thread that made it; the build may run
// on another thread while nothing else uses the connection, and reports through
// signals (queued to the receivers' threads).
//
// A build never touches the catalogue in place: it fills a new file beside it
// ("<DbName>.build-XXXXXX", keyed with the same password) and renames that over
// the old one only when it is whole. Until then the old catalogue stays as it
// was, whatever becomes of the build (a full disk, a stop, the program killed).
class CatalogueDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRegions = 100;
    static constexpr int kMaxImports = 1001; // a folder's listing ends after this many imports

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
    void disconnect(); // emits aboutToDisconnect first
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

    // What a build ended with.
    struct BuildResult
    {
        enum class Outcome {
            Built,        // the new catalogue is in place
            Stopped,      // requestStop(): nothing changed
            Failed,       // storing or putting in place failed: nothing changed
            CannotCreate, // the new file could not be made, or the old one is no file to replace
            Running,      // another build holds the lock: nothing touched
        };
        Outcome outcome = Outcome::Failed;
        qint64 rows = 0;      // rows stored: in the new catalogue, or before the build ended
        QString error;        // the system's words for Failed and CannotCreate; may be empty
        bool oldKept = false; // a catalogue from before is there, as it was
        bool built() const { return outcome == Outcome::Built; }
    };

    // The message of a build that did not put a new catalogue in place, in the
    // language of `texts`: what happened, what is left, then the system's words.
    // Empty for a build that did.
    static QString buildMessage(const BuildResult &result, const CarvioTexts &texts);

    // Builds a new database `Path` + `DbName` from every region folder of `Path`
    // (every folder but ".", ".." and "image", in listing order, up to 100): in
    // each, every regular file whose extension in upper case is ".CSV" and whose
    // name without it is neither empty nor begins with "~", until 1001 files
    // were imported. Rows are stored in one transaction in a new file beside the
    // old one, which takes its place only when the build is complete. The
    // connection is dropped first and left closed. While another build (in this
    // or another program) holds the file's lock ("<DbName>.lock"), nothing is
    // touched. Leftovers of builds that died are removed.
    BuildResult BuildDataBase(const QString &Path, const QString &DbName, const QString &password);

    // Imports `Path` + `DirName` + separator + `FileName` through the sheet
    // reader into the file a running build fills: the header and lines whose
    // first field is empty are not stored; OldId numbers the stored lines 1, 2,
    // 3 ... Rows stored; throws Database::Error when an insert fails or no build
    // runs. A file that is missing or cannot be read stores nothing.
    qint64 ImportCsvFile(const QString &Path, const QString &DirName, const QString &FileName);

    // Asks a running build to end after the row it is storing; the old
    // catalogue stays. The next build clears the request.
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
    void importRegions(const QString &root);

    Database::Connection m_connection;
    QString m_connectedPath;
    QByteArray m_connectedFile;                 // what tells the connected file from another one of its name
    Database::Connection *m_building = nullptr; // the new file while a build fills it
    Database::Statement m_insert;               // prepared once per build
    QString m_openingText = QStringLiteral("文件打开加载数据");
    QString m_loadingText = QStringLiteral("表数据加载中...");
    std::atomic<bool> m_stop = false;
    qint64 m_stored = 0; // rows the running build stored
    int m_lastPercent = -1;
};
