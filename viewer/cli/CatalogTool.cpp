#include "viewer/cli/CatalogTool.h"

#include "common/FirmwareLookup.h"
#include "common/IniFile.h"
#include "common/PlainText.h"
#include "common/ProgressLine.h"
#include "common/Terminal.h"
#include "viewer/cli/CatalogSession.h"
#include "viewer/core/CatalogueBuild.h"
#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/CatalogueSearch.h"
#include "viewer/core/FirmwareCheck.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/SearchSettings.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/TDM.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

namespace CatalogTool {

namespace {

const QString kPrefix = QStringLiteral("tpms-catalog: ");

// A cell on a tab-separated line: the characters that would break the line
// into other cells or lines, or reach the terminal as controls, are escaped,
// and so is the escape character itself.
QString tsvCell(const QString &text)
{
    return PlainText::escaped(text);
}

// The grid's seven columns of a row; fields beyond them are never shown.
QStringList shownCells(const QStringList &row)
{
    QStringList cells = row.mid(0, SheetFile::kColumns);
    while (cells.size() < SheetFile::kColumns)
        cells.append(QString());
    return cells;
}

// The sheet file that `target` names, or why there is none.
struct SheetTarget
{
    QString path;
    QString error;
};

SheetTarget findSheet(CatalogSession &s, const QString &target)
{
    const QFileInfo info(target);
    // Only a regular file: a FIFO or a device could hold the reader for ever.
    if (info.isFile())
        return {info.absoluteFilePath(), {}};

    // Region folders and maker names hold no "/", so one "/" parts them.
    const QStringList parts = target.split(u'/');
    const bool navigatorName = parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty();
    if (navigatorName) {
        const Catalogue &catalogue = s.catalogue();
        const auto [groupTag, itemTag] = catalogue.find(parts.at(0), parts.at(1));
        if (const TFileData *file = catalogue.file(groupTag, itemTag))
            return {file->PathFilename, {}};
    }

    // The argument is echoed as a cell is printed: it may hold anything.
    const QString shown = tsvCell(target);
    if (info.exists()) {
        return {{},
                info.isDir() ? QStringLiteral("'%1' is a folder, not a sheet file").arg(shown)
                             : QStringLiteral("'%1' is not a regular file").arg(shown)};
    }
    QString error = QStringLiteral("no sheet '%1': no such file").arg(shown);
    if (navigatorName) {
        const std::vector<TTpmsDataDir> &regions = s.catalogue().DataDirs();
        const bool regionFound = std::any_of(regions.begin() + 1, regions.end(),
                                             [&](const TTpmsDataDir &r) { return r.DirName == parts.at(0); });
        error += regionFound ? QStringLiteral(", and region '%1' has no maker '%2'")
                                   .arg(tsvCell(parts.at(0)), tsvCell(parts.at(1)))
                             : QStringLiteral(", and the catalogue in '%1' has no region '%2'")
                                   .arg(tsvCell(QDir::toNativeSeparators(s.folder())), tsvCell(parts.at(0)));
    }
    return {{}, error};
}

// --- the database ----------------------------------------------------------------------

// Without a password the file could only be written in the clear, which the
// database code refuses; say which setting is missing rather than failing later.
bool hasPassword(CatalogSession &s)
{
    if (!s.context().password().isEmpty())
        return true;
    s.err << kPrefix
          << QStringLiteral("DbPassword in section System of %1 is missing or empty; the catalogue "
                            "database is encrypted with it")
                 .arg(tsvCell(QDir::toNativeSeparators(s.settingsPath())))
          << Qt::endl;
    return false;
}

// The build's status pane and percentage bar as one line on a terminal,
// redrawn in place.
class BuildProgress
{
public:
    explicit BuildProgress(QTextStream &stream) : m_line(stream, Terminal::takesControlSequences(stderr)) {}

