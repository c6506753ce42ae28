// The journal window's core on journals of 5,000,000 lines, as the window
// opens and filters them. Two journals, each written once into a temporary
// folder: /short, lines of about 13 bytes ("07,F,C,2A,ok"), where a row's
// overhead shows most; /full, lines as Burnix writes them (about 80 bytes, a
// time with its offset, half with a vehicle in quotes).
//
// BM_OpenJournal: the model's first reading, a job of the thread pool, until
//   its rows are there (the first rows the window can show). store_per_file:
//   the bytes the model's rows take by their own count, over the file's size;
//   rss_per_file: the growth of the process's resident set (RSS) over the
//   file's size, the freed memory of the reading that the heap keeps included
//   (of the first reading: a later one reuses what the heap kept).
// BM_BareReadLines: the same file's lines read by a plain QFile::readLine loop,
//   for scale.
// BM_FilterJob: a text typed into the filter until the rows that hold it are
//   shown (the background job and the publishing), then the text cleared.
// BM_KeystrokeStall: the time the window's thread spends on such a keystroke:
//   in setText() and in putting the job's rows in place, not the job itself.
#include "BenchCells.h"

#include "viewer/core/JournalFilter.h"
#include "viewer/core/JournalModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kLines = 5000000;

enum Kind { Short, Full };

// The watcher, the timer and the jobs' signals need an application object.
void application()
{
    static int argc = 1;
    static char name[] = "bench_journal";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QByteArray line(Kind kind, int i)
{
    char text[160];
    if (kind == Short) {
        std::snprintf(text, sizeof text, "%02d,%c,C,%02X,%s\n", i % 100, i % 100 == 7 ? 'G' : 'F', i & 0xff,
                      i % 9 ? "ok" : "no");
    } else {
        // 25 seconds apart, from 2026-09-01 on.
        const int seconds = i * 25;
        const QDate day = QDate(2026, 9, 1).addDays(seconds / 86400);
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+08:00,%s,%08X,%s,%s\n", day.year(),
                      day.month(), day.day(), seconds / 3600 % 24, seconds / 60 % 60, seconds % 60,
                      i % 100 == 7 ? "TPS433B2.tphe,12AB" : "TPS315A1.tphe,CFFF", 0x10000000 + i,
                      i % 9 == 0 ? "刷机失败" : "ok",
                      i % 2 ? "\"Europe / Audi, A3 / 2013-2018 433MHz\"" : "");
    }
    return text;
}

const QString &journalFile(Kind kind)
{
    static QTemporaryDir dir;
    static QString paths[2];
    QString &path = paths[kind];
    if (path.isEmpty()) {
        path = dir.filePath(kind == Short ? QStringLiteral("short.csv") : QStringLiteral("full.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the journal");
        file.write("time,firmware,check_code,id,result,vehicle\n");
        QByteArray chunk;
        for (int i = 0; i < kLines; ++i) {
            chunk += line(kind, i);
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    return path;
}

// A text one line in a hundred holds.
QString rareText(Kind kind)
{
    return kind == Short ? QStringLiteral("g") : QStringLiteral("tps433");
}

void open(JournalModel &model, const QString &path)
{
    QEventLoop loop;
    QObject::connect(&model, &JournalModel::updated, &loop, &QEventLoop::quit);
    model.open(path);
    if (!model.loaded())
        loop.exec();
}

void waitForFilter(JournalFilter &filter)
{
    if (filter.isCurrent())
        return;
    QEventLoop loop;
    QObject::connect(&filter, &JournalFilter::filtered, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_OpenJournal(benchmark::State &state)
{
    application();
    const auto kind = Kind(state.range(0));
    const QString &path = journalFile(kind);
    const double fileBytes = double(QFileInfo(path).size());
    bool first = true;
    for (auto _ : state) {
        const double before = BenchCells::residentMB();
        JournalModel model;
        open(model, path);
        state.PauseTiming();
        if (model.rowCount() != kLines)
            state.SkipWithError("rows missing");
        state.counters["store_per_file"] = double(model.rows().bytes()) / fileBytes;
        // A later reading reuses what the heap kept of the one before.
        if (first)
            state.counters["rss_per_file"] = (BenchCells::residentMB() - before) * 1e6 / fileBytes;
        first = false;
        state.counters["file_MB"] = fileBytes / 1e6;
        model.open(QString()); // the release is not timed
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenJournal)->Arg(Short)->Arg(Full)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_BareReadLines(benchmark::State &state)
{
    const QString &path = journalFile(Kind(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open");
        qint64 lines = 0;
        while (!file.atEnd()) {
            benchmark::DoNotOptimize(file.readLine());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_BareReadLines)
    ->Arg(Short)
    ->Arg(Full)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// One model per kind, opened once for the filter's benchmarks.
JournalModel &opened(Kind kind)
{
    static JournalModel *models[2] = {};
    if (!models[kind]) {
        models[kind] = new JournalModel;
        open(*models[kind], journalFile(kind));
    }
    return *models[kind];
}

void BM_FilterJob(benchmark::State &state)
{
    application();
    const auto kind = Kind(state.range(0));
    JournalFilter filter;
    filter.setSourceModel(&opened(kind));
    for (auto _ : state) {
        filter.setText(rareText(kind));
        waitForFilter(filter);
        state.PauseTiming();
        state.counters["rows"] = filter.rowCount();
        filter.setText(QString());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterJob)->Arg(Short)->Arg(Full)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_KeystrokeStall(benchmark::State &state)
{
    application();
    const auto kind = Kind(state.range(0));
    JournalFilter filter;
    filter.setSourceModel(&opened(kind));
    QElapsedTimer publishing;
    qint64 published = 0;
    QObject::connect(&filter, &QAbstractItemModel::modelAboutToBeReset, [&] { publishing.start(); });
    QObject::connect(&filter, &QAbstractItemModel::modelReset,
                     [&] { published += publishing.nsecsElapsed(); });
    for (auto _ : state) {
        published = 0;
        QElapsedTimer typing;
        typing.start();
        filter.setText(rareText(kind));
        const qint64 typed = typing.nsecsElapsed();
        waitForFilter(filter);
        state.SetIterationTime(double(typed + published) / 1e9);
        filter.setText(QString());
    }
}
BENCHMARK(BM_KeystrokeStall)
    ->Arg(Short)
    ->Arg(Full)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
