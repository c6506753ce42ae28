/*
 * Works out Burnix's folder, derives its settings file from that folder and the executable's name,
 * and reads one value of the System section. The two lookups differ only in the key and in what
 * follows; neither keeps anything between calls.
 */
#include "viewer/core/JournalSource.h"

#include "common/IniFile.h"
#include "common/ProgramSettings.h"
#include "viewer/core/FlasherHandOff.h"

#include <QDir>

namespace JournalSource {

namespace {

// Burnix's settings are named after its executable, as Burnix finds them.
QString settingsPath(const QString &folder, const QString &burnixExe)
{
    const QString exe = burnixExe.isEmpty() ? QStringLiteral("Burnix") : burnixExe;
    return ProgramSettings::settingsPathFor(QDir(folder).filePath(exe));
}

} // namespace

QString shopName(const QString &burnixPath, const QString &burnixExe, const QString &programFolder)
{
    const QString folder = FlasherHandOff::burnixFolder(burnixPath, programFolder);
    return IniFile(settingsPath(folder, burnixExe))
        .readString(QStringLiteral("System"), QStringLiteral("ShopName"))
        .left(2047)
        .trimmed();
}

QString journalPath(const QString &burnixPath, const QString &burnixExe, const QString &programFolder)
{
    const QString folder = FlasherHandOff::burnixFolder(burnixPath, programFolder);
    const QString journal = IniFile(settingsPath(folder, burnixExe))
                                .readString(QStringLiteral("System"), QStringLiteral("Journal"))
                                .left(2047)
                                .trimmed();
    // Without this an empty setting would yield the folder itself as the journal.
    if (journal.isEmpty())
        return {};
    // An absolute journal path stays as it is; a relative one is joined to the folder, so
    // logs/../j.csv there becomes j.csv.
    return QDir::cleanPath(QDir(folder).filePath(journal));
}

} // namespace JournalSource
