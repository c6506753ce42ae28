/*
 * Finds a firmware file either by its path or by the start of its name in a folder.
 */
#include "flasher/core/FirmwareLookup.h"

#include "common/DirListing.h"

#include <QDir>
#include <QFileInfo>

namespace FirmwareLookup {

QString FindFirmwareFile(const QString &FirmwareFile, const QString &firmwarePath)
{
    qsizetype last = -1;
    // The last of these characters decides: "fw/a.tphe" is a path, but "v1.2/abc" is a name.
    for (QChar c : {QChar(u'.'), QChar(u':'), QChar(u'/'), QDir::separator()})
        last = qMax(last, FirmwareFile.lastIndexOf(c));
    if (last >= 0 && FirmwareFile[last] == u'.')
        return QFileInfo::exists(FirmwareFile) ? FirmwareFile : QString();
    // An empty prefix would match the first file listed.
    if (FirmwareFile.isEmpty())
        return {};
    for (const QFileInfo &entry : DirListing::entries(firmwarePath, DirListing::Kind::Files)) {
        if (entry.fileName().startsWith(FirmwareFile, Qt::CaseSensitive))
            return QDir(firmwarePath).filePath(entry.fileName());
    }
    return {};
}

} // namespace FirmwareLookup
