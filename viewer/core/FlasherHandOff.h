#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Carvio's side of the firmware hand-off: finding Burnix once, the firmware list
// of a row, and starting Burnix with one name.
namespace FlasherHandOff {

// The firmware names of a row's part-number text: cut at every "/", nothing
// trimmed, empty pieces kept; a text without "/" is one name.
QStringList firmwareNames(const QString &partNumbers);

// The name a pop-up entry hands over: the text after its first ":" up to the
// next one; empty when that has fewer than 2 characters.
QString popupName(const QString &caption);

// The name a double-click hands over: the first of the list, when it has at
// least one character.
QString doubleClickName(const QString &partNumbers);

// Burnix's executable `ExeName` in `Path` (with or without its final separator;
// an empty `Path` means `programFolder`, a relative one is taken from there),
// found in any letter case. Only a regular file counts: a folder of that name is
// not Burnix. True with its full path in `ExePathFileName`; false leaves that
// unchanged.
bool BurnixIsExist(const QString &Path, const QString &ExeName, const QString &programFolder,
                   QString *ExePathFileName);

// The arguments Burnix receives for `FirmwareFilename`: the text split at blanks
// as an unquoted command line splits it (runs of spaces and tabs separate,
// blanks around it dropped), so a name with a blank inside arrives as several
// arguments. A double quote is a character like any other.
QStringList commandLine(const QString &FirmwareFilename);

// Starts Burnix directly (no shell) with its folder as working folder and does
// not wait for it. Tests put their own starter in place; nullptr restores the
// real one. False when the start failed.
using Starter =
    std::function<bool(const QString &program, const QStringList &arguments, const QString &folder)>;
bool LoadBurnix(const QString &ExePathFileName, const QString &FirmwareFilename);
void setStarter(Starter starter);

} // namespace FlasherHandOff
