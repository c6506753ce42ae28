#include "viewer/core/Catalogue.h"

#include "common/CodePage.h"
#include "common/DirListing.h"
#include "viewer/core/IconIndex.h"

#include <QDir>
#include <QFileInfo>

namespace {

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
    if (ext.isEmpty() || !CatalogueNames::ExtIsInclude(CatalogueNames::asciiUpper(ext), extensions))
        return false;
    const QString maker = CatalogueNames::ExtractFileNameNoExt(name);
    return !maker.isEmpty() && !maker.startsWith(u'~');
}

} // namespace

void Catalogue::SearDirCreat(const QString &root, const QStringList &excludeDirs,
                             const QStringList &extensions, int maxFiles)
{
    m_dirs.assign(1, TTpmsDataDir());
    m_passedOver.clear();
    const QString rootPath = withSeparator(root);
    const QByteArray codePage = CodePage::current();

    // Region pass. The listing holds only folders here, which is PathKind 1.
    // A name that is not UTF-8 (an archive made on Windows unpacks its names in
    // the code page) shows as the code page reads it and opens by its bytes.
    std::vector<QString> folderNames(1);
    for (const DirListing::Name &entry : DirListing::names(rootPath, DirListing::Kind::Folders, codePage)) {
        if (DataDirCount() >= kMaxRegions)
            break;
        if (entry.shown.isEmpty()) {
            m_passedOver << rootPath + entry.name;
            continue;
        }
        if (CatalogueNames::ExtIsInclude(entry.shown, excludeDirs))
            continue;
        TTpmsDataDir region;
        region.DirName = entry.shown;
        region.ShowFlag = true;
        m_dirs.push_back(std::move(region));
        folderNames.push_back(entry.name);
    }

    // Maker pass. The listing holds only ordinary files (PathKind 2): a FIFO, a
    // device or a kernel file named like a sheet would hang the window that
    // opens it.
    for (size_t k = 1; k < m_dirs.size(); ++k) {
        TTpmsDataDir &region = m_dirs[k];
        const QString regionPath = rootPath + folderNames[k] + QDir::separator();
        region.FileList.assign(1, TFileData());
        for (const DirListing::Name &entry :
             DirListing::names(regionPath, DirListing::Kind::Files, codePage)) {
            if (region.ExcelFileNum >= maxFiles)
                break;
            // The extension is ASCII, so a name that reads in no way still
            // tells whether it would have been a sheet.
            if (entry.shown.isEmpty()) {
                if (isMakerFile(entry.name, extensions))
                    m_passedOver << regionPath + entry.name;
                continue;
            }
            if (!isMakerFile(entry.shown, extensions))
                continue;
            TFileData file;
            file.PathFilename = regionPath + entry.name;
            file.FileName = CatalogueNames::ExtractFileNameNoExt(entry.shown);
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

QString asciiUpper(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (QChar c : text)
        *to++ = (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
    return out;
}

QString findIcon(const QString &folder, const QString &baseName)
{
    return IconIndex(folder).find(baseName);
}

} // namespace CatalogueNames
