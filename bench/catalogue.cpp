// Carvio's catalogue core on catalogues larger than any shop's.
//
// BM_Scan: the folder scan of 100 regions of 1000 maker files each, the most a
// run knows; it reads only folder listings.
//
// BM_BareReadLines and BM_OpenCSVFile side by side: the lines of one sheet of
// 100,000 lines read with a plain QFile::readLine loop, and the same sheet read
// into a filled SheetData (counted, split, hex and code-page decoded, progress
// called per line). BM_SheetReadJob: the same read as the sheet window starts
// it, a job of the thread pool whose future the caller waits for, the sheet
// taken from it. Their counter x_bare is their time over the bare read's best,
// measured in the same run; x_bare_cpu the same in the process's processor
// time (the job's thread included), which other programs on a busy machine
// disturb less. The grid's release is not timed.
//   /warm: the memory of the grid before is still the process's, as when a
//          window opens after another closed without the allocator giving its
//          memory back;
//   /cold: the allocator gave the memory back to the system, as for a first
//          sheet, so every page of the new grid is a page fault.
// The counters grid_MB and faults say how much memory the grid takes (its rows'
// blocks and what it holds on the heap) and how many page faults its load took;
// x_file is grid_MB over the file's size. BM_FreshMemory touches as much fresh
// memory as the grid takes, nothing else: /pages in pages of 4 KB, /rows as
// the grid's row store takes it (its floor under a cold load).
// BM_CountCsvLines is the counting pass alone; BM_DecodeSheet the decoding
// alone: the sheet's lines, already in memory, split and decoded into rows.
#include "BenchCells.h"

#include "common/CodePage.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/RowStore.h"
#include "viewer/core/SheetDecoder.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/SheetRead.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kSheetLines = 100000;

struct SheetStage
{
    SheetStage()
    {
        CodePage::setCurrent("GBK");
        path = dir.filePath(QStringLiteral("Sheet.csv"));
        QFile file(path);
        bytes = BenchCells::sheet(kSheetLines);
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    bool ok = false;
};

SheetStage &sheetStage()
{
    static SheetStage stage;
    return stage;
}

// Returns the memory freed with a grid to the system (cold) or keeps it for the
// next grid (warm). Either way glibc merges the small blocks freed only at the
// next large request, which would otherwise be the next load's first: done
// here, untimed.
void releaseFreedMemory(bool cold)
{
#ifdef __GLIBC__
    if (cold) {
        malloc_trim(0);
    } else {
        void *block = malloc(1 << 20);
        benchmark::DoNotOptimize(block);
        free(block);
    }
#else
    Q_UNUSED(cold);
#endif
}

long pageFaults()
{
#ifdef Q_OS_UNIX
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}

size_t heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// The process's processor time, page faults included; 0 where the system does
// not say.
qint64 processCpuNs()
{
#ifdef Q_OS_UNIX
    timespec t = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return 0;
#endif
}

qint64 bareReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        benchmark::DoNotOptimize(line.constData());
        ++lines;
    }
    return lines;
}

