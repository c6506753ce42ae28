#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Burnix's rule for finding a firmware file, shared by Burnix (which loads the
// file) and Carvio (which marks the names that have one before handing them over).
namespace FirmwareLookup {

// True when `FirmwareFile` is a path rather than a name: its last ".",
// separator or ":" is a ".".
bool isPath(const QString &FirmwareFile);

// Resolves a firmware path or a name. A path is found when it exists; anything
// else is a name matched as a case-sensitive prefix of the file names in
// `firmwarePath`, first in listing order. Empty result: not found.
QString FindFirmwareFile(const QString &FirmwareFile, const QString &firmwarePath);

// FirmwarePath as Burnix reads it from its settings file `iniPath` (section
// System): at most 2047 characters; default "Firmware" in `programFolder`.
QString firmwarePath(const QString &iniPath, const QString &programFolder);

// One listing of a firmware folder, for looking up many names against it
// (FindFirmwareFile's rule): the folder is read once, when this is made. A
// missing folder, or a FirmwarePath that is a file or a FIFO, lists nothing.
// A lookup takes time logarithmic in the number of files, so that a folder of
// many thousand files answers many names quickly.
class Folder
{
public:
    // `workingFolder`: where a relative path is taken from (empty: the
    // current folder, as for Burnix itself).
    explicit Folder(const QString &firmwarePath, const QString &workingFolder = {});

    // The firmware file `FirmwareFile` names; empty when there is none.
    QString find(const QString &FirmwareFile) const;
    bool has(const QString &FirmwareFile) const { return !find(FirmwareFile).isEmpty(); }

    // How many files the folder held when it was listed.
    qsizetype size() const { return m_files.size(); }

private:
    // The listing index of the first file, in listing order, among the files
    // at positions [from, to) of m_byName.
    int firstListed(qsizetype from, qsizetype to) const;

    QString m_path;
    QString m_workingFolder;
    QStringList m_files; // in listing order
    // Indices into m_files, in the order of the names' code units: the names
    // that begin with a given text lie side by side there.
    std::vector<int> m_byName;
    // The smallest listing index of each span of m_byName, as a tree over it
    // (node i spans its children 2i and 2i+1; leaves at size() + position).
    std::vector<int> m_firstOfSpan;
};

} // namespace FirmwareLookup
