// A sheet's read as a job: the sheet and its progress through the future, a
// cancel before the job starts and in the middle of the file, files that give
// no sheet, and a failure inside the read.
#include "viewer/core/SheetRead.h"

#include "common/CodePage.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/TestFiles.h"
#include "tests/viewer/core/ModelSheet.h"
#include "viewer/core/SheetWriter.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;
const QString kId = QStringLiteral("序号");

QByteArray sheet(int rows)
{
    return modelSheet(rows, QStringLiteral("No"));
}

// A pool whose one thread is kept busy until release(): a job started in it
// waits.
class HeldPool
{
public:
    HeldPool()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.start([this] {
            m_held.release();
            m_release.acquire();
        });
        m_busy = m_held.tryAcquire(1, kWaitMs);
    }
    ~HeldPool() { release(); }

    QThreadPool *pool() { return &m_pool; }
    bool busy() const { return m_busy; }
    void release()
    {
        if (std::exchange(m_busy, false))
            m_release.release();
    }

private:
    QSemaphore m_held;
    QSemaphore m_release;
    bool m_busy = false;
    QThreadPool m_pool; // the last member: its thread is done before the others go
};

class SheetReadJob : public testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::coreApplication("carvio_core_tests");
        ASSERT_TRUE(m_dir.isValid());
        CodePage::setCurrent("GBK");
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    }
    SheetRead::Request request(const QString &path) const { return {path, false, kId}; }

    // Waits for the job's end as a window does, through a watcher.
    static void waitFor(const QFuture<SheetData> &future)
    {
        QFutureWatcher<SheetData> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(future);
        if (!future.isFinished()) {
            EXPECT_TRUE(finished.wait(kWaitMs));
        }
    }

    QTemporaryDir m_dir;
};

// The sheet comes as the future's result; a watcher on this thread hears the
// range once the lines are counted, and percentages that never go back, up to
// 100 for a sheet without skipped lines.
TEST_F(SheetReadJob, TheSheetAndItsProgressComeThroughTheFuture)
{
    const QString path = write(QStringLiteral("Audi.csv"), sheet(3000));
    std::atomic<int> told = 0;
    SheetRead::Request r = request(path);
    r.onProgress = [&told](int) { ++told; };

    QFutureWatcher<SheetData> watcher;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> values;
    QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged,
                     [&](int minimum, int maximum) { ranges.emplace_back(minimum, maximum); });
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged,
                     [&](int value) { values.push_back(value); });
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(SheetRead::start(r));
    ASSERT_TRUE(finished.wait(kWaitMs));

    EXPECT_TRUE(SheetRead::reading(watcher.future()));
    ASSERT_EQ(watcher.future().resultCount(), 1);
    const SheetData read = watcher.future().takeResult();
    EXPECT_TRUE(read.opened);
    EXPECT_TRUE(read.error.isEmpty());
    EXPECT_EQ(read.CsvSumLineNum, 3001);
    EXPECT_EQ(read.records, 3001);
    EXPECT_EQ(read.cell(0, 0), kId);
    EXPECT_EQ(read.cell(3000, 0), u"3000");
    EXPECT_EQ(read.cell(3000, 1), u"Model 3000");
    EXPECT_EQ(told.load(), 3001); // every line

    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), std::make_pair(0, 100));
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]);
}

// A job cancelled before its thread takes it up opens nothing and gives
// nothing; so does the read on a promise cancelled before the call.
TEST_F(SheetReadJob, ACancelBeforeItStartsOpensNothing)
{
    const QString path = write(QStringLiteral("Audi.csv"), sheet(50));
    std::atomic<int> told = 0;
    SheetRead::Request r = request(path);
    r.onProgress = [&told](int) { ++told; };

    HeldPool held;
    ASSERT_TRUE(held.busy());
    QFuture<SheetData> future = SheetRead::start(r, held.pool());
    future.cancel();
    held.release();
    waitFor(future);
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_FALSE(SheetRead::reading(future));
    EXPECT_EQ(told.load(), 0);

    QPromise<SheetData> promise;
    promise.future().cancel();
    SheetRead::run(promise, r);
    promise.finish();
    EXPECT_EQ(promise.future().resultCount(), 0);
    EXPECT_EQ(told.load(), 0);
}

