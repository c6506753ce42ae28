#include "viewer/ui/LocalPageFiles.h"

#include "common/DirListing.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace LocalPageFiles {

std::optional<QByteArray> read(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file;
#ifdef Q_OS_UNIX
    // Opening a FIFO waits for a writer, so the kind is judged on a descriptor
    // opened without blocking: a path swapped for a FIFO after any check
    // cannot hang. A regular file reads the same with or without blocking.
    const int fd =
        ::open(DirListing::toNative(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (!DirListing::isOrdinaryFile(fd) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    if (!DirListing::isOrdinaryFile(path))
        return std::nullopt;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    if (file.size() > kMaxBytes)
        return std::nullopt;
    // One byte past the cap tells a file that grew since its size was taken.
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxBytes)
        return std::nullopt;
    return bytes;
}

QString canonicalWithin(const QString &canonicalFolder, const QString &path)
{
    if (canonicalFolder.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QString prefix =
        canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    return canonical.startsWith(prefix, kCase) ? canonical : QString();
}

} // namespace LocalPageFiles
