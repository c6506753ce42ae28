#include "common/ProgramSettings.h"

#include "common/CodePage.h"
#include "common/DirListing.h"
#include "common/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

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
    // Found in any letter case; a file that is not there yet is made under the
    // exact name.
    const QFileInfo exe(executablePath);
    const QString name = exe.completeBaseName() + QStringLiteral(".ini");
    const QString found = DirListing::findFile(exe.path(), name);
    return found.isEmpty() ? exe.dir().filePath(name) : found;
}

QString settingsPath()
{
    return settingsPathFor(QCoreApplication::applicationFilePath());
}

CodePageSetting useCodePageOf(const QString &iniPath)
{
    // The file is read in the default code page: a name of a code page is ASCII.
    CodePage::setCurrent(CodePage::defaultName());
    const QString name = IniFile(iniPath).readString(kSystem, QStringLiteral("CodePage")).trimmed();
    CodePageSetting setting{CodePage::defaultName(), {}};
    if (name.isEmpty())
        return setting;
    // A converter would read every cell of an unknown one as Latin-1.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || !CodePage::isKnown(name.toLatin1())) {
        setting.unknown = name;
        return setting;
    }
    CodePage::setCurrent(name.toLatin1());
    setting.inForce = CodePage::current();
    return setting;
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
