// The keyword matcher on long keywords over long cells: 1,000 rows of three
// cells of 4,000 characters ("AAAA…", every tenth row's cells ending in "B"),
// all of them searched, for keywords as the search binds them ("%" + keyword +
// "%"):
//   0  "A" × 2,000 + "B": one long run of literal characters;
//   1  "%" + "_" × 1,999 + "B%": a run after many "_";
//   2  sixteen words of 2,000 characters ("A" × 1,999 and a letter), each its
//      own pattern over every cell.
//   BM_Matcher/<k>: LikeMatch::Pattern, read once, over every cell. Beside it,
//     in the same run, a plain scan of the same cells for the same characters
//     (the keyword as typed, each word for the words): memmem, the C library's
//     linear substring search, and std::string_view::find. x_memmem and x_find
//     are the matcher's time over theirs; per_cell_us the matcher's per cell
//     and pattern.
//   BM_DatabaseLike/<k>: the same through SQL on a connection of the program
//     (its like() is the matcher), the columns ORed for each word and the
//     words ANDed as the search has them, counting the rows.
#include "viewer/core/Database.h"
#include "viewer/core/LikeMatch.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kCellsPerRow = 3;
constexpr int kCellLength = 4000;
constexpr int kWords = 16;
constexpr int kWordLength = 2000;

const std::vector<std::string> &cells()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> made;
        for (int row = 0; row < kRows; ++row) {
            for (int c = 0; c < kCellsPerRow; ++c) {
                made.emplace_back(kCellLength, 'A');
                if (row % 10 == 9)
                    made.back().back() = 'B';
            }
        }
        return made;
    }();
    return all;
}

// The keyword's terms as typed: one, or the sixteen words.
std::vector<std::string> terms(int keyword)
{
    switch (keyword) {
    case 0:
        return {std::string(2000, 'A') + 'B'};
    case 1:
        return {'%' + std::string(1999, '_') + "B%"};
    default: {
        std::vector<std::string> words;
        for (int i = 0; i < kWords; ++i)
            words.push_back(std::string(kWordLength - 1, 'A') + char('B' + i));
        return words;
    }
    }
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void BM_Matcher(benchmark::State &state)
{
    const std::vector<std::string> &all = cells();
    const std::vector<std::string> keyword = terms(int(state.range(0)));
    std::vector<LikeMatch::Pattern> patterns;
    for (const std::string &term : keyword)
        patterns.emplace_back('%' + term + '%');
    double matcher = 0;
    double memmemScan = 0;
    double findScan = 0;
    int matches = 0;
    for (auto _ : state) {
        matches = 0;
        Clock::time_point start = Clock::now();
        for (LikeMatch::Pattern &pattern : patterns)
            for (const std::string &cell : all)
                matches += pattern.match(cell) == LikeMatch::Result::Match;
        const double took = seconds(start);
        matcher += took;
        state.SetIterationTime(took);

        start = Clock::now();
        for (const std::string &term : keyword) {
            for (const std::string &cell : all) {
                const void *at = memmem(cell.data(), cell.size(), term.data(), term.size());
                benchmark::DoNotOptimize(at);
            }
        }
        memmemScan += seconds(start);
        start = Clock::now();
        for (const std::string &term : keyword) {
            for (const std::string &cell : all) {
                const size_t at = std::string_view(cell).find(term);
                benchmark::DoNotOptimize(at);
            }
        }
        findScan += seconds(start);
    }
    state.counters["matches"] = matches;
    state.counters["per_cell_us"] =
        matcher / double(state.iterations()) / double(all.size() * patterns.size()) * 1e6;
    state.counters["memmem_ms"] = memmemScan / double(state.iterations()) * 1e3;
    state.counters["find_ms"] = findScan / double(state.iterations()) * 1e3;
    state.counters["x_memmem"] = matcher / memmemScan;
    state.counters["x_find"] = matcher / findScan;
}
BENCHMARK(BM_Matcher)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DatabaseLike(benchmark::State &state)
{
    QTemporaryDir dir;
    Database::Connection connection;
    connection.open(dir.filePath(QStringLiteral("like.tpms")), QStringLiteral("bench-only-key"), true);
    connection.exec(QStringLiteral("CREATE TABLE cells (a TEXT, b TEXT, c TEXT)"));
    {
        Database::Transaction transaction(connection);
        Database::Statement insert =
            connection.prepare(QStringLiteral("INSERT INTO cells VALUES (?1, ?2, ?3)"));
        const std::vector<std::string> &all = cells();
        for (size_t i = 0; i < all.size(); i += kCellsPerRow) {
            for (int c = 0; c < kCellsPerRow; ++c)
                insert.bind(c + 1, QString::fromStdString(all[i + size_t(c)]));
            insert.step();
            insert.reset();
        }
        transaction.commit();
    }
    const std::vector<std::string> keyword = terms(int(state.range(0)));
    QStringList conditions;
    for (size_t i = 1; i <= keyword.size(); ++i)
        conditions << QStringLiteral("(a LIKE ?%1 OR b LIKE ?%1 OR c LIKE ?%1)").arg(i);
    Database::Statement count = connection.prepare(QStringLiteral("SELECT count(*) FROM cells WHERE ") +
                                                   conditions.join(QStringLiteral(" AND ")));
    for (size_t i = 0; i < keyword.size(); ++i)
        count.bind(int(i) + 1, QString::fromStdString('%' + keyword[i] + '%'));
    qint64 rows = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        count.step();
        rows = count.integer(0);
        count.reset();
        state.SetIterationTime(seconds(start));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DatabaseLike)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
