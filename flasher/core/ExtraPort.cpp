/*
 * Resolves a configured port entry to a path, trying the device folder before the program folder.
 */
#include "flasher/core/ExtraPort.h"

#include <QDir>
#include <QFileInfo>

namespace ExtraPort {

QString path(const QString &entry, const QString &programFolder, const QString &deviceFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(programFolder);
    Q_UNUSED(deviceFolder);
    return entry;
#else
    if (entry.isEmpty() || QDir::isAbsolutePath(entry))
        return entry;
    if (!entry.contains(u'/')) {
        const QString device = QDir(deviceFolder).filePath(entry);
        if (QFileInfo::exists(device))
            return device;
    }
    // Also the fallback for a bare name with no such device; "./demo-device" loses its "./" here.
    return QDir::cleanPath(QDir(programFolder).filePath(entry));
#endif
}

} // namespace ExtraPort
