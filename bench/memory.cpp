// Memory that Carvio's grids hold and give back, as the system sees it: the
// process's resident set (RSS, /proc/self/statm), in MB, before and after.
// Each figure is a difference taken inside one benchmark, so the benchmarks can
// run in one process; run one alone (--benchmark_filter) for figures that no
// earlier benchmark's leftovers touch.
//
// BM_SearchRowsHeld: a catalogue of 1,000,000 rows (made once per run). All its
//   rows are read into the search's model, as when its grid is scrolled to the
//   end; then a new search for a keyword that 1 % of the rows hold, read
//   whole; then the model is closed.
//   /model: the model alone; /view: the model under a table view, as the
//   search window shows it (offscreen).
//   per_row_B: the RSS the rows took over the start, per row; first_screen_MB,
//   new_search_MB and closed_MB: the RSS over the start with the first rows
//   shown, after the new search and after the close; closed_trim_MB after the
//   C library's heap was asked for every freed page it keeps. rows_text_MB:
//   the rows' text in UTF-16, the floor under per_row_B.
// BM_FiftySheets: a sheet of 100,000 lines opened 50 times, each into a model
//   of its own (/model) or into a sheet window shown offscreen (/window); then
//   all closed. open_MB and closed_MB: the RSS over the start with the 50 open
//   and after they closed (closed_trim_MB as above); per_sheet_MB the first
//   over 50; file_MB the size of the sheet file.
#include "BenchCells.h"

#include "common/CodePage.h"
#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/CatalogueQuery.h"
#include "viewer/core/Database.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/SheetModel.h"
#include "viewer/ui/TShowForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using BenchCells::residentMB;

const QString kPassword = QStringLiteral("bench-only-key");
constexpr int kSearchRows = 1000000;
constexpr int kMatchEvery = 100;
const QString kFragment = QStringLiteral("ZQ7731"); // no generated cell holds it by chance
constexpr int kSheetLines = 100000;
constexpr int kSheets = 50;

// --- the search's rows ----------------------------------------------------------------

struct SearchStage
{
    SearchStage()
    {
        path = dir.filePath(QStringLiteral("Carvio.tpms"));
        try {
            Database::Connection connection;
            connection.open(path, kPassword, true);
            connection.exec(CatalogueSql::createTable());
            Database::Transaction transaction(connection);
            Database::Statement insert = connection.prepare(CatalogueSql::insertRow());
            const QStringList regions{QStringLiteral("Asia"), QStringLiteral("Europe"),
                                      QStringLiteral("North America"), QStringLiteral("中国")};
            BenchCells::CellMaker cells(7);
            for (int i = 0; i < kSearchRows; ++i) {
                const QString region = regions.at(i / (kSearchRows / int(regions.size())));
                const QString maker = QStringLiteral("Maker%1").arg(i / 2500 % 40, 2, 10, QLatin1Char('0'));
                QStringList row = cells.next();
                if (i % kMatchEvery == kMatchEvery / 2)
                    row[2] += QStringLiteral("/36106") + kFragment;
                // What a row holds in the grid: its ten cells, the numbers as digits.
                textBytes += 2 * (region.size() + maker.size() + QString::number(i + 1).size() +
                                  QString::number(i % 2500 + 1).size());
                insert.bind(1, region);
                insert.bind(2, maker);
                insert.bind(3, qint64(i % 2500 + 1));
                for (int c = 0; c < 6; ++c) {
                    insert.bind(4 + c, row[c]);
                    textBytes += 2 * row[c].size();
                }
                insert.step();
                insert.reset();
            }
            insert.finalize();
            transaction.commit();
            connection.close();
            ok = database.Conn(path, kPassword);
        } catch (const Database::Error &) {
            ok = false;
        }
    }

    QTemporaryDir dir;
    QString path;
    CatalogueDatabase database;
    double textBytes = 0;
    bool ok = false;
};

SearchStage &searchStage()
{
    static SearchStage stage;
    return stage;
}

constexpr auto kPartNumber = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});

void readWhole(CatalogueQuery &query)
{
    query.waitForFinished();
}

