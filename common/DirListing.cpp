#include "common/DirListing.h"

#include <QDir>

#include <algorithm>

namespace DirListing {

bool lessThan(const QString &a, const QString &b)
{
    const int c = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
    // Names equal after upper-casing cannot share an NTFS folder, but can share
    // a Linux one: keep their order stable all the same.
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QFileInfoList entries(const QString &folder, Kind kind)
{
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    switch (kind) {
    case Kind::All:
        filters |= QDir::Files | QDir::Dirs;
        break;
    case Kind::Files:
        filters |= QDir::Files;
        break;
    case Kind::Folders:
        filters |= QDir::Dirs;
        break;
    }
    QFileInfoList list = QDir(folder).entryInfoList(filters, QDir::NoSort);
    // A FIFO, socket or device is listed among the files, but reading one can
    // block for ever or never end: only regular files count as files.
    // Special entries are listed whatever kind is asked for, as the Windows
    // attributes need: keep only what the kind says.
    if (kind == Kind::Files)
        list.removeIf([](const QFileInfo &entry) { return !entry.isFile(); });
    else if (kind == Kind::Folders)
        list.removeIf([](const QFileInfo &entry) { return !entry.isDir(); });
    std::sort(list.begin(), list.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return lessThan(a.fileName(), b.fileName()); });
    return list;
}

QString findFile(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    for (const QFileInfo &entry : entries(folder)) {
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    }
    return {};
}

} // namespace DirListing
