#include "viewer/core/FirmwareCheck.h"

#include "common/BackgroundJob.h"
#include "viewer/core/FlasherHandOff.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThreadPool>

namespace FirmwareCheck {

namespace {

// What tells a folder apart from the one listed before. A name added, removed
// or renamed changes the folder's modification time; a change of FirmwarePath,
// or of where a link leads, changes the paths.
struct Stamp
{
    QString path;
    QString workingFolder;
    QString canonicalPath; // empty: nothing there
    QDateTime modified;

    bool operator==(const Stamp &) const = default;
};

// The coarsest step in which a file system keeps modification times (two
// seconds on FAT): a folder changed that recently before its listing may
// change again without its time moving.
constexpr qint64 kTimeStepMs = 2000;

struct Known
{
    Stamp stamp;
    bool settled = false; // the folder's time had settled when it was listed
    Listing listing;
    int listings = 0;
    QFuture<Listing> running;
};

struct State
{
    QMutex mutex;
    QHash<QString, Known> byBurnix;
};

State &state()
{
    static State s;
    return s;
}

// One thread: a folder that takes long to list keeps the global pool's
// threads free for the sheets being read.
QThreadPool &pool()
{
    struct OneThread : QThreadPool
    {
        OneThread() { setMaxThreadCount(1); }
    };
    static OneThread jobs;
    return jobs;
}

Listing check(const QString &burnixExecutable)
{
    const FlasherHandOff::FirmwareLocation where = FlasherHandOff::firmwareLocation(burnixExecutable);
    const QFileInfo folder(where.path);
    // Taken before the listing: a change while it runs makes the next check list again.
    const Stamp stamp{where.path, where.workingFolder, folder.canonicalFilePath(), folder.lastModified()};
    const bool settled =
        !stamp.modified.isValid() || stamp.modified.msecsTo(QDateTime::currentDateTime()) >= kTimeStepMs;
    State &s = state();
    {
        const QMutexLocker lock(&s.mutex);
        const Known &known = s.byBurnix[burnixExecutable];
        if (known.listing && known.settled && known.stamp == stamp)
            return known.listing;
    }
    auto listing = std::make_shared<const FirmwareLookup::Folder>(where.path, where.workingFolder);
    const QMutexLocker lock(&s.mutex);
    Known &known = s.byBurnix[burnixExecutable];
    ++known.listings;
    known.stamp = stamp;
    known.settled = settled;
    known.listing = listing;
    return listing;
}

} // namespace

QFuture<Listing> start(const QString &burnixExecutable)
{
    State &s = state();
    const QMutexLocker lock(&s.mutex);
    Known &known = s.byBurnix[burnixExecutable];
    // A job that has its answer may still be finishing: that answer may be
    // older than what the caller wants to know.
    if (known.running.resultCount() == 0 && !known.running.isFinished())
        return known.running;
    known.running = BackgroundJob::start<Listing>(
        [burnixExecutable](QPromise<Listing> &promise) { promise.addResult(check(burnixExecutable)); },
        &pool());
    return known.running;
}

Listing last(const QString &burnixExecutable)
{
    State &s = state();
    const QMutexLocker lock(&s.mutex);
    const auto known = s.byBurnix.constFind(burnixExecutable);
    return known == s.byBurnix.constEnd() ? Listing() : known->listing;
}

int listings(const QString &burnixExecutable)
{
    State &s = state();
    const QMutexLocker lock(&s.mutex);
    const auto known = s.byBurnix.constFind(burnixExecutable);
    return known == s.byBurnix.constEnd() ? 0 : known->listings;
}

} // namespace FirmwareCheck
