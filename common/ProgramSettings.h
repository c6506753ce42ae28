#pragma once

#include <QString>

// What both programs share about their folder and settings files: each finds
// everything beside its executable, keeps its settings in an INI file named
// after the executable, reads 8-bit texts in the code page its settings name,
// and follows the language the viewer chose last.
namespace ProgramSettings {

// The program's folder, and its settings file "<folder>/<executable name>.ini"
// (an existing one in any letter case).
QString programFolder();
QString settingsPath();
QString settingsPathFor(const QString &executablePath);

// What the CodePage setting put in force: the code page, and the setting as
// it stands when it names none this system knows (the default is in force
// then, and the program says so once, in its own way).
struct CodePageSetting
{
    QByteArray inForce;
    QString unknown;
};

// Puts the file's CodePage setting (section System; default: the system's) in
// force for everything read afterwards: the settings themselves, language
// files, sheets. A setting that names no known code page gives the default.
CodePageSetting useCodePageOf(const QString &iniPath);

// The viewer's settings file in `folder`, found in any letter case; empty when
// there is none.
QString viewerSettingsIn(const QString &folder);

// The language setting (section System, key Language): the viewer writes it, the
// flasher reads the viewer's. Empty when the file or the key is missing.
QString language(const QString &iniPath);
// Writes the language setting and nothing else; false, with the reason, when the
// file cannot be written.
bool writeLanguage(const QString &iniPath, const QString &language, QString *error = nullptr);

} // namespace ProgramSettings