// A cancel while the lines are read ends the job before its next line, and
// what it read goes with it.
TEST_F(SheetReadJob, ACancelMidReadEndsBeforeTheNextLine)
{
    const QString path = write(QStringLiteral("Audi.csv"), sheet(5000));
    constexpr int kCancelAt = 10;
    QSemaphore reached;
    QSemaphore cancelled;
    int told = 0; // on the job's thread, read after its end
    SheetRead::Request r = request(path);
    r.onProgress = [&](int) {
        if (++told == kCancelAt) {
            reached.release();
            cancelled.acquire();
        }
    };

    QFuture<SheetData> future = SheetRead::start(r);
    ASSERT_TRUE(reached.tryAcquire(1, kWaitMs));
    future.cancel();
    cancelled.release();
    waitFor(future);
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_EQ(told, kCancelAt);
}

// Files that give no sheet end the job at once, never hang it, and say why in
// the sheet the future carries: missing, a folder, a FIFO nobody writes, a
// file gone before the job opened it. An empty file and a file of one line
// open, with nothing to read.
TEST_F(SheetReadJob, FilesThatGiveNoSheet)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Folder.csv")));
    struct Case
    {
        const char *name;
        QString path;
        bool opened;
        int lines;
    };
    std::vector<Case> cases{
        {"missing", m_dir.filePath(QStringLiteral("missing.csv")), false, 0},
        {"folder", m_dir.filePath(QStringLiteral("Folder.csv")), false, 0},
        {"empty", write(QStringLiteral("Empty.csv"), QByteArray()), true, 0},
        {"one line", write(QStringLiteral("One.csv"), "No,车型\r\n"), true, 1},
    };
    const QString fifo = m_dir.filePath(QStringLiteral("Pipe.csv"));
    if (TestSupport::makeFifo(fifo))
        cases.push_back({"FIFO", fifo, false, 0});
    for (const Case &c : cases) {
        QFuture<SheetData> future = SheetRead::start(request(c.path));
        waitFor(future);
        ASSERT_EQ(future.resultCount(), 1) << c.name;
        const SheetData read = future.takeResult();
        EXPECT_EQ(read.opened, c.opened) << c.name;
        EXPECT_EQ(read.error.isEmpty(), c.opened) << c.name << ": " << read.error.toStdString();
        EXPECT_EQ(read.CsvSumLineNum, c.lines) << c.name;
        EXPECT_EQ(read.records, 0) << c.name;
        EXPECT_FALSE(SheetRead::reading(future)) << c.name;
    }

    // Gone between the start and the job's turn.
    const QString gone = write(QStringLiteral("Gone.csv"), sheet(20));
    HeldPool held;
    ASSERT_TRUE(held.busy());
    QFuture<SheetData> future = SheetRead::start(request(gone), held.pool());
    ASSERT_TRUE(QFile::remove(gone));
    held.release();
    waitFor(future);
    ASSERT_EQ(future.resultCount(), 1);
    const SheetData read = future.takeResult();
    EXPECT_FALSE(read.opened);
    EXPECT_FALSE(read.error.isEmpty());
}

// A file cut short while it is read gives the rows read up to its new end,
// inside the grid counted before.
TEST_F(SheetReadJob, AFileCutShortWhileItIsRead)
{
    const QString path = write(QStringLiteral("Audi.csv"), sheet(20000));
    int told = 0;
    bool cut = false;
    SheetRead::Request r = request(path);
    r.onProgress = [&](int) {
        if (++told == 10)
            cut = QFile::resize(path, 0);
    };
    QFuture<SheetData> future = SheetRead::start(r);
    waitFor(future);
    if (!cut)
        GTEST_SKIP() << "the system does not cut a file that is open";
    ASSERT_EQ(future.resultCount(), 1);
    const SheetData read = future.takeResult();
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.CsvSumLineNum, 20001);
    EXPECT_GE(read.records, 10);
    EXPECT_LT(read.records, 20001);
}

// Whatever the read throws ends the job with a sheet that says so, rather
// than with a future that never gets its result.
TEST_F(SheetReadJob, AThrowInsideIsAFailureOfTheRead)
{
    const QString path = write(QStringLiteral("Audi.csv"), sheet(20));
    SheetRead::Request r = request(path);
    r.onProgress = [](int) { throw std::runtime_error("the disk went away"); };
    QFuture<SheetData> future = SheetRead::start(r);
    waitFor(future);
    ASSERT_EQ(future.resultCount(), 1);
    const SheetData read = future.takeResult();
    EXPECT_FALSE(read.opened);
    EXPECT_EQ(read.error, QStringLiteral("the disk went away"));
    EXPECT_EQ(read.records, 0);
}

} // namespace
