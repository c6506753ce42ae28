#pragma once

#include <QLockFile>
#include <QString>

// One build at a time over a catalogue database: the lock file
// "<database>.lock" beside it, held for the whole build. A lock whose owner is
// gone (a program that was killed, a file that holds no owner we can read, one
// written on another host) is taken over; only a lock that a running program
// holds keeps a build out.
//
// The owner of a lock file is known by the hold it keeps on the open file:
// on Unix the lock file's native lock, which QLockFile takes right after
// creating the file and keeps while it is locked; on Windows the handle that
// QLockFile creates the file with and keeps open, shared for reading only. The
// system drops either when the owner ends, however it ends.
class BuildLock
{
public:
    explicit BuildLock(const QString &databasePath);
    ~BuildLock();
    BuildLock(const BuildLock &) = delete;
    BuildLock &operator=(const BuildLock &) = delete;

    enum class Result {
        Taken,   // this build holds the lock
        Running, // a running build holds it
        Failed,  // the lock file cannot be made: error() says why
    };
    Result tryLock();
    QString error() const { return m_error; }

    // Whether a running build holds the lock of `databasePath` now; looked at
    // without taking it.
    static bool isHeld(const QString &databasePath);

    static QString lockPath(const QString &databasePath);

private:
    QString m_databasePath;
    QString m_path;
    QLockFile m_lock;
    QString m_error;
};
