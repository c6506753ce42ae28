/*
 * Reads small local files whole into memory, and turns a path into its canonical form only when
 * that form lies below a given canonical folder. The two functions share no state: read does not
 * confine the path it is given, so a caller that needs both has to ask canonicalWithin as well.
 */
#include "viewer/ui/LocalPageFiles.h"

#include "common/DirListing.h"

#include <QFile>
#include <QFileInfo>

namespace LocalPageFiles {

std::optional<QByteArray> read(const QString &path)
{
    QFile file;
    qint64 size = 0;
    QString why;
    if (!DirListing::openOrdinaryFile(path, file, &size, &why))
        return std::nullopt;
    if (size > kMaxBytes)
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
    // The closing slash keeps siblings out: /a/page becomes /a/page/, which /a/page2/x.css does
    // not start with.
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
