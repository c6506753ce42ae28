#include "viewer/core/CatalogueBuild.h"

#include "common/BackgroundJob.h"
#include "common/DirListing.h"
#include "viewer/core/BuildLock.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/CatalogueDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThreadPool>

#include <cerrno>
#include <exception>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace CatalogueBuild {

namespace {

// Progress values of one sheet: opening, loading at 0 ... 100 %, done.
constexpr int kSteps = 103;

// Whether anything (a dangling link included) has this name.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The new catalogue's file beside the old one: "<DbName>.build-" and six
// letters or digits.
const QLatin1String kBuildMark(".build-");

// A file of a build that died (killed, the machine off) is left beside the
// catalogue with its journal; only a build that holds the lock removes them,
// so no running build's file is touched.
void removeLeftovers(const QString &root, const QString &dbName)
{
    const QString prefix = dbName + kBuildMark;
    const QDir dir(root);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : names) {
        if (name.startsWith(prefix)) // exact case: another program's files stay
            QFile::remove(dir.filePath(name));
    }
}

// A new empty file of a name no one has, made as the user's files are made
// (permissions after the umask); empty and `error` set when none can be made.
QString newBuildFile(const QString &target, QString &error)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = target + kBuildMark;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!nameTaken(name)) {
            error = file.errorString();
            return {};
        }
    }
    error = qt_error_string(EEXIST);
    return {};
}

void removeBuildFile(const QString &name)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(name + QLatin1String(suffix));
}

// Puts `from` in the place of `to` in one step: a reader sees the old file or
// the new one, never a part of either, and a crash leaves one of the two.
bool replaceFile(const QString &from, const QString &to, QString &error)
{
#ifdef Q_OS_WIN
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = qt_error_string(int(GetLastError()));
        return false;
    }
    return true;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    // The new name on the disk too, so that a power cut after the build does
    // not bring the old catalogue back. Best effort: a folder that cannot be
    // synced is no failure.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(to).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
#endif
}

bool catalogueThere(const QString &target)
{
    return DirListing::isOrdinaryFile(target);
}

// Hears the build's steps on its way: its promise, or no one.
class Reporter
{
public:
    Reporter(QPromise<Result> *promise, const std::function<void(const Status &)> &onStep)
        : m_promise(promise), m_onStep(onStep)
    {
    }

    bool canceled() const { return m_promise && m_promise->isCanceled(); }
    void sheets(int count)
    {
        if (m_promise && count > 0)
            m_promise->setProgressRange(0, Status::maximum(count));
    }
    // Nothing more is told once the build was cancelled.
    void report(const Status &status)
    {
        if (canceled())
            return;
        if (m_promise)
            m_promise->setProgressValueAndText(status.value(), status.FileName);
        if (m_onStep)
            m_onStep(status);
    }

private:
    QPromise<Result> *m_promise;
    const std::function<void(const Status &)> &m_onStep;
};

// Every region folder's sheets through one import: the folders but "image",
// the ones the navigator leaves out included; only .CSV sheets. Rows stored.
qint64 importRegions(const QString &root, SheetImport &import, Reporter &reporter)
{
    Catalogue regions;
    regions.SearDirCreat(root, {QStringLiteral("image")}, {QStringLiteral(".CSV")}, kMaxImports);
    Status status;
    for (int k = 1; k <= regions.DataDirCount(); ++k)
        status.sheets += regions.region(k).ExcelFileNum;
    reporter.sheets(status.sheets);

    const auto stop = [&reporter] { return reporter.canceled(); };
    qint64 stored = 0;
    for (int k = 1; k <= regions.DataDirCount() && !stop(); ++k) {
        const TTpmsDataDir &region = regions.region(k);
        for (int n = 1; n <= region.ExcelFileNum && !stop(); ++n) {
            // Opened by its path, stored and shown by the names the scan read
            // (a name that is not UTF-8 reads in the code page).
            const TFileData &file = region.FileList[size_t(n)];
            const QString &path = file.PathFilename;
            ++status.sheet;
            status.FileName = file.FileName + path.mid(path.lastIndexOf(u'.'));
            status.stage = Status::Stage::Opening;
            status.percent = 0;
            reporter.report(status);
            stored += import.ImportCsvFile(
                path, region.DirName, status.FileName,
                [&](int percent) {
                    status.stage = Status::Stage::Loading;
                    status.percent = percent;
                    reporter.report(status);
                },
                stop);
            status.stage = Status::Stage::Done;
            status.percent = 100;
            reporter.report(status);
        }
    }
    return stored;
}

