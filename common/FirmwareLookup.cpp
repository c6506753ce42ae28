/*
 * Turns a firmware setting into the path of a file that exists. Text judged a path is only tested
 * for existence, while a name is looked up as a prefix among the files that Folder listed in its
 * constructor. Folder keeps that listing, an index sorted by name and a tree of minimums over the
 * index, all tied together by position, so none may change without the others.
 */
#include "common/FirmwareLookup.h"

#include "common/DirListing.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace FirmwareLookup {

namespace {

// A text setting keeps its first 2047 characters; the rest of a longer value is dropped.
constexpr int kMaxText = 2047;

} // namespace

bool isPath(const QString &FirmwareFile)
{
    // The last of the marks decides: "v1/fw.bin" is a path, "v1.2/fw" is a name, and so is text
    // with no mark at all, where last stays -1.
    qsizetype last = -1;
    for (QChar c : {QChar(u'.'), QChar(u':'), QChar(u'/'), QDir::separator()})
        last = qMax(last, FirmwareFile.lastIndexOf(c));
    return last >= 0 && FirmwareFile[last] == u'.';
}

QString FindFirmwareFile(const QString &FirmwareFile, const QString &firmwarePath)
{
    // A path needs no listing of the folder.
    if (isPath(FirmwareFile))
        return QFileInfo::exists(FirmwareFile) ? FirmwareFile : QString();
    if (FirmwareFile.isEmpty())
        return {};
    return Folder(firmwarePath).find(FirmwareFile);
}

QString firmwarePath(const QString &iniPath, const QString &programFolder)
{
    return IniFile(iniPath)
        .readString(QStringLiteral("System"), QStringLiteral("FirmwarePath"),
                    QDir(programFolder).filePath(QStringLiteral("Firmware")))
        .left(kMaxText);
}

Folder::Folder(const QString &firmwarePath, const QString &workingFolder)
    : m_path(firmwarePath), m_workingFolder(workingFolder)
{
    m_files = DirListing::fileNames(firmwarePath, DirListing::Kind::Files);
    const auto n = size_t(m_files.size());
    m_byName.resize(n);
    std::iota(m_byName.begin(), m_byName.end(), 0);
    // This must be the same plain QString comparison that find() searches with, not listing order,
    // or its binary search would miss names.
    std::sort(m_byName.begin(), m_byName.end(), [this](int a, int b) { return m_files[a] < m_files[b]; });
    m_firstOfSpan.resize(2 * n);
    std::copy(m_byName.begin(), m_byName.end(), m_firstOfSpan.begin() + qsizetype(n));
    // Children are filled before their parent, so i runs downwards. With 3 files the leaves are
    // nodes 3 to 5, node 2 covers 4 and 5, and node 1 covers 2 and 3. Node 0 is unused, and an
    // empty folder skips the loop.
    for (size_t i = n; i-- > 1;)
        m_firstOfSpan[i] = std::min(m_firstOfSpan[2 * i], m_firstOfSpan[2 * i + 1]);
}

int Folder::firstListed(qsizetype from, qsizetype to) const
{
    // Larger than any index, so an empty range returns size(), which is no valid file.
    int first = int(m_files.size());
    for (size_t l = size_t(from) + m_byName.size(), r = size_t(to) + m_byName.size(); l < r; l /= 2, r /= 2) {
        // An odd l is a right child whose parent also spans a node outside the range, so it is
        // taken alone; an odd r does the same at the open end.
        if (l & 1)
            first = std::min(first, m_firstOfSpan[l++]);
        if (r & 1)
            first = std::min(first, m_firstOfSpan[--r]);
    }
    return first;
}

QString Folder::find(const QString &FirmwareFile) const
{
    if (isPath(FirmwareFile)) {
        const QString path = m_workingFolder.isEmpty() || QDir::isAbsolutePath(FirmwareFile)
                                 ? FirmwareFile
                                 : QDir(m_workingFolder).filePath(FirmwareFile);
        // The working folder serves only the test; the caller gets the path back as it was given.
        return QFileInfo::exists(path) ? FirmwareFile : QString();
    }
    if (FirmwareFile.isEmpty())
        return {};
    // The names that begin with FirmwareFile follow one another in code-unit
    // order, from the first name not below it; of those, the first in listing
    // order is the one found.
    const auto from =
        std::lower_bound(m_byName.begin(), m_byName.end(), FirmwareFile,
                         [this](int file, const QString &name) { return m_files[file] < name; });
    const auto to = std::partition_point(from, m_byName.end(), [&](int file) {
        return m_files[file].startsWith(FirmwareFile, Qt::CaseSensitive);
    });
    if (from == to)
        return {};
    // With "FW_b" and "FWa", "FW" finds "FWa": upper-cased it is listed first, though it stands
    // second in m_byName.
    const int first = firstListed(from - m_byName.begin(), to - m_byName.begin());
    return QDir(m_path).filePath(m_files[first]);
}

} // namespace FirmwareLookup
