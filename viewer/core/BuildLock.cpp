#include "viewer/core/BuildLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// QLockFile makes the file and takes its native lock a moment later; an empty
// lock file this young may be one of those moments.
constexpr qint64 kCreationWindowMs = 5000;

bool beingCreated(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() != 0)
        return false;
    return qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) < kCreationWindowMs;
}

} // namespace

BuildLock::BuildLock(const QString &databasePath)
    : m_databasePath(databasePath), m_path(lockPath(databasePath)), m_lock(m_path)
{
    // Age alone never makes a lock stale: a build of a large catalogue may run
    // for long, and its lock file is written only once.
    m_lock.setStaleLockTime(0);
}

BuildLock::~BuildLock() = default; // QLockFile removes the file it holds

QString BuildLock::lockPath(const QString &databasePath)
{
    return databasePath + QLatin1String(".lock");
}

BuildLock::Result BuildLock::tryLock()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_lock.tryLock(0))
            return Result::Taken;
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = qt_error_string(errno);
            return Result::Failed;
        }
        // QLockFile has taken over a lock whose process is gone from this
        // machine already; left are locks of live builds and those it cannot
        // judge: content it cannot read, another host's name.
        if (isHeld(m_databasePath) || beingCreated(m_path))
            return Result::Running;
        // Removed only when no one holds its native lock: a build that took it
        // in between keeps it, and this one then says so.
        m_lock.removeStaleLockFile();
    }
    if (isHeld(m_databasePath))
        return Result::Running;
    m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), qt_error_string(EEXIST));
    return Result::Failed;
}

bool BuildLock::isHeld(const QString &databasePath)
{
    const QString path = lockPath(databasePath);
#ifdef Q_OS_UNIX
    // Non-blocking: a FIFO of that name would hold the open for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A shared lock is refused while the owner holds its exclusive one; when it
    // is granted, closing drops it again.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#elif defined(Q_OS_WIN)
    // QLockFile's owner keeps the file open, sharing it for reading only, until
    // it unlocks or ends; asking for write access is refused while it does.
    // Nothing is written: the handle is closed at once.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                    FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
#else
    QLockFile probe(path);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
#endif
}
