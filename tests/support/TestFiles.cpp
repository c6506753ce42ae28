/*
 * Creates, reads and removes the files tests work on, reporting failure through return values.
 * Paths given as QString pass through QFile::encodeName before a POSIX call, so Qt and the system
 * name the same file. FileSizeLimit differs from the rest: it changes a setting of the whole
 * process in its constructor and puts it back in its destructor.
 */
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QFile>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace TestSupport {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeProgram(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray journalTimeToday(int minutes)
{
    // 90 minutes become 5400 seconds, so 01:30. QTime wraps at 24 hours: 1440 gives 00:00 of the
    // same day.
    const QDateTime local(QDate::currentDate(), QTime(0, 0).addSecs(minutes * 60));
    // ISO text of a plain local time carries no offset, so the time is first given its offset
    // explicitly.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

bool makeFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

#ifdef Q_OS_LINUX
QString endlessKernelFile()
{
    return ::access("/proc/kmsg", R_OK) == 0 ? QStringLiteral("/proc/kmsg")
                                             : QStringLiteral("/proc/self/pagemap");
}
#endif

#ifdef Q_OS_UNIX
bool makeSymlink(const QByteArray &link, const QString &target)
{
    return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0;
}

bool makeSymlink(const QString &link, const QString &target)
{
    return makeSymlink(QFile::encodeName(link), target);
}

bool removeTree(const QString &folder)
{
    // nftw stops at the first nonzero result, so one entry that cannot be removed fails the whole
    // call.
    const auto removeOne = [](const char *path, const struct stat *, int, struct FTW *) {
        return std::remove(path) == 0 ? 0 : -1;
    };
    // FTW_DEPTH visits a folder after its contents, as remove() deletes only empty folders;
    // FTW_PHYS keeps the walk from following links.
    return ::nftw(QFile::encodeName(folder).constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
#endif

#ifdef Q_OS_UNIX
FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // By default this signal ends the process; ignored, the oversized write fails with an error
    // instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_soft = limit.rlim_cur;
    // Only the soft limit moves. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    // Without m_set, a failed getrlimit in the constructor would have m_soft's initial 0 installed
    // as the limit.
    if (m_set && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = rlim_t(m_soft);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
}
#endif

} // namespace TestSupport
