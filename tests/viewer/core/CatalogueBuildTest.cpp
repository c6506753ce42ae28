// The catalogue build as a job: where it is, as its future's progress carries
// it; a cancel before it starts; a throw that ends it; and its steps heard by
// a watcher on another thread.
#include "viewer/core/CatalogueBuild.h"

#include "common/CodePage.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/TestFiles.h"
#include "tests/viewer/core/ModelSheet.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/SheetWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QPromise>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using Outcome = CatalogueBuild::Result::Outcome;
using Stage = CatalogueBuild::Status::Stage;

const QString kPassword = QStringLiteral("job-test key");
const QString kDbName = QStringLiteral("Carvio.tpms");
constexpr int kWaitMs = 30000;

// Watchers deliver on an event loop: one application for the whole run.
void ensureApplication()
{
    TestSupport::coreApplication("carvio_core_tests");
}

QByteArray sheet(int rows)
{
    return modelSheet(rows);
}

class CatalogueBuildJob : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        CodePage::setCurrent("GBK");
        write("Europe/Audi.csv", sheet(20));
        write("Europe/BMW.csv", sheet(30));
        write("中国/吉利.csv", sheet(10));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString target() const { return path(kDbName); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        ASSERT_TRUE(TestSupport::writeFile(path(name), bytes));
    }
    void write(const char *name, const QByteArray &bytes) { write(QString::fromUtf8(name), bytes); }
    CatalogueBuild::Request request() const { return {m_dir.path() + u'/', kDbName, kPassword}; }

    // Everything beside the sheets: the catalogue, its lock, a build's files.
    QStringList beside() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    static CatalogueBuild::Result waitFor(QFuture<CatalogueBuild::Result> future, const QString &target)
    {
        QFutureWatcher<CatalogueBuild::Result> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(future);
        if (!future.isFinished()) {
            EXPECT_TRUE(finished.wait(kWaitMs));
        }
        return CatalogueBuild::resultOf(future, target);
    }

    QTemporaryDir m_dir;
};

// A progress value stands for one step of one sheet, and reads back as it.
TEST(CatalogueBuildStatus, ValuesReadBackAsTheirSteps)
{
    struct Case
    {
        int sheet;
        int sheets;
        Stage stage;
        int percent;
        const char16_t *text;
        const char16_t *sheetText;
    };
    const Case cases[] = {
        {1, 1, Stage::Opening, 0, u"文件打开加载数据", u"第 1 个表，共 1 个"},
        {1, 3, Stage::Loading, 0, u"Audi.csv表数据加载中...", u"第 1 个表，共 3 个"},
        {2, 3, Stage::Loading, 37, u"Audi.csv表数据加载中...", u"第 2 个表，共 3 个"},
        {3, 3, Stage::Loading, 100, u"Audi.csv表数据加载中...", u"第 3 个表，共 3 个"},
        {3, 3, Stage::Done, 100, u"", u"第 3 个表，共 3 个"},
        {1001, 100100, Stage::Loading, 99, u"Audi.csv表数据加载中...", u"第 1001 个表，共 100100 个"},
    };
    const CarvioTexts texts;
    int last = 0;
    for (const Case &c : cases) {
        CatalogueBuild::Status status;
        status.sheet = c.sheet;
        status.sheets = c.sheets;
        status.stage = c.stage;
        status.percent = c.percent;
        status.FileName = QStringLiteral("Audi.csv");
        const int value = status.value();
        EXPECT_GE(value, 1); // a future starts at 0 and takes only greater values
        EXPECT_LE(value, CatalogueBuild::Status::maximum(c.sheets));
        if (c.sheets == 3) { // one build: its steps only grow
            EXPECT_GT(value, std::exchange(last, value));
        }
        const auto read =
            CatalogueBuild::Status::at(value, CatalogueBuild::Status::maximum(c.sheets), status.FileName);
        EXPECT_EQ(read.sheet, c.sheet);
        EXPECT_EQ(read.sheets, c.sheets);
        EXPECT_EQ(read.stage, c.stage);
        EXPECT_EQ(read.percent, c.percent);
        EXPECT_EQ(read.text(texts), QString::fromUtf16(c.text));
        EXPECT_EQ(read.sheetText(texts), QString::fromUtf16(c.sheetText));
    }
    // The last step of a build is its maximum, which a future always passes on.
    CatalogueBuild::Status done;
    done.sheet = done.sheets = 7;
    done.stage = Stage::Done;
    EXPECT_EQ(done.value(), CatalogueBuild::Status::maximum(7));
    // Values that are none of a build's.
    for (const auto &[value, maximum] : {std::pair{0, 103}, {104, 103}, {5, 0}, {5, 100}})
        EXPECT_EQ(CatalogueBuild::Status::at(value, maximum, QStringLiteral("x")).sheet, 0) << value;
}