Result build(const Request &request, Reporter &reporter)
{
    using Outcome = Result::Outcome;
    Result result;
    const QString root = QDir(request.Path).absolutePath() + u'/';
    const QString target = root + request.DbName;

    // One build at a time over a file: two would each put their own file in
    // place, and each would take the other's for a leftover.
    BuildLock lock(target);
    switch (lock.tryLock()) {
    case BuildLock::Result::Taken:
        break;
    case BuildLock::Result::Running:
        result.outcome = Outcome::Running;
        result.oldKept = catalogueThere(target);
        return result;
    case BuildLock::Result::Failed:
        result.outcome = Outcome::CannotCreate;
        result.error = lock.error();
        result.oldKept = catalogueThere(target);
        return result;
    }
    removeLeftovers(root, request.DbName);
    result.oldKept = catalogueThere(target);
    // A folder, a FIFO or a device in the catalogue's place cannot be replaced
    // by a file: said before anything is read. (A link is replaced by the file.)
    if (nameTaken(target) && !result.oldKept && !QFileInfo(target).isSymLink()) {
        result.outcome = Outcome::CannotCreate;
        return result;
    }
    // Without a password the file could only be written in the clear.
    if (request.password.isEmpty()) {
        result.outcome = Outcome::CannotCreate;
        return result;
    }

    QString error;
    const QString building = newBuildFile(target, error);
    if (building.isEmpty()) {
        result.outcome = Outcome::CannotCreate;
        result.error = error;
        return result;
    }
    // Whatever ends the build from here, a throw included, its file goes
    // unless it took the catalogue's place.
    bool placed = false;
    const auto removeBuilding = qScopeGuard([&] {
        if (!placed)
            removeBuildFile(building);
    });

    Database::Connection connection;
    try {
        connection.open(building, request.password, true);
        connection.exec(CatalogueSql::createTable());
    } catch (const Database::Error &e) {
        result.outcome = Outcome::CannotCreate;
        result.error = QString::fromStdString(e.what());
        return result;
    }

    try {
        Database::Transaction transaction(connection);
        SheetImport import(connection, request.reader);
        result.rows = importRegions(root, import, reporter);
        if (reporter.canceled()) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        import.finalize();
        transaction.commit();
    } catch (const Database::Error &e) {
        result.outcome = Outcome::Failed;
        result.error = QString::fromStdString(e.what());
        return result;
    }
    connection.close();

    // The old catalogue's permissions go to the new one.
    if (result.oldKept)
        QFile::setPermissions(building, QFile::permissions(target));
    // A journal beside the old file would be taken as the new file's own and
    // rolled back into it; nothing writes to the old file any more, so one
    // there is a leftover.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    // The last moment a cancel can keep the old catalogue.
    if (reporter.canceled()) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    if (!replaceFile(building, target, error)) {
        result.outcome = Outcome::Failed;
        result.error = error;
        result.oldKept = catalogueThere(target);
        return result;
    }
    placed = true;
    result.outcome = Outcome::Built;
    result.oldKept = false;
    return result;
}

// The build, with nothing escaping it: whatever was thrown ends it as a
// failure with its words (its new file was removed on the way out).
Result guardedBuild(const Request &request, Reporter &reporter)
{
    QString error;
    try {
        return build(request, reporter);
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    Result failed;
    failed.outcome = Result::Outcome::Failed;
    failed.error = error;
    failed.oldKept = catalogueThere(QDir(request.Path).absoluteFilePath(request.DbName));
    return failed;
}

} // namespace

