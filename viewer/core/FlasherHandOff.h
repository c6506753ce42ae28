#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace FirmwareLookup {
class Folder;
}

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

// Where Burnix looks for a firmware: `path`, its FirmwarePath setting, read
// afresh from the settings file beside `ExePathFileName` (Burnix's executable,
// whether it exists or not) and taken from Burnix's folder when relative; and
// `workingFolder`, Burnix's folder, where it runs and a relative firmware path
// is taken from.
struct FirmwareLocation
{
    QString path;
    QString workingFolder;
};
FirmwareLocation firmwareLocation(const QString &ExePathFileName);

// Burnix's firmware folder (firmwareLocation) as Burnix itself finds names in
// it, listed once.
FirmwareLookup::Folder firmwareFolder(const QString &ExePathFileName);

// For each firmware name of `partNumbers` (firmwareNames), whether `folder` has a file for it.
QList<bool> firmwareMarks(const QString &partNumbers, const FirmwareLookup::Folder &folder);

// The name a double-click or Enter hands over when the firmware folder is known:
// the first name of the list that has a firmware; when none has one, the
// first name (doubleClickName), for Burnix to say it is not found.
QString doubleClickName(const QString &partNumbers, const FirmwareLookup::Folder &folder);

// Burnix's folder for the setting BurnixPath: `Path`, or `programFolder` when
// it is empty; a relative one is taken from `programFolder`.
QString burnixFolder(const QString &Path, const QString &programFolder);

// Burnix's executable `ExeName` in `Path` (with or without its final separator;
// an empty `Path` means `programFolder`, a relative one is taken from there),
// found in any letter case. Only a regular file that may be run counts: a folder
// of that name, or a file without the right to run it, is not Burnix. True with
// its full path in `ExePathFileName`; false leaves that unchanged.
bool BurnixIsExist(const QString &Path, const QString &ExeName, const QString &programFolder,
                   QString *ExePathFileName);

// The vehicle of a catalogue row as Burnix shows it and its journal keeps it:
// the market region, the car maker, the model and the years (with the radio
// frequency), each made one line (HandOffArguments::oneLine) and joined by
// " / "; a piece that is empty is left out. Empty when all are.
QString vehicleText(const QString &region, const QString &maker, const QString &model, const QString &years);

// The region of a sheet window's "region|maker" name; empty when the name does
// not end in "|" + `maker`.
QString sheetRegion(const QString &windowsName, const QString &maker);

// The arguments Burnix receives for `FirmwareFilename` (HandOffArguments): the
// name as the first argument, whatever it holds (blanks, quotes, a leading
// "-"), then the vehicle, marked, when there is one. Nothing splits or quotes
// them, and no shell sees them.
QStringList commandLine(const QString &FirmwareFilename, const QString &vehicle = {});

// Tests put their own start of Burnix in place of the real one (see
// BurnixLauncher); nullptr restores the real one. The replacement's result is
// the hand-off's: true when Burnix took the name.
using Starter =
    std::function<bool(const QString &program, const QStringList &arguments, const QString &folder)>;
void setStarter(Starter starter);
const Starter &starter();

} // namespace FlasherHandOff