// A future tells the step its build has reached, the latest of however many
// were taken since anyone looked, with its sheet's file name.
TEST(CatalogueBuildStatus, AFutureTellsItsLatestStep)
{
    QPromise<CatalogueBuild::Result> job;
    job.start();
    EXPECT_EQ(CatalogueBuild::Status::of(job.future()).sheet, 0); // no step yet
    job.setProgressRange(0, CatalogueBuild::Status::maximum(3));
    CatalogueBuild::Status step;
    step.sheets = 3;
    for (const char *file : {"Audi.csv", "BMW.CSV", "吉利.csv"}) {
        ++step.sheet;
        step.FileName = QString::fromUtf8(file);
        for (int percent = 0; percent <= 100; ++percent) {
            step.stage = Stage::Loading;
            step.percent = percent;
            job.setProgressValueAndText(step.value(), step.FileName);
            if (step.sheet == 2 && percent == 40)
                break;
        }
        if (step.sheet == 2)
            break;
    }
    const auto now = CatalogueBuild::Status::of(job.future());
    EXPECT_EQ(now.sheet, 2);
    EXPECT_EQ(now.sheets, 3);
    EXPECT_EQ(now.stage, Stage::Loading);
    EXPECT_EQ(now.percent, 40);
    EXPECT_EQ(now.FileName, QStringLiteral("BMW.CSV"));
    job.finish();
}

// A job cancelled before its thread takes it up touches nothing: no lock, no
// file, the old catalogue as it was; it ends as stopped.
TEST_F(CatalogueBuildJob, ACancelBeforeItStartsTouchesNothing)
{
    ASSERT_TRUE(CatalogueBuild::BuildDataBase(m_dir.path() + u'/', kDbName, kPassword).built());
    const QByteArray before = TestSupport::readFile(target());
    const QStringList files = beside();

    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore held;
    QSemaphore release;
    pool.start([&] {
        held.release();
        release.acquire();
    });
    ASSERT_TRUE(held.tryAcquire(1, kWaitMs)); // the pool's one thread is busy
    QFuture<CatalogueBuild::Result> future = CatalogueBuild::start(request(), &pool);
    future.cancel();
    release.release();
    const auto result = waitFor(future, target());
    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_TRUE(result.oldKept);
    EXPECT_EQ(future.resultCount(), 0);
    EXPECT_EQ(TestSupport::readFile(target()), before);
    EXPECT_EQ(beside(), files);

    // A first build cancelled so leaves no catalogue.
    ASSERT_TRUE(QFile::remove(target()));
    QPromise<CatalogueBuild::Result> promise;
    promise.future().cancel();
    CatalogueBuild::run(promise, request());
    promise.finish();
    const auto first = CatalogueBuild::resultOf(promise.future(), target());
    EXPECT_EQ(first.outcome, Outcome::Stopped);
    EXPECT_FALSE(first.oldKept);
    EXPECT_FALSE(QFile::exists(target()));
}

// Whatever a build throws ends it as a failure with its words, never as a
// catalogue made: the old catalogue stays, the new file goes, the lock is free.
class CatalogueBuildThrow : public CatalogueBuildJob, public testing::WithParamInterface<int>
{
};

TEST_P(CatalogueBuildThrow, IsAFailureThatKeepsTheOldCatalogue)
{
    struct Case
    {
        std::function<void()> raise;
        const char *error;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("the disk went away"); }, "the disk went away"},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {[] { throw 42; }, "unknown error"},
    };
    const Case &c = cases[GetParam()];
    ASSERT_TRUE(CatalogueBuild::BuildDataBase(m_dir.path() + u'/', kDbName, kPassword).built());
    const QByteArray before = TestSupport::readFile(target());
    const QStringList files = beside();

    // The second sheet throws as it is read, after the first was stored.
    CatalogueBuild::Request throwing = request();
    throwing.reader = [&c](const QString &path, const std::function<bool()> &stop) {
        if (path.endsWith(QStringLiteral("BMW.csv")))
            c.raise();
        return SheetImport::readSheet(path, stop);
    };
    const auto result = waitFor(CatalogueBuild::start(throwing), target());
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.built());
    EXPECT_EQ(result.error, QString::fromLatin1(c.error));
    EXPECT_TRUE(result.oldKept);
    EXPECT_EQ(TestSupport::readFile(target()), before);
    EXPECT_EQ(beside(), files);
    EXPECT_EQ(CatalogueBuild::message(result, CarvioTexts()),
              u"数据整理失败。 原资料库保持不变，仍可查询。 "_qs + QString::fromLatin1(c.error));

    // A first build that throws leaves no catalogue, and the next one builds.
    ASSERT_TRUE(QFile::remove(target()));
    const auto first = waitFor(CatalogueBuild::start(throwing), target());
    EXPECT_EQ(first.outcome, Outcome::Failed);
    EXPECT_FALSE(first.oldKept);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_TRUE(waitFor(CatalogueBuild::start(request()), target()).built());
}

