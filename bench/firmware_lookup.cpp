// The firmware lookup that marks Carvio's pop-ups and tpms-catalog's --json
// rows, over a folder of 100,000 files: BM_ListFolder lists it (once per
// change of the folder), BM_FindNames looks up 10,000 names in the listing,
// half of them found, half not. BM_WalkListing answers the same names by a
// walk through the listing for each, for scale.
#include "common/FirmwareLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 100000;
constexpr int kNames = 10000;

// Names like the catalogue's part numbers: a maker's stem and a number.
QString fileName(int i)
{
    static const char *const stems[] = {"TPS", "tps", "SEN", "OE-", "8P0907275"};
    return QLatin1String(stems[i % 5]) + QString::number(i * 7919LL % 1000003, 16).toUpper() +
           QStringLiteral(".tphe");
}

const QString &folder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        for (int i = 0; i < kFiles; ++i) {
            QFile file(dir.filePath(fileName(i)));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write the firmware folder");
        }
        return dir.path();
    }();
    return path;
}

QStringList names()
{
    QStringList out;
    for (int i = 0; i < kNames; ++i) {
        const QString found = QFileInfo(fileName(i * 7)).completeBaseName();
        out << (i % 2 ? found.left(found.size() - 1) : found + QStringLiteral("Z"));
    }
    return out;
}

void BM_ListFolder(benchmark::State &state)
{
    const QString &path = folder();
    for (auto _ : state) {
        const FirmwareLookup::Folder listing(path);
        if (listing.size() != kFiles)
            state.SkipWithError("the folder is not whole");
    }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_FindNames(benchmark::State &state)
{
    const FirmwareLookup::Folder listing(folder());
    const QStringList wanted = names();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &name : wanted)
            found += listing.has(name);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FindNames)->Unit(benchmark::kMillisecond);

void BM_WalkListing(benchmark::State &state)
{
    QStringList files;
    for (const QString &file : QDir(folder()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        files << file;
    const QStringList wanted = names();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &name : wanted) {
            for (const QString &file : files) {
                if (file.startsWith(name)) {
                    ++found;
                    break;
                }
            }
        }
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_WalkListing)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
