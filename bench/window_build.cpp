// Carvio's database build ("整理资料") from its main window beside the same build
// without a window, on the same generated catalogues.
//
// Catalogues, made once per run (3 regions of 20 makers, cells hex-coded in GBK):
//   16080:  60 sheets of 268 lines, 16,080 rows;
//   150000: 60 sheets of 2,500 lines, 150,000 rows.
//
//   BM_CoreBuild/<rows>: the build on the calling thread, nothing watching it:
//     what `tpms-catalog build` runs.
//   BM_ToolBuild/<rows>: `tpms-catalog build --dir` as a process (its start,
//     settings and scan included), when the tool is built beside.
//   BM_WindowBuild/<rows>/<showing>: TMDIForm shown on the catalogue's folder,
//     from "整理资料" to its databaseBuildFinished; showing 0: the welcome page
//     over the empty client area (the state right after start), 1: a sheet
//     window open. x_core is its time over the core build's best taken in the
//     same run just before, x_tool over the tool's.
//
// cpu_ms is the CPU time the whole process spent per build (every thread: the
// build's, the window's, the web engine's and the GL rasterizer's), and
// x_cpu the window's over the core's: what the window costs beside the build.
//
// The window runs on Qt's offscreen platform unless QT_QPA_PLATFORM names
// another (xcb under xvfb-run for a real X server). Run it beside CPU-heavy
// processes to see a loaded machine: the figures that matter are the ratios.
#include "BenchCells.h"
#include "tests/support/widgets/WindowTests.h"

#include "common/CodePage.h"
#include "viewer/core/CatalogueBuild.h"
#include "viewer/core/SheetWriter.h"
#include "viewer/ui/TMDIForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const QByteArray kPassword = "bench-only-key";
constexpr int kSheets = 60;
constexpr int kWaitMs = 30 * 60 * 1000; // a build on a crowded machine may take its time

// CPU time of the whole process so far, in nanoseconds; 0 where not known.
double processCpuNs()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    const auto ns = [](const timeval &t) { return double(t.tv_sec) * 1e9 + double(t.tv_usec) * 1e3; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
#else
    return 0;
#endif
}

// A folder laid out as Carvio's: Carvio.ini with the password and a local
// welcome page, and the region folders.
struct Stage
{
    explicit Stage(int rows)
    {
        CodePage::setCurrent("GBK");
        const QDir root(folder.path());
        const QString page = root.filePath(QStringLiteral("welcome.html"));
        if (!write(page,
                   "<html><body style='background:#def'><h1>Welcome</h1><p>Bench page</p></body></html>") ||
            !write(root.filePath(QStringLiteral("Carvio.ini")),
                   "[System]\r\nDbPassword=" + kPassword + "\r\nWelcomePage=" + page.toUtf8() + "\r\n"))
            return;
        const QStringList regions{QStringLiteral("Europe"), QStringLiteral("North America"),
                                  QStringLiteral("中国")};
        const int lines = rows / kSheets;
        BenchCells::CellMaker cells(42);
        const QByteArray header = BenchCells::headerLine();
        for (int s = 0; s < kSheets; ++s) {
            const QString region = regions.at(s % regions.size());
            if (!root.mkpath(region))
                return;
            QByteArray sheet = header;
            for (int l = 0; l < lines; ++l)
                sheet += SheetFile::dataLine(cells.next());
            if (!write(root.filePath(region + QStringLiteral("/Maker%1.csv").arg(s, 2, 10, QLatin1Char('0'))),
                       sheet))
                return;
        }
        this->rows = lines * kSheets;
        ok = true;
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QString root() const { return folder.path() + u'/'; }

    QTemporaryDir folder;
    int rows = 0;
    bool ok = false;
    double bestCoreNs = 0;
    double bestToolNs = 0;
    double coreCpuNs = 0; // per build
};

Stage &stage(int rows)
{
    static std::map<int, std::unique_ptr<Stage>> stages;
    auto &s = stages[rows];
    if (!s)
        s = std::make_unique<Stage>(rows);
    return *s;
}

// The build without a window; the rows stored, -1 when it did not build.
qint64 coreBuild(const Stage &s)
{
    const auto result =
        CatalogueBuild::BuildDataBase(s.root(), QStringLiteral("Core.tpms"), QString::fromUtf8(kPassword));
    return result.built() ? result.rows : -1;
}

void BM_CoreBuild(benchmark::State &state)
{
    Stage &s = stage(int(state.range(0)));
    if (!s.ok)
        return state.SkipWithError("cannot write the catalogue");
    double best = std::numeric_limits<double>::max();
    const double cpuBefore = processCpuNs();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const qint64 rows = coreBuild(s);
        const double ns = double(t.nsecsElapsed());
        state.SetIterationTime(ns / 1e9);
        if (rows != s.rows)
            return state.SkipWithError("the build did not store every row");
        best = std::min(best, ns);
    }
    s.bestCoreNs = best;
    s.coreCpuNs = (processCpuNs() - cpuBefore) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * s.rows);
    state.counters["cpu_ms"] = s.coreCpuNs / 1e6;
}

