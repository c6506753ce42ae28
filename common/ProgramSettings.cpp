#include "common/ProgramSettings.h"

#include "common/CodePage.h"
#include "common/DirListing.h"
#include "common/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramSettings {

namespace {
const QString kSystem = QStringLiteral("System");
const QString kLanguage = QStringLiteral("Language");
} // namespace

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString settingsPathFor(const QString &executablePath)
{
    // Found in any letter case, as on the shop's Windows machines; a file that is
    // not there yet is made under the exact name.
    const QFileInfo exe(executablePath);
    const QString name = exe.completeBaseName() + QStringLiteral(".ini");
    const QString found = DirListing::findFile(exe.path(), name);
    return found.isEmpty() ? exe.dir().filePath(name) : found;
}

QString settingsPath()
{
    return settingsPathFor(QCoreApplication::applicationFilePath());
}

void useCodePageOf(const QString &iniPath)
{
    const QString name = IniFile(iniPath).readString(kSystem, QStringLiteral("CodePage"));
    CodePage::setCurrent(name.trimmed().isEmpty() ? CodePage::defaultName() : name.toLatin1());
}

QString viewerSettingsIn(const QString &folder)
{
    return DirListing::findFile(folder, QStringLiteral("Carvio.ini"));
}

QString language(const QString &iniPath)
{
    return iniPath.isEmpty() ? QString() : IniFile(iniPath).readString(kSystem, kLanguage);
}

bool writeLanguage(const QString &iniPath, const QString &language, QString *error)
{
    IniFile ini(iniPath);
    ini.writeString(kSystem, kLanguage, language);
    return ini.save(error);
}

} // namespace ProgramSettings
