/*
 * Turns what a catalogue row or pop-up entry says into what Burnix is started with. A part-number
 * text is cut into firmware names, and the settings beside Burnix's executable say in which folder
 * those names are looked up. The marks and the double-click choice both ask that folder for the
 * names in list order. The executable is sought in a folder resolved first, and only a file that
 * may be run is accepted. The one state kept is the replaceable starter, which setStarter changes
 * and starter hands out.
 */
#include "viewer/core/FlasherHandOff.h"

#include "common/DataMath.h"
#include "common/DirListing.h"
#include "common/FirmwareLookup.h"
#include "common/HandOffArguments.h"
#include "common/ProgramSettings.h"

#include <QDir>
#include <QFileInfo>

namespace FlasherHandOff {

namespace {

Starter &replacement()
{
    // Built on first use and empty until a starter is set.
    static Starter current;
    return current;
}

bool isProgram(const QFileInfo &file)
{
    // Both tests follow a symbolic link, so a link to a program counts as a program.
    return file.isFile() && file.isExecutable();
}

// Burnix's executable in `folder` in any letter case: the name DirListing finds
// when that is a program, else the first program of the folder whose name
// matches without regard to case (on Linux a folder, or a file that may not be
// run, may share the name).
QString findExecutable(const QString &folder, const QString &exeName)
{
    const QString found = DirListing::findFile(folder, exeName);
    // Nothing found ends the search here; the listing below serves only a name that exists but
    // cannot be run.
    if (found.isEmpty() || isProgram(QFileInfo(found)))
        return found;
    for (const QFileInfo &entry : DirListing::entries(folder, DirListing::Kind::Files)) {
        if (entry.fileName().compare(exeName, Qt::CaseInsensitive) == 0 && isProgram(entry))
            return entry.filePath();
    }
    return {};
}

} // namespace

QStringList firmwareNames(const QString &partNumbers)
{
    return DataMath::SplitText(partNumbers, QStringLiteral("/"));
}

QString popupName(const QString &caption)
{
    const QStringList pieces = DataMath::SplitText(caption, QStringLiteral(":"));
    // "Flash:AB12:x" gives "AB12"; "Flash:A" gives an empty name, as one character is too short.
    if (pieces.size() < 2 || pieces.at(1).size() < 2)
        return {};
    return pieces.at(1);
}

QString doubleClickName(const QString &partNumbers)
{
    // Relies on firmwareNames giving at least one piece, since constFirst must not be called on an
    // empty list.
    return firmwareNames(partNumbers).constFirst();
}

FirmwareLocation firmwareLocation(const QString &ExePathFileName)
{
    const QFileInfo exe(QDir::fromNativeSeparators(ExePathFileName));
    const QString folder = exe.path();
    const QString path =
        FirmwareLookup::firmwarePath(ProgramSettings::settingsPathFor(exe.filePath()), folder);
    // filePath leaves an absolute path alone: in "/opt/burnix", "fw" becomes "/opt/burnix/fw"
    // while "/data/fw" stays.
    return {QDir(folder).filePath(path), folder};
}

FirmwareLookup::Folder firmwareFolder(const QString &ExePathFileName)
{
    const FirmwareLocation where = firmwareLocation(ExePathFileName);
    return FirmwareLookup::Folder(where.path, where.workingFolder);
}

QList<bool> firmwareMarks(const QString &partNumbers, const FirmwareLookup::Folder &folder)
{
    QList<bool> marks;
    // Empty pieces get a mark too, so that mark i belongs to name i of firmwareNames.
    for (const QString &name : firmwareNames(partNumbers))
        marks << folder.has(name);
    return marks;
}

QString doubleClickName(const QString &partNumbers, const FirmwareLookup::Folder &folder)
{
    // With files for B2 and C3 only, "A1/B2/C3" gives B2; with none, A1.
    for (const QString &name : firmwareNames(partNumbers)) {
        if (folder.has(name))
            return name;
    }
    return doubleClickName(partNumbers);
}

QString burnixFolder(const QString &Path, const QString &programFolder)
{
    // A folder given relative is taken from the program's folder, where
    // everything else of the program is found.
    const QString folder = Path.isEmpty() ? programFolder : Path;
    return QDir::isRelativePath(folder) ? QDir(programFolder).filePath(folder) : folder;
}

bool BurnixIsExist(const QString &Path, const QString &ExeName, const QString &programFolder,
                   QString *ExePathFileName)
{
    const QString folder = burnixFolder(Path, programFolder);
    if (ExeName.isEmpty())
        return false;
    const QString found = findExecutable(folder, ExeName);
    if (found.isEmpty() || !isProgram(QFileInfo(found)))
        return false;
    // Cleaned while the separators are still "/", the form cleanPath works on.
    if (ExePathFileName)
        *ExePathFileName = QDir::toNativeSeparators(QDir::cleanPath(found));
    return true;
}

QString vehicleText(const QString &region, const QString &maker, const QString &model, const QString &years)
{
    QStringList pieces;
    for (const QString &piece : {region, maker, model, years}) {
        // Tested after oneLine, so that a piece it reduces to nothing leaves no stray " / ".
        if (const QString line = HandOffArguments::oneLine(piece); !line.isEmpty())
            pieces << line;
    }
    return HandOffArguments::oneLine(pieces.join(QStringLiteral(" / ")));
}

QString sheetRegion(const QString &windowsName, const QString &maker)
{
    if (!windowsName.endsWith(u'|' + maker))
        return {};
    // The extra 1 is the "|": "North|Acme" with maker "Acme" loses 5 characters and gives "North".
    return windowsName.chopped(maker.size() + 1);
}

QStringList commandLine(const QString &FirmwareFilename, const QString &vehicle)
{
    return HandOffArguments::make(FirmwareFilename, vehicle);
}

void setStarter(Starter starter)
{
    replacement() = std::move(starter);
}

// The reference is to the one static, so a later setStarter also changes what a kept reference
// calls.
const Starter &starter()
{
    return replacement();
}

} // namespace FlasherHandOff
