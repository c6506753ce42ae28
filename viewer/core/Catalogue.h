#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One maker's sheet file in a market region.
struct TFileData
{
    QString PathFilename; // root + region folder + separator + file name
    QString FileName;     // the file name without its extension: the maker as shown
    bool DecFlag = false; // cells are plain text (true) or hex-coded (false); the scan sets false
    bool IsCreat = false; // a sheet window for this file is open
};

// One market region: a folder beside the program.
struct TTpmsDataDir
{
    QString DirName;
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
    // case) is a region, up to 100; in each, every file whose extension in
    // upper case is in `extensions` (".CSV") and whose name without extension is
    // neither empty nor begins with "~" is a maker file, up to `maxFiles`. Reads
    // only folder listings. A folder that cannot be listed gives nothing.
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

private:
    std::vector<TTpmsDataDir> m_dirs = std::vector<TTpmsDataDir>(1);
};

namespace CatalogueNames {

// `str` equals one entry of `exelist` exactly (case matters).
bool ExtIsInclude(const QString &str, const QStringList &exelist);

// The text before the last ".", separator or ":" of `FileName`; empty when it
// holds none of them.
QString ExtractFileNameNoExt(const QString &FileName);

// 0: nothing there, 1: a folder, 2: a (regular) file.
int PathKind(const QString &path);

// The icon "<baseName>.ico" in `folder`, names compared after upper-casing the
// ASCII letters only; the first in listing order. Empty when there is none.
QString findIcon(const QString &folder, const QString &baseName);

} // namespace CatalogueNames
