// The search as a job: rows in batches and in import order, a cancel before
// the job has started, a cancel while it waits for the file, and a failed
// step told on its last batch.

#include "viewer/core/CatalogueSearch.h"

#include "viewer/core/CatalogueDatabase.h"

#include <QFile>
#include <QPromise>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("test-only key");

class CatalogueSearchTest : public testing::Test
{
protected:
    // A catalogue of `count` rows whose part number is "P<n>", every tenth
    // "HIT<n>".
    void make(int count)
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Carvio.tpms"));
        Database::Connection writer;
        writer.open(m_path, kPassword, true);
        writer.exec(CatalogueSql::createTable());
        Database::Transaction transaction(writer);
        Database::Statement insert = writer.prepare(CatalogueSql::insertRow());
        for (int i = 1; i <= count; ++i) {
            insert.bind(1, QStringLiteral("Europe"));
            insert.bind(2, QStringLiteral("Audi"));
            insert.bind(3, qint64(i));
            for (int c = 4; c <= 9; ++c)
                insert.bind(c, c == 6 ? (i % 10 == 0 ? u"HIT"_qs : u"P"_qs) + QString::number(i)
                                      : QStringLiteral("x"));
            insert.step();
            insert.reset();
        }
        transaction.commit();
        writer.close();
        ASSERT_EQ(m_db.open(m_path, kPassword), CatalogueDatabase::Access::Open);
    }

    // Whether the connection has no statement left open.
    bool noStatementOpen() { return sqlite3_next_stmt(m_db.connection().handle(), nullptr) == nullptr; }

    QTemporaryDir m_dir;
    QString m_path;
    CatalogueDatabase m_db;
};

constexpr auto kPartNumberTick = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});

TEST_F(CatalogueSearchTest, RowsComeInBatchesInImportOrder)
{
    make(20000);
    QFuture<CatalogueSearch::Batch> job = m_db.startAllRows();
    job.waitForFinished();
    ASSERT_GT(job.resultCount(), 2);
    // A small first batch, for the first screen; then larger ones.
    EXPECT_LE(job.resultAt(0).rows->rowCount(), CatalogueSearch::kFirstBatch);
    qint64 id = 0;
    for (int b = 0; b < job.resultCount(); ++b) {
        const CatalogueSearch::Batch batch = job.resultAt(b);
        EXPECT_TRUE(batch.failure.isEmpty());
        EXPECT_LE(batch.rows->rowCount(), CatalogueSearch::kLargestBatch);
        for (qsizetype r = 0; r < batch.rows->rowCount(); ++r)
            ASSERT_EQ(batch.rows->cell(r, 0).toLongLong(), ++id);
    }
    EXPECT_EQ(id, 20000);
    EXPECT_EQ(job.progressValue(), 20000);
    EXPECT_TRUE(noStatementOpen());
}

// A job cancelled before its thread takes it reads nothing and lets go of its
// statement.
TEST_F(CatalogueSearchTest, ACancelBeforeTheStartReadsNothing)
{
    make(100);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore hold;
    pool.start([&hold] { hold.acquire(); }); // the pool's one thread is busy
    QFuture<CatalogueSearch::Batch> job =
        CatalogueSearch::start(m_db.select(kPartNumberTick, u"HIT"_qs), &pool);
    job.cancel();
    hold.release();
    job.waitForFinished();
    EXPECT_TRUE(job.isCanceled());
    EXPECT_EQ(job.resultCount(), 0);
    pool.waitForDone();
    EXPECT_TRUE(noStatementOpen());
}

// A promise cancelled before the reading on this thread: nothing read either.
TEST_F(CatalogueSearchTest, ACancelledPromiseReadsNothing)
{
    make(100);
    QPromise<CatalogueSearch::Batch> promise;
    QFuture<CatalogueSearch::Batch> future = promise.future();
    promise.start();
    future.cancel();
    CatalogueSearch::run(promise, m_db.selectAllRows());
    promise.finish();
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_TRUE(noStatementOpen());
}

// A search waiting for another program's lock on the file is stopped at
// once, quietly; the next one reads what it matches.
TEST_F(CatalogueSearchTest, AStopEndsAWaitForTheFile)
{
    make(100);
    Database::Connection writer;
    writer.open(m_path, kPassword, false);
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    QFuture<CatalogueSearch::Batch> job = m_db.startSearch(kPartNumberTick, u"HIT"_qs);
    EXPECT_TRUE(m_db.searchRunning());
    m_db.stopSearch();
    EXPECT_FALSE(m_db.searchRunning());
    EXPECT_TRUE(job.isFinished());
    EXPECT_EQ(job.resultCount(), 0);
    EXPECT_TRUE(noStatementOpen());
    writer.exec(QStringLiteral("ROLLBACK"));

    job = m_db.startSearch(kPartNumberTick, u"HIT"_qs);
    job.waitForFinished();
    ASSERT_EQ(job.resultCount(), 1);
    EXPECT_EQ(job.resultAt(0).rows->rowCount(), 10);
    EXPECT_EQ(job.resultAt(0).rows->cell(0, 6), u"HIT10"_qs);
}

// A search that matches nothing sends no rows and ends whole.
TEST_F(CatalogueSearchTest, NoMatchSendsNothing)
{
    make(1000);
    QFuture<CatalogueSearch::Batch> job = m_db.startSearch(kPartNumberTick, u"nowhere"_qs);
    job.waitForFinished();
    EXPECT_FALSE(job.isCanceled());
    EXPECT_EQ(job.resultCount(), 0);
}

// A file cut short under the search: the step's failure comes on the last
// batch.
TEST_F(CatalogueSearchTest, AFailedStepIsToldOnTheLastBatch)
{
    make(5000);
    QFile file(m_path);
    ASSERT_TRUE(file.resize(4096));
    QFuture<CatalogueSearch::Batch> job = m_db.startAllRows();
    job.waitForFinished();
    ASSERT_GE(job.resultCount(), 1);
    EXPECT_FALSE(job.resultAt(job.resultCount() - 1).failure.isEmpty());
}

} // namespace