#ifdef TPMS_CATALOG_PATH
void BM_ToolBuild(benchmark::State &state)
{
    Stage &s = stage(int(state.range(0)));
    if (!s.ok)
        return state.SkipWithError("cannot write the catalogue");
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        tool.start(QStringLiteral(TPMS_CATALOG_PATH),
                   {QStringLiteral("build"), QStringLiteral("--dir"), s.root()});
        if (!tool.waitForFinished(kWaitMs) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0)
            return state.SkipWithError("tpms-catalog build failed");
        const double ns = double(t.nsecsElapsed());
        state.SetIterationTime(ns / 1e9);
        best = std::min(best, ns);
    }
    s.bestToolNs = best;
}
#endif

void BM_WindowBuild(benchmark::State &state)
{
    Stage &s = stage(int(state.range(0)));
    const bool sheetOpen = state.range(1) != 0;
    if (!s.ok)
        return state.SkipWithError("cannot write the catalogue");
    if (s.bestCoreNs <= 0) // run alone: the core's figure of this run first
        s.bestCoreNs = double([&s] {
            QElapsedTimer t;
            t.start();
            coreBuild(s);
            return t.nsecsElapsed();
        }());

    TestSupport::ErrorBoxSpy boxes; // a box would wait for a click
    TMDIForm form(s.folder.path(), s.folder.filePath(QStringLiteral("Carvio.ini")));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return state.SkipWithError("the window is not shown");
    // The state right after start: the catalogue scanned, the welcome page
    // loaded over the client area.
    QWidget *browser = form.findChild<QWidget *>(QStringLiteral("WebBrowser1"));
    if (!QTest::qWaitFor(
            [&] { return form.catalogue().DataDirCount() > 0 && browser && browser->isVisible(); }, 60000))
        return state.SkipWithError("the welcome page did not show");
    if (sheetOpen) {
        form.GroupItemsClick(1, 1);
        if (!QTest::qWaitFor([&] { return form.childCount() == 1 && !browser->isVisible(); }, 60000))
            return state.SkipWithError("the sheet did not open");
        QTest::qWait(500); // its file read and shown
    }

    qint64 rows = -1;
    bool created = false;
    QEventLoop loop;
    QObject::connect(&form, &TMDIForm::databaseBuildFinished, &loop, [&](bool built, qint64 stored) {
        created = built;
        rows = stored;
        loop.quit();
    });
    double total = 0;
    double cpu = 0;
    for (auto _ : state) {
        rows = -1;
        const double cpuBefore = processCpuNs();
        QElapsedTimer t;
        t.start();
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        form.action("ZB_CreatDataBase")->trigger();
        loop.exec();
        const double ns = double(t.nsecsElapsed());
        cpu += processCpuNs() - cpuBefore;
        state.SetIterationTime(ns / 1e9);
        total += ns;
        if (!created || rows != s.rows)
            return state.SkipWithError(boxes.messages.isEmpty() ? "the build did not store every row"
                                                                : qPrintable(boxes.messages.join(u' ')));
    }
    const double mean = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * s.rows);
    state.counters["core_ms"] = s.bestCoreNs / 1e6;
    state.counters["x_core"] = mean / s.bestCoreNs;
    state.counters["cpu_ms"] = cpu / double(state.iterations()) / 1e6;
    if (s.coreCpuNs > 0)
        state.counters["x_cpu"] = cpu / double(state.iterations()) / s.coreCpuNs;
    if (s.bestToolNs > 0) {
        state.counters["tool_ms"] = s.bestToolNs / 1e6;
        state.counters["x_tool"] = mean / s.bestToolNs;
    }
    state.SetLabel(sheetOpen ? "a sheet open" : "welcome page showing");
}

void registerAll()
{
    for (const int rows : {16080, 150000}) {
        const int iterations = rows > 100000 ? 2 : 5;
        benchmark::RegisterBenchmark("BM_CoreBuild", BM_CoreBuild)
            ->Arg(rows)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
#ifdef TPMS_CATALOG_PATH
        benchmark::RegisterBenchmark("BM_ToolBuild", BM_ToolBuild)
            ->Arg(rows)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
#endif
        benchmark::RegisterBenchmark("BM_WindowBuild", BM_WindowBuild)
            ->Args({rows, 0})
            ->Args({rows, 1})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
    }
}

} // namespace

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
