#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One maker's sheet file in a market region.
struct TFileData
{
    // root + region folder + separator + file name; on Unix the folder's and
    // file's names as file-name text (DirListing::fromNative), so that a name
    // that is not UTF-8 opens by its own bytes through DirListing::toNative.
    QString PathFilename;
    QString FileName;     // the file name without its extension: the maker as shown
    bool DecFlag = false; // cells are plain text (true) or hex-coded (false); the scan sets false
    bool IsCreat = false; // a sheet window for this file is open
};

// One market region: a folder beside the program.
struct TTpmsDataDir
{
    QString DirName; // the folder's name as shown (see DirListing::Name::shown)
    int ExcelFileNum = 0;
    bool ShowFlag = false;
    // Maker files numbered from 1: FileList[0] is never used.
    std::vector<TFileData> FileList;
};

// The catalogue's regions and maker files, as the one scan after start-up found
// them. A region number and a file number (both from 1) name one maker file
// everywhere in the program.
class Catalogue
{
public:
    static constexpr int kMaxRegions = 100;
    static constexpr int kMaxFiles = 1000;

    // Scans `root`: every folder in listing order that is not excluded (exact
    // case) is a region, up to 100; in each, every ordinary file whose
    // extension in upper case is in `extensions` (".CSV") and whose name
    // without extension is neither empty nor begins with "~" is a maker file,
    // up to `maxFiles`. Names are shown as DirListing::names reads them, in the
    // code page in force; a folder, or a file named like a sheet, whose name
    // reads in no way is passed over and kept in passedOver(). Reads only
    // folder listings. A folder that cannot be listed gives nothing.
    void SearDirCreat(const QString &root, const QStringList &excludeDirs, const QStringList &extensions,
                      int maxFiles = kMaxFiles);

    int DataDirCount() const { return int(m_dirs.size()) - 1; }
    // Regions numbered from 1: DataDirs()[0] is never used.
    const std::vector<TTpmsDataDir> &DataDirs() const { return m_dirs; }
    const TTpmsDataDir &region(int k) const { return m_dirs.at(size_t(k)); }
    // Null when the pair names no maker file.
    const TFileData *file(int groupTag, int itemTag) const;
    // Marks a maker file's sheet window open or closed; false when the pair names none.
    bool setCreated(int groupTag, int itemTag, bool created);
    // The pair of "REGION/MAKER" (the region's folder name and the maker's name,
    // exact case); {0, 0} when there is none.
    std::pair<int, int> find(const QString &region, const QString &maker) const;

    // The paths (file-name text) of the folders and sheets the last scan passed
    // over because their names read neither as UTF-8 nor in the code page:
    // each once, for the program to say so.
    const QStringList &passedOver() const { return m_passedOver; }

private:
    std::vector<TTpmsDataDir> m_dirs = std::vector<TTpmsDataDir>(1);
    QStringList m_passedOver;
};

namespace CatalogueNames {

// `str` equals one entry of `exelist` exactly (case matters).
bool ExtIsInclude(const QString &str, const QStringList &exelist);

// The text before the last ".", separator or ":" of `FileName`; empty when it
// holds none of them.
QString ExtractFileNameNoExt(const QString &FileName);

// 0: nothing there, 1: a folder, 2: a (regular) file.
int PathKind(const QString &path);

// `text` with its ASCII letters in upper case and every other character as it
// stands. Catalogue file names are compared in this form: a locale-aware
// upper-casing would also turn "ſ" into "S" or "ı" into "I" and match names
// that differ.
QString asciiUpper(QStringView text);

// The icon "<baseName>.ico" in `folder`, as IconIndex finds it; the folder is
// listed for this one name. Empty when there is none.
QString findIcon(const QString &folder, const QString &baseName);

} // namespace CatalogueNames