void BM_BareReadLines(benchmark::State &state)
{
    SheetStage &stage = sheetStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the sheet");
    for (auto _ : state) {
        if (bareReadLines(stage.path) != kSheetLines)
            return state.SkipWithError("line count");
    }
    state.SetBytesProcessed(state.iterations() * stage.bytes.size());
    state.counters["lines"] = kSheetLines;
}
BENCHMARK(BM_BareReadLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CountCsvLines(benchmark::State &state)
{
    SheetStage &stage = sheetStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the sheet");
    for (auto _ : state) {
        int lines = 0;
        if (!SheetFile::CountCsvLines(stage.path, &lines) || lines != kSheetLines)
            return state.SkipWithError("line count");
    }
    state.SetBytesProcessed(state.iterations() * stage.bytes.size());
}
BENCHMARK(BM_CountCsvLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sheet read on this thread, or by a job of the pool.
SheetData openSheet(const QString &path, bool job, int &lastPercent)
{
    if (!job)
        return SheetFile::OpenCSVFile(path, false, QStringLiteral("序号"),
                                      [&](int percent) { lastPercent = percent; });
    QFuture<SheetData> future = SheetRead::start({path, false, QStringLiteral("序号")});
    future.waitForFinished();
    lastPercent = future.progressValue();
    return future.resultCount() > 0 ? future.takeResult() : SheetData();
}

void BM_OpenCSVFile(benchmark::State &state)
{
    const bool cold = state.range(0) != 0;
    const bool job = state.range(1) != 0;
    SheetStage &stage = sheetStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the sheet");
#ifdef __GLIBC__
    // Warm: freed memory stays with the process.
    mallopt(M_TRIM_THRESHOLD, cold ? 128 * 1024 : 1 << 30);
#endif
    // The bare read's best of several runs, taken here so that both figures
    // come from the same machine state.
    qint64 bareNs = std::numeric_limits<qint64>::max();
    qint64 bareCpuNs = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        const qint64 cpu = processCpuNs();
        t.start();
        bareReadLines(stage.path);
        bareNs = std::min(bareNs, t.nsecsElapsed());
        bareCpuNs = std::min(bareCpuNs, processCpuNs() - cpu);
    }
    qint64 totalNs = 0;
    qint64 totalCpuNs = 0;
    long faults = 0;
    double grid = 0;
    int lastPercent = -1;
    releaseFreedMemory(cold);
    for (auto _ : state) {
        const long faultsBefore = pageFaults();
        const size_t heapBefore = heapInUse();
        QElapsedTimer t;
        const qint64 cpu = processCpuNs();
        t.start();
        SheetData sheet = openSheet(stage.path, job, lastPercent);
        const qint64 ns = t.nsecsElapsed();
        totalCpuNs += processCpuNs() - cpu;
        totalNs += ns;
        faults += pageFaults() - faultsBefore;
        grid = double(sheet.rows.bytesReserved()) + double(heapInUse()) - double(heapBefore);
        state.SetIterationTime(double(ns) / 1e9);
        if (!sheet.opened || sheet.records != kSheetLines || sheet.cell(kSheetLines - 1, 6).isEmpty())
            return state.SkipWithError("sheet not read");
        sheet = {};
        releaseFreedMemory(cold);
    }
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    state.SetBytesProcessed(state.iterations() * stage.bytes.size());
    state.counters["lines"] = kSheetLines;
    state.counters["bare_ms"] = double(bareNs) / 1e6;
    state.counters["x_bare"] = double(totalNs) / double(state.iterations()) / double(bareNs);
    if (bareCpuNs > 0)
        state.counters["x_bare_cpu"] = double(totalCpuNs) / double(state.iterations()) / double(bareCpuNs);
    state.counters["faults"] = double(faults) / double(state.iterations());
    state.counters["grid_MB"] = grid / 1e6;
    state.counters["x_file"] = grid / double(stage.bytes.size());
    benchmark::DoNotOptimize(lastPercent);
}
BENCHMARK(BM_OpenCSVFile)
    ->Name("BM_OpenCSVFile/warm")
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_OpenCSVFile)
    ->Name("BM_OpenCSVFile/cold")
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_OpenCSVFile)
    ->Name("BM_SheetReadJob/warm")
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_OpenCSVFile)
    ->Name("BM_SheetReadJob/cold")
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_DecodeSheet(benchmark::State &state)
{
    SheetStage &stage = sheetStage();
    if (!stage.ok)
        return state.SkipWithError("cannot write the sheet");
    // The lines as the reader hands them over: without their line ends.
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    for (qsizetype at = 0; at < stage.bytes.size();) {
        const qsizetype lf = stage.bytes.indexOf('\n', at);
        const qsizetype end = lf < 0 ? stage.bytes.size() : lf;
        lines.emplace_back(at, end > at && stage.bytes[end - 1] == '\r' ? end - 1 - at : end - at);
        at = end + 1;
    }
    for (auto _ : state) {
        RowStore rows;
        SheetDecoder decoder(rows, CodePage::current(), false, QStringLiteral("序号"));
        for (const auto &[at, size] : lines)
            decoder.addLine(stage.bytes.constData() + at, size);
        decoder.flush();
        if (rows.rowCount() != kSheetLines)
            return state.SkipWithError("sheet not decoded");
    }
    state.SetBytesProcessed(state.iterations() * stage.bytes.size());
    state.counters["lines"] = kSheetLines;
}
BENCHMARK(BM_DecodeSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fresh memory as large as the grid of the sheet, written once and given back:
// pages mapped from the system and written one by one (/pages), and as the
// grid takes it, rows of that much text appended to a row store (/rows).
void BM_FreshMemory(benchmark::State &state)
{
    const size_t bytes = size_t(state.range(0)) << 20;
    for (auto _ : state) {
#ifdef Q_OS_UNIX
        void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        char *block = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
#else
        char *block = static_cast<char *>(malloc(bytes));
#endif
        if (!block)
            return state.SkipWithError("no memory");
        std::memset(block, 1, bytes);
        benchmark::DoNotOptimize(block);
#ifdef Q_OS_UNIX
        munmap(block, bytes);
#else
        free(block);
#endif
    }
    state.counters["MB"] = double(state.range(0));
}
BENCHMARK(BM_FreshMemory)
    ->Name("BM_FreshMemory/pages")
    ->Arg(19)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FreshRows(benchmark::State &state)
{
    const size_t bytes = size_t(state.range(0)) << 20;
    const QString text(90, u'x');
    const std::array<QStringView, 7> cells{QStringView(text).left(6),  QStringView(text).left(16),
                                           QStringView(text).left(30), QStringView(text).left(10),
                                           QStringView(text).left(4),  QStringView(text).left(3),
                                           QStringView(text).left(5)};
    for (auto _ : state) {
        RowStore rows;
        rows.expect(bytes);
        while (rows.bytesUsed() < bytes)
            rows.appendRow(cells);
        benchmark::DoNotOptimize(rows.cell(0, 0).data());
    }
    state.counters["MB"] = double(state.range(0));
}
BENCHMARK(BM_FreshRows)->Name("BM_FreshMemory/rows")->Arg(19)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 regions of 1000 empty maker files each, made once per run.
struct TreeStage
{
    TreeStage()
    {
        const QDir root(dir.path());
        for (int k = 1; k <= Catalogue::kMaxRegions && ok; ++k) {
            const QString region = QStringLiteral("Region%1").arg(k, 3, 10, QLatin1Char('0'));
            ok = root.mkdir(region);
            for (int n = 1; n <= Catalogue::kMaxFiles && ok; ++n) {
                QFile file(
                    root.filePath(region + QStringLiteral("/Maker%1.csv").arg(n, 4, 10, QLatin1Char('0'))));
                ok = file.open(QIODevice::WriteOnly);
            }
        }
    }

    QTemporaryDir dir;
    bool ok = true;
};

void BM_Scan(benchmark::State &state)
{
    static TreeStage stage;
    if (!stage.ok)
        return state.SkipWithError("cannot make the tree");
    const QStringList exclude{QStringLiteral("image"), QStringLiteral("Firmware")};
    const QStringList extensions{QStringLiteral(".CSV")};
    for (auto _ : state) {
        Catalogue catalogue;
        catalogue.SearDirCreat(stage.dir.path(), exclude, extensions);
        if (catalogue.DataDirCount() != Catalogue::kMaxRegions ||
            catalogue.region(Catalogue::kMaxRegions).ExcelFileNum != Catalogue::kMaxFiles)
            return state.SkipWithError("scan incomplete");
    }
    state.counters["files"] = Catalogue::kMaxRegions * Catalogue::kMaxFiles;
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
