#include "viewer/core/Catalogue.h"

#include "common/DirListing.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Windows upper-cases file names for these comparisons in ASCII only; a
// locale-aware upper-casing would also turn "ſ" into "S" or "ı" into "I" and
// find files that the shop's Windows never saw.
QString asciiUpper(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (QChar c : text)
        *to++ = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
    return out;
}

// The folder with exactly one native separator at its end, as the region paths
// are built by appending names to it.
QString withSeparator(const QString &folder)
{
    QString out = QDir::toNativeSeparators(folder);
    if (!out.endsWith(QDir::separator()))
        out += QDir::separator();
    return out;
}

// The extension from the last "." on, dot included; empty without a dot.
QStringView extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : QStringView(name).mid(dot);
}

bool isMakerFile(const QString &name, const QStringList &extensions)
{
    const QStringView ext = extensionOf(name);
    if (ext.isEmpty() || !CatalogueNames::ExtIsInclude(asciiUpper(ext), extensions))
        return false;
    const QString maker = CatalogueNames::ExtractFileNameNoExt(name);
    return !maker.isEmpty() && !maker.startsWith(u'~');
}

} // namespace

void Catalogue::SearDirCreat(const QString &root, const QStringList &excludeDirs,
                             const QStringList &extensions, int maxFiles)
{
    m_dirs.assign(1, TTpmsDataDir());
    const QString rootPath = withSeparator(root);

    // Region pass. The listing holds only folders here, which is PathKind 1.
    for (const QFileInfo &entry : DirListing::entries(rootPath, DirListing::Kind::Folders)) {
        if (DataDirCount() >= kMaxRegions)
            break;
        const QString name = entry.fileName();
        if (CatalogueNames::ExtIsInclude(name, excludeDirs))
            continue;
        TTpmsDataDir region;
        region.DirName = name;
        region.ShowFlag = true;
        m_dirs.push_back(std::move(region));
    }

    // Maker pass. The listing holds only regular files (PathKind 2): a FIFO or a
    // device named like a sheet would hang the window that opens it.
    for (size_t k = 1; k < m_dirs.size(); ++k) {
        TTpmsDataDir &region = m_dirs[k];
        const QString regionPath = rootPath + region.DirName + QDir::separator();
        region.FileList.assign(1, TFileData());
        for (const QFileInfo &entry : DirListing::entries(regionPath, DirListing::Kind::Files)) {
            if (region.ExcelFileNum >= maxFiles)
                break;
            const QString name = entry.fileName();
            if (!isMakerFile(name, extensions))
                continue;
            TFileData file;
            file.PathFilename = regionPath + name;
            file.FileName = CatalogueNames::ExtractFileNameNoExt(name);
            region.FileList.push_back(std::move(file));
            ++region.ExcelFileNum;
        }
    }
}

const TFileData *Catalogue::file(int groupTag, int itemTag) const
{
    if (groupTag < 1 || groupTag > DataDirCount())
        return nullptr;
    const TTpmsDataDir &region = m_dirs[size_t(groupTag)];
    if (itemTag < 1 || itemTag > region.ExcelFileNum)
        return nullptr;
    return &region.FileList[size_t(itemTag)];
}

bool Catalogue::setCreated(int groupTag, int itemTag, bool created)
{
    auto *entry = const_cast<TFileData *>(file(groupTag, itemTag));
    if (!entry)
        return false;
    entry->IsCreat = created;
    return true;
}

std::pair<int, int> Catalogue::find(const QString &region, const QString &maker) const
{
    for (int k = 1; k <= DataDirCount(); ++k) {
        const TTpmsDataDir &dir = m_dirs[size_t(k)];
        if (dir.DirName != region)
            continue;
        for (int n = 1; n <= dir.ExcelFileNum; ++n) {
            if (dir.FileList[size_t(n)].FileName == maker)
                return {k, n};
        }
    }
    return {0, 0};
}

namespace CatalogueNames {

bool ExtIsInclude(const QString &str, const QStringList &exelist)
{
    return exelist.contains(str, Qt::CaseSensitive);
}

QString ExtractFileNameNoExt(const QString &FileName)
{
    for (qsizetype i = FileName.size() - 1; i >= 0; --i) {
        const QChar c = FileName.at(i);
        if (c == u'.' || c == u':' || c == QDir::separator() || c == u'/')
            return FileName.left(i);
    }
    return {};
}

int PathKind(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return 1;
    // A FIFO, socket or device is not a file the programs can read.
    return info.isFile() ? 2 : 0;
}

QString findIcon(const QString &folder, const QString &baseName)
{
    const QString wanted = asciiUpper(baseName) + QLatin1String(".ICO");
    for (const QFileInfo &entry : DirListing::entries(folder, DirListing::Kind::Files)) {
        if (asciiUpper(entry.fileName()) == wanted)
            return QDir::toNativeSeparators(entry.filePath());
    }
    return {};
}

} // namespace CatalogueNames
