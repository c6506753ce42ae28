// The journal window's core on a journal of 100,000 lines (about 9 MB, half of
// them with a vehicle in quotes), as the window opens it: BM_OpenJournal is the
// model's first reading, a job of the thread pool, until its rows are there.
// BM_BareReadLines reads the same file's lines with a plain QFile::readLine
// loop, for scale; BM_FilterJournal filters the opened rows by a text found in
// one row of a hundred.
#include "viewer/core/JournalFilter.h"
#include "viewer/core/JournalModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 100000;

// The watcher, the timer and the job's signal need an application object.
void application()
{
    static int argc = 1;
    static char name[] = "bench_journal";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

const QString &journalFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("journal.csv"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the journal");
        file.write("time,firmware,check_code,id,result,vehicle\n");
        QDateTime when = QDateTime::currentDateTime().addDays(-30);
        QByteArray chunk;
        for (int i = 0; i < kLines; ++i) {
            when = when.addSecs(25);
            chunk += when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
            chunk += i % 100 == 7 ? ",TPS433B2.tphe,12AB," : ",TPS315A1.tphe,CFFF,";
            chunk += QByteArray::number(0x10000000 + i, 16).toUpper();
            chunk += i % 9 == 0 ? ",刷机失败," : ",ok,";
            chunk += i % 2 ? "\"Europe / Audi, A3 / 2013-2018 433MHz\"\n" : "\n";
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
        return p;
    }();
    return path;
}

void open(JournalModel &model)
{
    QEventLoop loop;
    QObject::connect(&model, &JournalModel::updated, &loop, &QEventLoop::quit);
    model.open(journalFile());
    if (!model.loaded())
        loop.exec();
}

void BM_OpenJournal(benchmark::State &state)
{
    application();
    journalFile();
    for (auto _ : state) {
        JournalModel model;
        open(model);
        if (model.rowCount() != kLines)
            state.SkipWithError("rows missing");
        state.PauseTiming();
        model.open(QString()); // the release is not timed
        state.ResumeTiming();
    }
    state.counters["rows"] = kLines;
}
BENCHMARK(BM_OpenJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareReadLines(benchmark::State &state)
{
    journalFile();
    for (auto _ : state) {
        QFile file(journalFile());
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
BENCHMARK(BM_BareReadLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterJournal(benchmark::State &state)
{
    application();
    JournalModel model;
    open(model);
    JournalFilter filter;
    filter.setSourceModel(&model);
    for (auto _ : state) {
        filter.setText(QStringLiteral("tps433"));
        benchmark::DoNotOptimize(filter.rowCount());
        filter.setText(QString());
    }
}
BENCHMARK(BM_FilterJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