namespace {

// What happened to a build that put no catalogue in place, and what is left.
QStringList whatHappened(const Result &result, const CarvioTexts &texts)
{
    using Outcome = Result::Outcome;
    QStringList parts;
    switch (result.outcome) {
    case Outcome::Built:
        return {};
    case Outcome::Running:
        return {texts[CarvioText::BuildRunningTxt]};
    case Outcome::CannotCreate:
        parts << texts[CarvioText::CreatDBTxt];
        break;
    case Outcome::Failed:
        parts << texts[CarvioText::BuildFailedTxt];
        break;
    case Outcome::Stopped:
        parts << texts[CarvioText::BuildStoppedTxt];
        break;
    }
    if (result.oldKept)
        parts << texts[CarvioText::OldDbKeptTxt];
    else if (result.outcome != Outcome::CannotCreate)
        parts << texts[CarvioText::NoDbMadeTxt];
    return parts;
}

} // namespace

QString message(const Result &result, const CarvioTexts &texts)
{
    QStringList parts = whatHappened(result, texts);
    if (!parts.isEmpty() && result.outcome != Result::Outcome::Running && !result.error.isEmpty())
        parts << result.error;
    return parts.join(u' ');
}

QString statusText(const Result &result, const CarvioTexts &texts)
{
    if (result.built())
        return texts.format(CarvioText::BuildDoneTxt, QString::number(result.rows));
    return whatHappened(result, texts).join(u' ');
}

int Status::value() const
{
    // From 1: a future takes only values greater than the last, and starts at 0.
    const int step = stage == Stage::Opening ? 0 : stage == Stage::Loading ? 1 + percent : kSteps - 1;
    return 1 + (sheet - 1) * kSteps + step;
}

int Status::maximum(int sheets)
{
    return sheets * kSteps;
}

Status Status::at(int value, int maximum, const QString &FileName)
{
    Status status;
    if (maximum <= 0 || maximum % kSteps != 0 || value < 1 || value > maximum)
        return status;
    status.sheets = maximum / kSteps;
    status.sheet = (value - 1) / kSteps + 1;
    const int step = (value - 1) % kSteps;
    status.stage = step == 0 ? Stage::Opening : step == kSteps - 1 ? Stage::Done : Stage::Loading;
    status.percent = status.stage == Stage::Loading ? step - 1 : status.stage == Stage::Done ? 100 : 0;
    status.FileName = FileName;
    return status;
}

Status Status::of(const QFuture<Result> &future)
{
    // Value and text are set together but read one at a time: a value that
    // has not changed meanwhile goes with the text read in between, since
    // every step sets a greater one.
    int value = future.progressValue();
    QString FileName;
    for (;;) {
        FileName = future.progressText();
        const int again = future.progressValue();
        if (again == value)
            break;
        value = again;
    }
    return at(value, future.progressMaximum(), FileName);
}

QString Status::text(const CarvioTexts &texts) const
{
    switch (stage) {
    case Stage::Opening:
        return texts[CarvioText::LoadFileTxt];
    case Stage::Loading:
        return FileName + texts[CarvioText::LoadDataTxt];
    case Stage::Done:
        break;
    }
    return {};
}

QString Status::sheetText(const CarvioTexts &texts) const
{
    return texts.format(CarvioText::SheetOfTxt, {QString::number(sheet), QString::number(sheets)});
}

void run(QPromise<Result> &promise, const Request &request)
{
    if (promise.isCanceled())
        return;
    Reporter reporter(&promise, request.onStep);
    promise.addResult(guardedBuild(request, reporter));
}

QFuture<Result> start(const Request &request, QThreadPool *pool)
{
    return BackgroundJob::start<Result>([request](QPromise<Result> &promise) { run(promise, request); },
                                        pool);
}

Result resultOf(const QFuture<Result> &future, const QString &target)
{
    if (future.resultCount() > 0)
        return future.result();
    Result stopped;
    stopped.outcome = Result::Outcome::Stopped;
    stopped.oldKept = catalogueThere(target);
    return stopped;
}

Result BuildDataBase(const QString &Path, const QString &DbName, const QString &password)
{
    const Request request{Path, DbName, password};
    Reporter nobody(nullptr, request.onStep);
    return guardedBuild(request, nobody);
}

} // namespace CatalogueBuild