    void show(const QString &text, int percent)
    {
        m_line.show(text.isEmpty() ? QString()
                                   : tsvCell(text) + u' ' + QString::number(qMax(percent, 0)) + u'%');
    }

private:
    ProgressLine m_line;
};

// An interrupt or terminate signal during a build cancels it: it ends after the
// row it is storing, leaving the old catalogue in place and the new file
// removed; a second one ends the program at once (the handler resets itself;
// the next build removes the file left behind). The handler only raises a
// flag: the tool's own thread cancels the build when it sees it.
std::atomic<bool> g_interrupted{false};

extern "C" void interruptBuild(int)
{
    g_interrupted = true;
}

class InterruptGuard
{
public:
    InterruptGuard()
    {
        g_interrupted = false;
#ifndef Q_OS_WIN
        struct sigaction action = {};
        action.sa_handler = interruptBuild;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
#endif
    }
    ~InterruptGuard()
    {
#ifndef Q_OS_WIN
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
#endif
    }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

private:
#ifndef Q_OS_WIN
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
#endif
};

// The build job's end, waited for here; an interrupt meanwhile cancels it.
CatalogueBuild::Result waitForBuild(QFuture<CatalogueBuild::Result> future, const QString &target)
{
    QEventLoop loop;
    QFutureWatcher<CatalogueBuild::Result> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer interrupts;
    QObject::connect(&interrupts, &QTimer::timeout, &loop, [&future] {
        if (g_interrupted)
            future.cancel();
    });
    interrupts.start(20);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    watcher.waitForFinished();
    return CatalogueBuild::resultOf(future, target);
}

QString rowCount(qint64 rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

// The search window's ticks as Carvio.ini keeps them: only the part number when unset.
std::array<bool, CatalogueSql::kConditionCount> storedTicks(const CatalogSession &s)
{
    const IniFile ini(s.settingsPath());
    std::array<bool, CatalogueSql::kConditionCount> ticks{};
    for (int i = 0; i < CatalogueSql::kConditionCount; ++i)
        ticks[size_t(i)] = SearchSettings::tick(ini, i);
    return ticks;
}

} // namespace

int regions(const CatalogOptions &options)
{
    CatalogSession s(options.dir);
    const Catalogue &catalogue = s.catalogue();
    QJsonArray list;
    for (int k = 1; k <= catalogue.DataDirCount(); ++k) {
        const TTpmsDataDir &region = catalogue.region(k);
        QJsonArray makers;
        if (!options.json)
            s.out << tsvCell(region.DirName) << '\n';
        for (int n = 1; n <= region.ExcelFileNum && n < int(region.FileList.size()); ++n) {
            const QString &maker = region.FileList[size_t(n)].FileName;
            if (options.json)
                makers.append(maker);
            else
                s.out << "  " << tsvCell(maker) << '\n';
        }
        if (options.json)
            list.append(
                QJsonObject{{QStringLiteral("name"), region.DirName}, {QStringLiteral("makers"), makers}});
    }
    if (options.json)
        s.out
            << QJsonDocument(QJsonObject{{QStringLiteral("regions"), list}}).toJson(QJsonDocument::Indented);
    s.out.flush();
    return 0;
}

int sheet(const CatalogOptions &options)
{
    CatalogSession s(options.dir);
    const SheetTarget target = findSheet(s, options.target);
    if (!target.error.isEmpty()) {
        s.err << kPrefix << target.error << Qt::endl;
        return 1;
    }
    const SheetData data = SheetFile::OpenCSVFile(target.path, false, s.texts()[CarvioText::IDTxt]);
    if (!data.opened) {
        s.err << kPrefix
              << QStringLiteral("cannot read '%1': %2")
                     .arg(tsvCell(QDir::toNativeSeparators(target.path)), tsvCell(data.error))
              << Qt::endl;
        return 1;
    }

    // The header row, then the records; the blank rows that skipped lines leave
    // at the grid's end are no records. A grid without rows shows a blank header.
    const QStringList header = shownCells(data.row(0));
    const int end = std::min(std::max(data.records, 0), data.gridRows());
    if (options.json) {
        QJsonArray rows;
        for (int r = 1; r < end; ++r)
            rows.append(QJsonArray::fromStringList(shownCells(data.row(r))));
        const QJsonObject sheet{{QStringLiteral("header"), QJsonArray::fromStringList(header)},
                                {QStringLiteral("rows"), rows}};
        s.out << QJsonDocument(sheet).toJson(QJsonDocument::Indented);
    } else {
        const auto line = [&s](const QStringList &cells) {
            QStringList escaped;
            for (const QString &cell : cells)
                escaped.append(tsvCell(cell));
            s.out << escaped.join(u'\t') << '\n';
        };
        line(header);
        for (int r = 1; r < end; ++r)
            line(shownCells(data.row(r)));
    }
    s.out.flush();
    return 0;
}

int build(const CatalogOptions &options)
{
    CatalogSession s(options.dir);
    if (!hasPassword(s))
        return 1;
    // The build reads every folder but "image": the names it will pass over are
    // said first, as its own scan finds them.
    Catalogue sheets;
    sheets.SearDirCreat(s.folder(), {QStringLiteral("image")}, {QStringLiteral(".CSV")},
                        CatalogueBuild::kMaxImports);
    s.reportPassedOver(sheets.passedOver());
    const QFileInfo database(s.context().databasePath());

    CatalogueBuild::Request request{QDir::toNativeSeparators(database.absolutePath()) + QDir::separator(),
                                    database.fileName(), s.context().password()};
    std::optional<BuildProgress> line;
    if (Terminal::isTerminal(stderr)) {
        // Every step, drawn from the build's thread: nothing else writes to
        // standard error until the build has ended.
        line.emplace(s.err);
        request.onStep = [&line, &s](const CatalogueBuild::Status &status) {
            line->show(status.text(s.texts()), status.percent);
        };
    }
    CatalogueBuild::Result result;
    {
        const InterruptGuard guard;
        result = waitForBuild(CatalogueBuild::start(request), database.absoluteFilePath());
    }
    line.reset();

    // What happened and what is left, in the shop's language, then the
    // system's words.
    if (!result.built()) {
        s.err << CatalogueBuild::message(result, s.texts()) << Qt::endl;
        return 1;
    }
    if (options.json)
        s.out << QJsonDocument(QJsonObject{{QStringLiteral("rows"), result.rows}})
                     .toJson(QJsonDocument::Compact)
              << '\n';
    else
        s.out << rowCount(result.rows) << '\n';
    s.out.flush();
    return 0;
}

namespace {

// Burnix's executable as Carvio's settings name it; where it is missing, the
// path it would have, whose folder still holds Burnix's settings.
QString burnixExecutable(const CarvioContext &context)
{
    const CarvioSettings &settings = context.settings();
    QString executable;
    if (FlasherHandOff::BurnixIsExist(settings.BurnixPath, settings.BurnixExe, context.programFolder(),
                                      &executable))
        return executable;
    return QDir(FlasherHandOff::burnixFolder(settings.BurnixPath, context.programFolder()))
        .filePath(settings.BurnixExe);
}

} // namespace

int search(const CatalogOptions &options)
{
    CatalogSession s(options.dir);
    if (!hasPassword(s))
        return 1;
    CatalogueDatabase &db = *s.context().DM()->FDConnection1();
    // Only a regular file is opened: SQLite would wait for ever on the first
    // read of a FIFO.
    switch (db.open(s.context().databasePath(), s.context().password())) {
    case CatalogueDatabase::Access::Open:
        break;
    case CatalogueDatabase::Access::BuildRunning:
        s.err << s.texts()[CarvioText::BuildRunningTxt] << Qt::endl;
        return 1;
    case CatalogueDatabase::Access::PasswordMismatch:
        s.err << s.texts()[CarvioText::DbPasswordTxt] << Qt::endl;
        return 1;
    case CatalogueDatabase::Access::NoDatabase:
        s.err << s.texts()[CarvioText::TitleHint] << Qt::endl;
        return 1;
    }
    const std::array<bool, CatalogueSql::kConditionCount> ticks =
        options.columnsGiven ? options.columns : storedTicks(s);
    // Refused before it runs: the library would fail the search at its first row.
    if (!db.keywordFits(ticks, options.keyword)) {
        s.err << s.texts().format(CarvioText::KeywordTooLongTxt, QString::number(db.keywordLimit()))
              << Qt::endl;
        return 1;
    }

    // With --json, which part-number names Burnix would find a firmware for:
    // its folder is listed once, by a job that runs while the search starts.
    QFuture<FirmwareCheck::Listing> firmwareCheck;
    if (options.json)
        firmwareCheck = FirmwareCheck::start(burnixExecutable(s.context()));

    // Rows are printed as the search job sends them, batch by batch, never
    // gathered first: a search may match every row of a large catalogue.
    Database::Statement rows;
    try {
        rows = db.select(ticks, options.keyword);
    } catch (const Database::Error &error) {
        s.err << kPrefix << QStringLiteral("cannot search the database: ") << QString::fromUtf8(error.what())
              << Qt::endl;
        return 1;
    }
    if (rows.columnCount() != CatalogueSql::kFieldCount) {
        s.err << kPrefix
              << QStringLiteral("the database's table has %1 columns, not %2")
                     .arg(rows.columnCount())
                     .arg(CatalogueSql::kFieldCount)
              << Qt::endl;
        return 1;
    }
    // The firmware marks are printed after the rows, one array a row.
    FirmwareCheck::Listing firmware;
    QByteArray marks;
    if (options.json) {
        s.out << "{\"rows\": [";
    } else {
        QStringList header;
        for (const QString &label : s.displayLabels())
            header << tsvCell(label);
        s.out << header.join(u'\t') << '\n';
    }
    const char *separator = "\n";
    QString failure;
    // The iterator waits for each batch in turn.
    const QFuture<CatalogueSearch::Batch> job = CatalogueSearch::start(std::move(rows));
    for (const CatalogueSearch::Batch &batch : job) {
        if (!batch.failure.isEmpty())
            failure = batch.failure;
        if (!batch.rows)
            continue;
        for (qsizetype r = 0; r < batch.rows->rowCount(); ++r) {
            if (options.json) {
                QJsonArray row;
                for (int c = 0; c < CatalogueSql::kFieldCount; ++c) {
                    const QStringView cell = batch.rows->cell(r, c);
                    if (CatalogueColumns::isInteger(c))
                        row.append(cell.toLongLong());
                    else
                        row.append(cell.toString());
                }
                s.out << separator << QJsonDocument(row).toJson(QJsonDocument::Compact);
                if (!firmware)
                    firmware = firmwareCheck.result();
                QJsonArray found;
                for (const bool has : FlasherHandOff::firmwareMarks(
                         batch.rows->cell(r, CatalogueColumns::index(CatalogueColumns::kPartNumber))
                             .toString(),
                         *firmware))
                    found.append(has);
                marks += separator + QJsonDocument(found).toJson(QJsonDocument::Compact);
                separator = ",\n";
            } else {
                for (int c = 0; c < CatalogueSql::kFieldCount; ++c) {
                    if (c > 0)
                        s.out << '\t';
                    const QStringView cell = batch.rows->cell(r, c);
                    if (CatalogueColumns::isInteger(c))
                        s.out << cell.toLongLong();
                    else
                        s.out << tsvCell(cell.toString());
                }
                s.out << '\n';
            }
        }
        batch.rows->clear(); // printed: the job's future need not keep them
    }
    if (!failure.isEmpty()) {
        s.out.flush();
        s.err << kPrefix << QStringLiteral("the rows could not all be read: ") << failure << Qt::endl;
        return 1;
    }
    if (options.json)
        s.out << "\n],\n\"firmware\": [" << marks << "\n]}\n";
    s.out.flush();
    return 0;
}

} // namespace CatalogTool
