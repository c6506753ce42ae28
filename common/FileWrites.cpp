/*
 * Writes to and locks files that are already open, going to the descriptor itself so that a
 * failure can be told in the system's own words. writeAll first empties the device's buffer and
 * then loops over the data. It can report a file-size limit as an error only where
 * ignoreFileSizeSignal has run before it.
 */
#include "common/FileWrites.h"

#include <QFileDevice>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace FileWrites {

void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool writeAll(QFileDevice &file, const QByteArray &data, QString *why)
{
    // Whatever the device still holds goes first; the rest goes to the
    // descriptor itself, whose failures keep errno.
    if (!file.flush()) {
        *why = file.errorString();
        return false;
    }
    const int fd = file.handle();
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 left = data.size() - done;
#ifdef Q_OS_WIN
        // _write takes an unsigned count, so a round is capped at 1 GiB and the loop brings the
        // rest.
        const qint64 n = ::_write(fd, data.constData() + done, unsigned(qMin<qint64>(left, 1 << 30)));
#else
        const qint64 n = ::write(fd, data.constData() + done, size_t(left));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = qt_error_string(errno);
            return false;
        }
        // A write that takes nothing and says nothing: the disk had no room.
        if (n == 0) {
            *why = qt_error_string(ENOSPC);
            return false;
        }
        // A short write is no failure: after 10 of 25 bytes the next round offers the last 15.
        done += n;
    }
    return true;
}

bool lockExclusively(QFileDevice &file, QString *why)
{
#ifdef Q_OS_WIN
    // The zeroed offset with both length halves at their maximum makes the locked range start at
    // byte 0 and span the whole file.
    OVERLAPPED whole{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle != INVALID_HANDLE_VALUE &&
        LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return true;
    *why = qt_error_string(int(GetLastError()));
    return false;
#else
    int rc;
    do
        rc = ::flock(file.handle(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return true;
    *why = qt_error_string(errno);
    return false;
#endif
}

} // namespace FileWrites
