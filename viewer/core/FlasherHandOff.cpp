#include "viewer/core/FlasherHandOff.h"

#include "common/DataMath.h"
#include "common/DirListing.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace FlasherHandOff {

namespace {

bool startDetached(const QString &program, const QStringList &arguments, const QString &folder)
{
    return QProcess::startDetached(program, arguments, folder);
}

Starter &starter()
{
    static Starter current = startDetached;
    return current;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Burnix's executable in `folder` in any letter case: the name DirListing finds
// when that is a regular file, else the first regular file of the folder whose
// name matches without regard to case (on Linux a folder may share the name).
QString findExecutable(const QString &folder, const QString &exeName)
{
    const QString found = DirListing::findFile(folder, exeName);
    if (found.isEmpty() || QFileInfo(found).isFile())
        return found;
    for (const QFileInfo &entry : DirListing::entries(folder, DirListing::Kind::Files)) {
        if (entry.fileName().compare(exeName, Qt::CaseInsensitive) == 0)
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
    if (pieces.size() < 2 || pieces.at(1).size() < 2)
        return {};
    return pieces.at(1);
}

QString doubleClickName(const QString &partNumbers)
{
    return firmwareNames(partNumbers).constFirst();
}

bool BurnixIsExist(const QString &Path, const QString &ExeName, const QString &programFolder,
                   QString *ExePathFileName)
{
    // A folder given relative is taken from the program's folder, where
    // everything else of the program is found.
    QString folder = Path.isEmpty() ? programFolder : Path;
    if (QDir::isRelativePath(folder))
        folder = QDir(programFolder).filePath(folder);
    if (ExeName.isEmpty())
        return false;
    const QString found = findExecutable(folder, ExeName);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return false;
    if (ExePathFileName)
        *ExePathFileName = QDir::toNativeSeparators(QDir::cleanPath(found));
    return true;
}

QStringList commandLine(const QString &FirmwareFilename)
{
    // Blanks separate, quotes are plain characters: Carvio never quotes a name,
    // and a quote in one is handed over as it stands rather than swallowed.
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = FirmwareFilename.size();
    while (i < n) {
        while (i < n && isBlank(FirmwareFilename.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(FirmwareFilename.at(i)))
            ++i;
        if (i > start)
            arguments.append(FirmwareFilename.mid(start, i - start));
    }
    return arguments;
}

bool LoadBurnix(const QString &ExePathFileName, const QString &FirmwareFilename)
{
    if (ExePathFileName.isEmpty())
        return false;
    const QString folder = QDir::toNativeSeparators(QFileInfo(ExePathFileName).absolutePath());
    return starter()(ExePathFileName, commandLine(FirmwareFilename), folder);
}

void setStarter(Starter replacement)
{
    starter() = replacement ? std::move(replacement) : Starter(startDetached);
}

} // namespace FlasherHandOff
