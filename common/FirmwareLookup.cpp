#include "common/FirmwareLookup.h"

#include "common/DirListing.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace FirmwareLookup {

namespace {

// A text setting keeps its first 2047 characters; the rest of a longer value is dropped.
constexpr int kMaxText = 2047;

} // namespace

bool isPath(const QString &FirmwareFile)
{
    qsizetype last = -1;
    for (QChar c : {QChar(u'.'), QChar(u':'), QChar(u'/'), QDir::separator()})
        last = qMax(last, FirmwareFile.lastIndexOf(c));
    return last >= 0 && FirmwareFile[last] == u'.';
}

QString FindFirmwareFile(const QString &FirmwareFile, const QString &firmwarePath)
{
    // A path needs no listing of the folder.
    if (isPath(FirmwareFile))
        return QFileInfo::exists(FirmwareFile) ? FirmwareFile : QString();
    if (FirmwareFile.isEmpty())
        return {};
    return Folder(firmwarePath).find(FirmwareFile);
}

QString firmwarePath(const QString &iniPath, const QString &programFolder)
{
    return IniFile(iniPath)
        .readString(QStringLiteral("System"), QStringLiteral("FirmwarePath"),
                    QDir(programFolder).filePath(QStringLiteral("Firmware")))
        .left(kMaxText);
}

Folder::Folder(const QString &firmwarePath, const QString &workingFolder)
    : m_path(firmwarePath), m_workingFolder(workingFolder)
{
    for (const QFileInfo &entry : DirListing::entries(firmwarePath, DirListing::Kind::Files))
        m_files << entry.fileName();
}

QString Folder::find(const QString &FirmwareFile) const
{
    if (isPath(FirmwareFile)) {
        const QString path = m_workingFolder.isEmpty() || QDir::isAbsolutePath(FirmwareFile)
                                 ? FirmwareFile
                                 : QDir(m_workingFolder).filePath(FirmwareFile);
        return QFileInfo::exists(path) ? FirmwareFile : QString();
    }
    if (FirmwareFile.isEmpty())
        return {};
    for (const QString &file : m_files) {
        if (file.startsWith(FirmwareFile, Qt::CaseSensitive))
            return QDir(m_path).filePath(file);
    }
    return {};
}

} // namespace FirmwareLookup