const char *const kThrowNames[] = {"runtimeError", "badAlloc", "notAnException"};

INSTANTIATE_TEST_SUITE_P(Throws, CatalogueBuildThrow, testing::Range(0, 3),
                         [](const testing::TestParamInfo<int> &info) { return kThrowNames[info.param]; });

// The job's steps reach a watcher on this thread in order, from the first
// sheet's opening to the last one's end, with the rows stored at the end.
TEST_F(CatalogueBuildJob, ProgressReachesAWatcher)
{
    QFutureWatcher<CatalogueBuild::Result> watcher;
    QList<CatalogueBuild::Status> seen;
    int value = 0;
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, [&value](int v) { value = v; });
    QObject::connect(&watcher, &QFutureWatcherBase::progressTextChanged, [&](const QString &text) {
        seen << CatalogueBuild::Status::at(value, watcher.progressMaximum(), text);
    });
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(CatalogueBuild::start(request()));
    ASSERT_TRUE(finished.wait(kWaitMs));

    const auto result = CatalogueBuild::resultOf(watcher.future(), target());
    EXPECT_TRUE(result.built());
    EXPECT_EQ(result.rows, 60);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(watcher.progressMaximum(), CatalogueBuild::Status::maximum(3));
    EXPECT_EQ(seen.first().sheet, 1);
    EXPECT_EQ(seen.first().stage, Stage::Opening);
    EXPECT_EQ(seen.first().FileName, QStringLiteral("Audi.csv"));
    EXPECT_EQ(seen.last().sheet, 3);
    EXPECT_EQ(seen.last().sheets, 3);
    EXPECT_EQ(seen.last().stage, Stage::Done);
    EXPECT_EQ(seen.last().FileName, QStringLiteral("吉利.csv"));
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].value(), seen[i - 1].value());
}

// What a build ends with, in the status line and in the error box: the rows of
// a catalogue put in place; otherwise what happened and what is left, the box
// adding the system's words.
struct EndCase
{
    const char *name;
    Outcome outcome;
    bool oldKept;
    const char *status;
    const char *message;
};

class CatalogueBuildEnd : public testing::TestWithParam<EndCase>
{
};

TEST_P(CatalogueBuildEnd, SaysHowItEnded)
{
    const EndCase &c = GetParam();
    CatalogueBuild::Result result;
    result.outcome = c.outcome;
    result.oldKept = c.oldKept;
    result.rows = 9;
    result.error = c.outcome == Outcome::Built ? QString() : QStringLiteral("disk full");
    const CarvioTexts texts;
    EXPECT_EQ(CatalogueBuild::statusText(result, texts).toStdString(), c.status);
    EXPECT_EQ(CatalogueBuild::message(result, texts).toStdString(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CatalogueBuildEnd,
    testing::Values(EndCase{"built", Outcome::Built, true, "资料库：9 条记录（已整理）", ""},
                    EndCase{"stopped", Outcome::Stopped, true,
                            "数据整理已中断。 原资料库保持不变，仍可查询。",
                            "数据整理已中断。 原资料库保持不变，仍可查询。 disk full"},
                    EndCase{"firstBuildFailed", Outcome::Failed, false, "数据整理失败。 未生成资料库。",
                            "数据整理失败。 未生成资料库。 disk full"},
                    EndCase{"cannotCreate", Outcome::CannotCreate, false,
                            "数据库创建失败！请关闭所有查询后再执行数据整理。",
                            "数据库创建失败！请关闭所有查询后再执行数据整理。 disk full"},
                    EndCase{"anotherBuildRuns", Outcome::Running, true,
                            "资料库正在整理中，请等整理完成后再试。",
                            "资料库正在整理中，请等整理完成后再试。"}),
    [](const testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

} // namespace