void BM_SearchRowsHeld(benchmark::State &state)
{
    const bool withView = state.range(0) != 0;
    SearchStage &stage = searchStage();
    if (!stage.ok)
        return state.SkipWithError("cannot make the database");
    for (auto _ : state) {
        const double start = residentMB();
        CatalogueQuery query(&stage.database);
        std::unique_ptr<QTableView> view;
        if (withView) {
            view = std::make_unique<QTableView>();
            view->verticalHeader()->hide();
            view->resize(1000, 700);
            view->setModel(&query);
            view->show();
        }
        QElapsedTimer t;
        t.start();
        if (!query.openAll())
            return state.SkipWithError("the rows could not be read");
        QCoreApplication::processEvents();
        const double firstScreen = residentMB();
        readWhole(query);
        if (withView)
            view->scrollToBottom();
        QCoreApplication::processEvents();
        const double readMs = double(t.nsecsElapsed()) / 1e6;
        const int rows = query.rowCount();
        const double all = residentMB();
        if (rows != kSearchRows)
            return state.SkipWithError("not every row was read");
        if (!query.search(kPartNumber, kFragment))
            return state.SkipWithError("the search did not run");
        readWhole(query);
        QCoreApplication::processEvents();
        const double afterSearch = residentMB();
        if (query.rowCount() != kSearchRows / kMatchEvery)
            return state.SkipWithError("not every matching row was read");
        query.close();
        view.reset();
        QCoreApplication::processEvents();
        const double closed = residentMB();
#ifdef __GLIBC__
        malloc_trim(0);
        state.counters["closed_trim_MB"] = residentMB() - start;
#endif
        state.counters["read_all_ms"] = readMs;
        state.counters["first_screen_MB"] = firstScreen - start;
        state.counters["all_rows_MB"] = all - start;
        state.counters["per_row_B"] = (all - start) * 1e6 / rows;
        state.counters["rows_text_MB"] = stage.textBytes / 1e6;
        state.counters["new_search_MB"] = afterSearch - start;
        state.counters["closed_MB"] = closed - start;
    }
}
BENCHMARK(BM_SearchRowsHeld)
    ->Name("BM_SearchRowsHeld/model")
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SearchRowsHeld)->Name("BM_SearchRowsHeld/view")->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// --- fifty sheets ----------------------------------------------------------------------

struct SheetStage
{
    SheetStage()
    {
        CodePage::setCurrent("GBK");
        path = dir.filePath(QStringLiteral("Sheet.csv"));
        const QByteArray bytes = BenchCells::sheet(kSheetLines);
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        size = bytes.size();
    }

    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    bool ok = false;
};

SheetStage &sheetStage()
{
    static SheetStage stage;
    return stage;
}

void BM_FiftySheetModels(benchmark::State &state)
{
    SheetStage &stage = sheetStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the sheet");
    for (auto _ : state) {
        const double start = residentMB();
        std::vector<std::unique_ptr<SheetModel>> models;
        for (int i = 0; i < kSheets; ++i) {
            auto model = std::make_unique<SheetModel>();
            model->setSheet(SheetFile::OpenCSVFile(stage.path, false, QStringLiteral("序号")));
            if (model->rowCount() != kSheetLines - 1)
                return state.SkipWithError("sheet not read");
            models.push_back(std::move(model));
        }
        const double open = residentMB();
        models.clear();
        const double closed = residentMB();
        state.counters["open_MB"] = open - start;
        state.counters["per_sheet_MB"] = (open - start) / kSheets;
        state.counters["closed_MB"] = closed - start;
        state.counters["file_MB"] = double(stage.size) / 1e6;
    }
}
BENCHMARK(BM_FiftySheetModels)->Name("BM_FiftySheets/model")->Iterations(1)->Unit(benchmark::kSecond);

void BM_FiftySheetWindows(benchmark::State &state)
{
    SheetStage &stage = sheetStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the sheet");
    QTemporaryDir settings;
    TShowForm::Context context;
    context.programFolder = settings.path();
    context.settingsPath = settings.filePath(QStringLiteral("Carvio.ini"));
    context.idText = QStringLiteral("序号");
    for (auto _ : state) {
        const double start = residentMB();
        std::vector<std::unique_ptr<TShowForm>> windows;
        int loaded = 0;
        for (int i = 0; i < kSheets; ++i) {
            TShowForm::Sheet sheet;
            sheet.WindowsName = QStringLiteral("Bench|Sheet");
            sheet.PathFilename = stage.path;
            sheet.FileName = QStringLiteral("Sheet");
            auto window = std::make_unique<TShowForm>(sheet, context);
            QObject::connect(window.get(), &TShowForm::sheetLoaded, [&loaded] { ++loaded; });
            window->resize(900, 600);
            window->show();
            windows.push_back(std::move(window));
        }
        QElapsedTimer t;
        t.start();
        while (loaded < kSheets && t.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (loaded < kSheets)
            return state.SkipWithError("sheets not loaded");
        const double open = residentMB();
        for (auto &window : windows)
            window->close();
        windows.clear();
        QCoreApplication::processEvents();
        const double closed = residentMB();
#ifdef __GLIBC__
        malloc_trim(0);
        state.counters["closed_trim_MB"] = residentMB() - start;
#endif
        state.counters["open_MB"] = open - start;
        state.counters["per_sheet_MB"] = (open - start) / kSheets;
        state.counters["closed_MB"] = closed - start;
        state.counters["file_MB"] = double(stage.size) / 1e6;
    }
}
BENCHMARK(BM_FiftySheetWindows)->Name("BM_FiftySheets/window")->Iterations(1)->Unit(benchmark::kSecond);

QtMessageHandler g_messages = nullptr;

// The offscreen platform's notes about each window shown say nothing here.
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QStringLiteral("propagateSizeHints")))
        return;
    if (g_messages)
        g_messages(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // Windows drawn nowhere: the figures are the grids', not a display's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_messages = qInstallMessageHandler(quietPlatform);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
