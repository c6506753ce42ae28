// The catalogue database on catalogues larger than any shop's.
//
// Build: a catalogue of 100,000 rows (4 regions of 10 makers, 2,500 lines each,
// cells hex-coded in GBK, Chinese and Latin) made once per run.
//   BM_BareInsert: the same rows, decoded before the clock starts, stored in a
//     new keyed file through one prepared statement in one transaction: the
//     floor under a build (open with the key and CREATE TABLE included, as the
//     build has them too).
//   BM_PerRowCommit: each INSERT its own transaction, the way rows were first
//     stored, on 3,000 rows; per_row_100k_s scales it to the 100,000 rows.
//   BM_BuildDataBase: CatalogueBuild::BuildDataBase on the region folders
//     (listing, counting, reading, decoding, storing). x_bare is its time over
//     the bare insert's best in the same run, x_faster_than_per_row the scaled
//     per-row time over it.
//
// Search: a database of 1,000,000 rows made once per run through the bare
// insert; every 100th row holds the part-number fragment searched for, so the
// result is 10,000 rows (1 %).
// The search runs as a job off the window's thread; each case below starts it
// from an event loop with a table view (offscreen) over the result, as the
// search window does, and waits for its rows there.
//   BM_SearchFirstScreen: CatalogueQuery::search until its first rows are in
//     the model, what a grid shows first.
//   BM_SearchWhole: the same until the search has ended, beside the sqlcipher
//     shell running the same statement (the pattern as a literal, PRAGMA key
//     first, rows to /dev/null). x_shell is the whole result's time over the
//     shell's best; shell_key_ms is the shell's start and key derivation
//     alone, part of shell_ms; open_ms is CatalogueDatabase::open (the key
//     derived) in this process. x_shell_cpu compares the CPU time of the
//     search (the window's thread, the view and the job together) with the
//     shell's, best with best; x_shell_job_cpu the job's alone (the process's
//     less the window thread's). x_shell_cpu compares the CPU time of the
//     search (the window's thread, the view and the job together) with the
//     shell's, best with best.
//   BM_SearchWordsAndYear: two words, one a year inside spans, beside the
//     single word (x_single), both whole; first_ms to its first rows.
//   BM_SearchStall/<case>: the longest time the window's thread went without
//     a turn of its event loop (a 0 ms timer's gaps) from the click to the
//     search's end, for a keyword found nowhere (0), the 1 % keyword (1) and
//     every row (2, the search without a keyword). stall_ms is the longest
//     over the runs; stall_cpu_ms the part of it the thread ran (on a busy
//     machine the rest is time it waited for a CPU).
//
// Hostile keywords: a database of 1,000 rows whose part numbers are 2,000
// characters long ("AAAA…", every tenth ending in "B"), searched for keywords
// of one to six "%" between A's before a B. The library's own LIKE tries every
// way of placing each "%": its time grows with the cell's length to the power
// of their number (a second or so for one cell and "A%A%B", minutes for
// "A%A%A%B"); the program's matcher takes the cell's length times the
// keyword's at worst.
//   BM_HostileKeyword/<n>: CatalogueQuery::search for the keyword with n "%",
//     read whole. per_cell_us is its time per row; library_cell_ms is the
//     library's own LIKE on one such cell without a "B" (the slowest case),
//     measured only for n <= 2, where it ends within seconds.
#include "BenchCells.h"

#include "common/CodePage.h"
#include "viewer/core/CatalogueBuild.h"
#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/CatalogueQuery.h"
#include "viewer/core/Database.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/SheetWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlcipher/sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const QString kPassword = QStringLiteral("bench-only-key");
const QString kDbName = QStringLiteral("Carvio.tpms");

constexpr int kBuildRows = 100000;
constexpr int kPerRowRows = 3000;
constexpr int kSearchRows = 1000000;
constexpr int kMatchEvery = 100;
const QString kFragment = QStringLiteral("ZQ7731"); // no generated cell holds it by chance

// One stored row: region, maker, OldId, then the six cells, as UTF-8.
struct Row
{
    QByteArray dirName;
    QByteArray fileName;
    qint64 oldId = 0;
    std::array<QByteArray, 6> cells;
};

