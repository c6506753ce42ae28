#include "viewer/core/JournalSource.h"

#include "common/IniFile.h"
#include "common/ProgramSettings.h"
#include "viewer/core/FlasherHandOff.h"

#include <QDir>

namespace JournalSource {

QString journalPath(const QString &burnixPath, const QString &burnixExe, const QString &programFolder)
{
    const QString folder = FlasherHandOff::burnixFolder(burnixPath, programFolder);
    const QString exe = burnixExe.isEmpty() ? QStringLiteral("Burnix") : burnixExe;
    // Burnix's settings are named after its executable, as Burnix finds them.
    const QString ini = ProgramSettings::settingsPathFor(QDir(folder).filePath(exe));
    const QString journal =
        IniFile(ini).readString(QStringLiteral("System"), QStringLiteral("Journal")).left(2047).trimmed();
    if (journal.isEmpty())
        return {};
    return QDir::cleanPath(QDir(folder).filePath(journal));
}

} // namespace JournalSource