void removeDatabase(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// A new keyed database file with the table, as a build makes it.
void createDatabase(Database::Connection &connection, const QString &path)
{
    removeDatabase(path);
    connection.open(path, kPassword, true);
    connection.exec(CatalogueSql::createTable());
}

// Rows through one prepared statement, bound from their UTF-8 bytes in place:
// nothing of the program's own between the rows and the library.
class BareInsert
{
public:
    explicit BareInsert(Database::Connection &connection)
    {
        const QByteArray sql = CatalogueSql::insertRow().toUtf8();
        if (sqlite3_prepare_v2(connection.handle(), sql.constData(), int(sql.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            throw Database::Error(sqlite3_errmsg(connection.handle()));
    }
    ~BareInsert() { sqlite3_finalize(m_stmt); }
    BareInsert(const BareInsert &) = delete;
    BareInsert &operator=(const BareInsert &) = delete;

    void insert(const Row &row)
    {
        const auto text = [this](int index, const QByteArray &bytes) {
            sqlite3_bind_text(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        };
        text(1, row.dirName);
        text(2, row.fileName);
        sqlite3_bind_int64(m_stmt, 3, row.oldId);
        for (int i = 0; i < 6; ++i)
            text(4 + i, row.cells[size_t(i)]);
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            throw Database::Error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// --- build --------------------------------------------------------------------------

struct BuildStage
{
    BuildStage()
    {
        CodePage::setCurrent("GBK");
        const QStringList regions{QStringLiteral("Asia"), QStringLiteral("Europe"),
                                  QStringLiteral("North America"), QStringLiteral("中国")};
        const QStringList makers{QStringLiteral("Audi"), QStringLiteral("BMW"),    QStringLiteral("Ford"),
                                 QStringLiteral("Jeep"), QStringLiteral("Toyota"), QStringLiteral("比亚迪"),
                                 QStringLiteral("长城"), QStringLiteral("吉利"),   QStringLiteral("奇瑞"),
                                 QStringLiteral("红旗")};
        const int lines = kBuildRows / int(regions.size() * makers.size());
        BenchCells::CellMaker cells(42);
        const QDir root(catalogue.path());
        for (const QString &region : regions) {
            if (!root.mkdir(region))
                return;
            for (const QString &maker : makers) {
                QByteArray sheet = BenchCells::headerLine();
                for (int l = 0; l < lines; ++l)
                    sheet += SheetFile::dataLine(cells.next());
                const QString path = root.filePath(region + u'/' + maker + QStringLiteral(".csv"));
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(sheet) != sheet.size())
                    return;
                file.close();
                bytes += sheet.size();

                // Decoded here, before any clock runs, by the reader the build uses.
                const SheetData data = SheetFile::OpenCSVFile(path, false, QString());
                for (int r = 1; r < data.records; ++r) {
                    Row row{region.toUtf8(), maker.toUtf8(), r, {}};
                    for (int c = 1; c < SheetFile::kColumns; ++c)
                        row.cells[size_t(c - 1)] = data.cell(r, c).toUtf8();
                    rows.push_back(std::move(row));
                }
            }
        }
        ok = int(rows.size()) == kBuildRows;
    }

    QTemporaryDir catalogue; // the region folders, and the build's database
    QTemporaryDir scratch;   // the other databases
    std::vector<Row> rows;
    qint64 bytes = 0;
    bool ok = false;
};

BuildStage &buildStage()
{
    static BuildStage stage;
    return stage;
}

qint64 bareInsertNs(const std::vector<Row> &rows, const QString &path)
{
    removeDatabase(path);
    QElapsedTimer t;
    t.start();
    Database::Connection connection;
    createDatabase(connection, path);
    {
        Database::Transaction transaction(connection);
        BareInsert insert(connection);
        for (const Row &row : rows)
            insert.insert(row);
        transaction.commit();
    }
    connection.close();
    return t.nsecsElapsed();
}

qint64 bestBareInsertNs(int runs)
{
    BuildStage &stage = buildStage();
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i)
        best = std::min(best, bareInsertNs(stage.rows, stage.scratch.filePath(QStringLiteral("bare.tpms"))));
    return best;
}

// Nanoseconds per row with each INSERT committed on its own; measured once.
double perRowCommitNs()
{
    static std::optional<double> measured;
    if (!measured) {
        BuildStage &stage = buildStage();
        const QString path = stage.scratch.filePath(QStringLiteral("per-row.tpms"));
        Database::Connection connection;
        createDatabase(connection, path);
        BareInsert insert(connection);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kPerRowRows; ++i)
            insert.insert(stage.rows[size_t(i)]);
        measured = double(t.nsecsElapsed()) / kPerRowRows;
        connection.close();
        removeDatabase(path);
    }
    return *measured;
}

void BM_BareInsert(benchmark::State &state)
{
    BuildStage &stage = buildStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the catalogue");
    for (auto _ : state)
        state.SetIterationTime(
            double(bareInsertNs(stage.rows, stage.scratch.filePath(QStringLiteral("bare.tpms")))) / 1e9);
    state.SetItemsProcessed(state.iterations() * kBuildRows);
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_PerRowCommit(benchmark::State &state)
{
    if (!buildStage().ok)
        return state.SkipWithError("cannot write the catalogue");
    for (auto _ : state)
        state.SetIterationTime(perRowCommitNs() * kPerRowRows / 1e9);
    state.SetItemsProcessed(state.iterations() * kPerRowRows);
    state.counters["rows"] = kPerRowRows;
    state.counters["per_row_100k_s"] = perRowCommitNs() * kBuildRows / 1e9;
}
BENCHMARK(BM_PerRowCommit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_BuildDataBase(benchmark::State &state)
{
    BuildStage &stage = buildStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the catalogue");
    // Taken here, so that all three figures come from the same machine state.
    const qint64 bareNs = bestBareInsertNs(3);
    const double perRowNs = perRowCommitNs();
    const QString root = QDir(stage.catalogue.path()).absolutePath() + u'/';
    qint64 totalNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const CatalogueBuild::Result result = CatalogueBuild::BuildDataBase(root, kDbName, kPassword);
        const qint64 ns = t.nsecsElapsed();
        totalNs += ns;
        state.SetIterationTime(double(ns) / 1e9);
        if (!result.built() || result.rows != kBuildRows)
            return state.SkipWithError("the build did not store every row");
    }
    const double buildNs = double(totalNs) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kBuildRows);
    state.SetBytesProcessed(state.iterations() * stage.bytes);
    state.counters["bare_ms"] = double(bareNs) / 1e6;
    state.counters["x_bare"] = buildNs / double(bareNs);
    state.counters["x_faster_than_per_row"] = perRowNs * kBuildRows / buildNs;
}
BENCHMARK(BM_BuildDataBase)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// --- search -------------------------------------------------------------------------

// A catalogue file made for a benchmark: `fill` stores its rows in one
// transaction, then the database opens it.
struct FilledCatalogue
{
    explicit FilledCatalogue(const std::function<void(BareInsert &)> &fill)
    {
        path = dir.filePath(kDbName);
        try {
            Database::Connection connection;
            createDatabase(connection, path);
            Database::Transaction transaction(connection);
            BareInsert insert(connection);
            fill(insert);
            transaction.commit();
            ok = database.Conn(path, kPassword);
        } catch (const Database::Error &) {
            ok = false;
        }
    }

    QTemporaryDir dir;
    QString path;
    CatalogueDatabase database;
    bool ok = false;
};

struct SearchStage : FilledCatalogue
{
    SearchStage()
        : FilledCatalogue([](BareInsert &insert) {
              BenchCells::CellMaker cells(7);
              const QList<QByteArray> regions{"Asia", "Europe", "North America",
                                              QStringLiteral("中国").toUtf8()};
              Row row;
              for (int i = 0; i < kSearchRows; ++i) {
                  row.dirName = regions.at(i / (kSearchRows / int(regions.size())));
                  row.fileName =
                      QStringLiteral("Maker%1").arg(i / 2500 % 40, 2, 10, QLatin1Char('0')).toUtf8();
                  row.oldId = i % 2500 + 1;
                  const QStringList next = cells.next();
                  for (int c = 0; c < 6; ++c)
                      row.cells[size_t(c)] = next.at(c).toUtf8();
                  if (i % kMatchEvery == kMatchEvery / 2)
                      row.cells[2] += "/36106" + kFragment.toUtf8();
                  insert.insert(row);
              }
          })
    {
    }
};

SearchStage &searchStage()
{
    static SearchStage stage;
    return stage;
}

// The part-number box alone, as the window ticks it by default.
constexpr auto kPartNumber = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});

// One search as the window runs it: started from the event loop, its rows
// shown in a table view as they come.
struct WindowSearch
{
    bool started = false;
    int rows = 0;
    qint64 firstRowsNs = -1;    // from the click to the first rows in the model
    qint64 wholeNs = 0;         // from the click to the search's end
    qint64 longestGapNs = 0;    // between two turns of the event loop, the click's own included
    qint64 longestGapCpuNs = 0; // of it, the time the thread ran (the rest it waited for a CPU)
};

// The calling thread's own CPU time; 0 where it cannot be told.
qint64 threadCpuNs()
{
#ifdef Q_OS_UNIX
    timespec now = {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#endif
    return 0;
}

// `watchTurns`: a 0 ms timer times every turn of the loop (longestGap*); it
// keeps the thread busy, so the other figures are taken without it.
WindowSearch searchInWindow(CatalogueDatabase &database, const QString &keyword, bool allRows,
                            bool watchTurns = false,
                            std::span<const bool> ticks = std::span<const bool>(kPartNumber))
{
    WindowSearch run;
    CatalogueQuery query(&database);
    QTableView view;
    view.resize(1000, 700);
    view.setModel(&query);
    view.show();
    QCoreApplication::processEvents();

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 lastTurnCpu = 0;
    const auto turn = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - lastTurn > run.longestGapNs) {
            run.longestGapNs = now - lastTurn;
            run.longestGapCpuNs = cpu - lastTurnCpu;
        }
        lastTurn = now;
        lastTurnCpu = cpu;
    };
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, turn);
    QObject::connect(&query, &QAbstractItemModel::rowsInserted, [&] {
        if (run.firstRowsNs < 0)
            run.firstRowsNs = clock.nsecsElapsed();
    });
    QObject::connect(&query, &CatalogueQuery::stateChanged, &loop, [&](CatalogueQuery::State s) {
        if (s != CatalogueQuery::State::Running)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit); // a search that never ends
    if (watchTurns)
        turns.start();
    clock.start();
    lastTurnCpu = threadCpuNs();
    run.started = allRows ? query.openAll() : query.search(ticks, keyword);
    if (run.started && query.state() == CatalogueQuery::State::Running)
        loop.exec();
    if (watchTurns)
        turn();
    run.wholeNs = clock.nsecsElapsed();
    run.rows = query.rowCount();
    return run;
}

void BM_SearchFirstScreen(benchmark::State &state)
{
    SearchStage &stage = searchStage();
    if (!stage.ok)
        return state.SkipWithError("cannot make the database");
    int rows = 0;
    for (auto _ : state) {
        const WindowSearch run = searchInWindow(stage.database, kFragment, false);
        if (!run.started || run.firstRowsNs < 0)
            return state.SkipWithError("no rows");
        state.SetIterationTime(double(run.firstRowsNs) / 1e9);
        rows = run.rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SearchFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_SearchStall(benchmark::State &state)
{
    SearchStage &stage = searchStage();
    if (!stage.ok)
        return state.SkipWithError("cannot make the database");
    const int which = int(state.range(0));
    const int expected = which == 0 ? 0 : which == 1 ? kSearchRows / kMatchEvery : kSearchRows;
    qint64 longest = 0;
    qint64 longestCpu = 0;
    int rows = 0;
    for (auto _ : state) {
        const WindowSearch run = searchInWindow(
            stage.database, which == 0 ? QStringLiteral("NOWHERE42") : kFragment, which == 2, true);
        if (!run.started || run.rows != expected)
            return state.SkipWithError("the search did not find what it should");
        state.SetIterationTime(double(run.wholeNs) / 1e9);
        if (run.longestGapNs > longest) {
            longest = run.longestGapNs;
            longestCpu = run.longestGapCpuNs;
        }
        rows = run.rows;
    }
    state.counters["rows"] = rows;
    state.counters["stall_ms"] = double(longest) / 1e6;
    state.counters["stall_cpu_ms"] = double(longestCpu) / 1e6;
    state.SetLabel(which == 0 ? "no match" : which == 1 ? "1 % match" : "every row");
}
BENCHMARK(BM_SearchStall)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The shell's best time for `statements` after PRAGMA key, its rows to /dev/null;
// -1 when it could not run.
// CPU time (user and system) of this process, or of its children that have
// ended; 0 where it cannot be told.
qint64 cpuNs(bool children)
{
#ifdef Q_OS_UNIX
    rusage usage = {};
    if (getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage) != 0)
        return 0;
    const auto ns = [](const timeval &t) { return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
#else
    Q_UNUSED(children);
    return 0;
#endif
}

qint64 shellNs(const QString &shell, const QString &database, const QString &statements, int runs,
               qint64 *bestCpuNs = nullptr)
{
    const QByteArray script = QStringLiteral("PRAGMA key='%1';\n%2\n").arg(kPassword, statements).toUtf8();
    qint64 best = std::numeric_limits<qint64>::max();
    if (bestCpuNs)
        *bestCpuNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        const qint64 cpuBefore = cpuNs(true);
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        process.start(shell, {database});
        if (!process.waitForStarted())
            return -1;
        process.write(script);
        process.closeWriteChannel();
        if (!process.waitForFinished(-1) || process.exitCode() != 0 ||
            !process.readAllStandardError().isEmpty())
            return -1;
        best = std::min(best, t.nsecsElapsed());
        if (bestCpuNs)
            *bestCpuNs = std::min(*bestCpuNs, cpuNs(true) - cpuBefore);
    }
    return best;
}

void BM_SearchWhole(benchmark::State &state)
{
    SearchStage &stage = searchStage();
    if (!stage.ok)
        return state.SkipWithError("cannot make the database");
    int rows = 0;
    qint64 totalNs = 0;
    qint64 bestCpu = std::numeric_limits<qint64>::max();
    qint64 bestJobCpu = std::numeric_limits<qint64>::max();
    for (auto _ : state) {
        const qint64 cpuBefore = cpuNs(false);
        const qint64 windowCpuBefore = threadCpuNs();
        const WindowSearch run = searchInWindow(stage.database, kFragment, false);
        const qint64 cpu = cpuNs(false) - cpuBefore;
        bestCpu = std::min(bestCpu, cpu);
        bestJobCpu = std::min(bestJobCpu, cpu - (threadCpuNs() - windowCpuBefore));
        totalNs += run.wholeNs;
        state.SetIterationTime(double(run.wholeNs) / 1e9);
        rows = run.rows;
        if (!run.started || rows != kSearchRows / kMatchEvery)
            return state.SkipWithError("not every matching row was read");
    }
    state.counters["rows"] = rows;
    {
        CatalogueDatabase opened;
        QElapsedTimer t;
        t.start();
        if (opened.open(stage.path, kPassword) == CatalogueDatabase::Access::Open)
            state.counters["open_ms"] = double(t.nsecsElapsed()) / 1e6;
    }

    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty()) {
        // The figures above stand; only the comparison is missing.
        state.SetLabel("no sqlcipher shell (Debian package sqlcipher): x_shell not measured");
        return;
    }
    const QString statement =
        CatalogueSql::selectAll() + QStringLiteral(" where ") +
        CatalogueSql::searchCondition(kPartNumber)
            .replace(QStringLiteral(":Text"), QStringLiteral("'%") + kFragment + QStringLiteral("%'")) +
        u';';
    qint64 wholeCpu = 0;
    const qint64 whole = shellNs(shell, stage.path, statement, 3, &wholeCpu);
    const qint64 keyOnly =
        shellNs(shell, stage.path, QStringLiteral("SELECT count(*) FROM sqlite_master;"), 3);
    if (whole < 0 || keyOnly < 0)
        return state.SkipWithError("the sqlcipher shell failed");
    state.counters["shell_ms"] = double(whole) / 1e6;
    state.counters["shell_key_ms"] = double(keyOnly) / 1e6;
    state.counters["x_shell"] = double(totalNs) / double(state.iterations()) / double(whole);
    // The same in CPU time, best against best: what a machine busy with other
    // work does to the clock, it does not do to this.
    if (wholeCpu > 0 && bestCpu > 0) {
        state.counters["x_shell_cpu"] = double(bestCpu) / double(wholeCpu);
        state.counters["x_shell_job_cpu"] = double(bestJobCpu) / double(wholeCpu);
    }
}
BENCHMARK(BM_SearchWhole)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A search of two words, one of them a year, beside the single word's, both
// whole: the part-number fragment and "2016" with the years box ticked too,
// which finds the fragment's rows whose span holds 2016 (about one in five).
// x_single is the two words' mean time over the single word's in the same run;
// first_ms the mean time to the two words' first rows.
void BM_SearchWordsAndYear(benchmark::State &state)
{
    SearchStage &stage = searchStage();
    if (!stage.ok)
        return state.SkipWithError("cannot make the database");
    constexpr auto partAndYears =
        CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber, CatalogueColumn::Year_rate});
    const QString keyword = kFragment + QStringLiteral(" 2016");
    qint64 wordsNs = 0;
    qint64 singleNs = 0;
    qint64 firstNs = 0;
    int rows = 0;
    for (auto _ : state) {
        const WindowSearch single = searchInWindow(stage.database, kFragment, false);
        const WindowSearch words = searchInWindow(stage.database, keyword, false, false, partAndYears);
        if (!single.started || !words.started || words.rows <= 0 || words.rows >= single.rows)
            return state.SkipWithError("the two words did not find a part of the single word's rows");
        state.SetIterationTime(double(words.wholeNs) / 1e9);
        wordsNs += words.wholeNs;
        singleNs += single.wholeNs;
        firstNs += words.firstRowsNs;
        rows = words.rows;
    }
    state.counters["rows"] = rows;
    state.counters["single_ms"] = double(singleNs) / double(state.iterations()) / 1e6;
    state.counters["first_ms"] = double(firstNs) / double(state.iterations()) / 1e6;
    state.counters["x_single"] = double(wordsNs) / double(singleNs);
}
BENCHMARK(BM_SearchWordsAndYear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// --- hostile keywords -----------------------------------------------------------------

constexpr int kHostileRows = 1000;
constexpr int kHostileCell = 2000;

struct HostileStage : FilledCatalogue
{
    HostileStage()
        : FilledCatalogue([](BareInsert &insert) {
              Row row{"Europe", "Audi", 0, {}};
              for (int i = 0; i < kHostileRows; ++i) {
                  row.oldId = i + 1;
                  row.cells = {"A4", "2015 433MHz", QByteArray(kHostileCell, 'A'), "S", "M", "OBD"};
                  if (i % 10 == 9)
                      row.cells[2].back() = 'B';
                  insert.insert(row);
              }
          })
    {
    }
};

HostileStage &hostileStage()
{
    static HostileStage stage;
    return stage;
}

// "A%A%…%B" with `percents` "%".
QString hostileKeyword(int percents)
{
    QString keyword = QStringLiteral("A");
    for (int i = 1; i < percents; ++i)
        keyword += QStringLiteral("%A");
    return keyword + QStringLiteral("%B");
}

// The library's own LIKE on one cell of A's for the keyword as the search binds
// it; nanoseconds, -1 when it failed.
qint64 libraryLikeNs(const QString &keyword)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return -1;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray cell(kHostileCell, 'A');
    const QByteArray pattern = (u'%' + keyword + u'%').toUtf8();
    qint64 ns = -1;
    if (sqlite3_prepare_v2(db, "SELECT ?1 LIKE ?2", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, cell.constData(), int(cell.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        QElapsedTimer t;
        t.start();
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 0)
            ns = t.nsecsElapsed();
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ns;
}

void BM_HostileKeyword(benchmark::State &state)
{
    HostileStage &stage = hostileStage();
    if (!stage.ok)
        return state.SkipWithError("cannot make the database");
    const int percents = int(state.range(0));
    const QString keyword = hostileKeyword(percents);
    int rows = 0;
    qint64 totalNs = 0;
    for (auto _ : state) {
        CatalogueQuery query(&stage.database);
        QElapsedTimer t;
        t.start();
        const bool started = query.search(kPartNumber, keyword);
        query.waitForFinished();
        const qint64 ns = t.nsecsElapsed();
        totalNs += ns;
        state.SetIterationTime(double(ns) / 1e9);
        rows = query.rowCount();
        if (!started || rows != kHostileRows / 10)
            return state.SkipWithError("not every matching row was found");
    }
    state.counters["rows"] = rows;
    state.counters["per_cell_us"] = double(totalNs) / double(state.iterations()) / kHostileRows / 1e3;
    if (percents <= 2) {
        const qint64 library = libraryLikeNs(keyword);
        if (library < 0)
            return state.SkipWithError("the library's LIKE failed");
        state.counters["library_cell_ms"] = double(library) / 1e6;
    } else {
        state.SetLabel("library's own LIKE not run: minutes per cell");
    }
}
BENCHMARK(BM_HostileKeyword)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The search cases show their rows in a table view: offscreen unless told.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // QProcess, QObject's signals, the view
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
