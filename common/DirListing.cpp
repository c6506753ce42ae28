#include "common/DirListing.h"

#include <QDir>

#include <algorithm>
#include <vector>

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
    // Each name is upper-cased once, not at every comparison: a folder of a
    // thousand sheets is sorted on every scan.
    struct Keyed
    {
        QString upper;
        QString name;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString name = list[i].fileName();
        keys.push_back({name.toUpper(), name, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        const int c = QString::compare(a.upper, b.upper, Qt::CaseSensitive);
        return c != 0 ? c < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    QFileInfoList sorted;
    sorted.reserve(list.size());
    for (const Keyed &k : keys)
        sorted.append(list[k.index]);
    return sorted;
}

QString findFile(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    // Only regular files: a picture, settings or language file that is really a
    // FIFO or a device would block whoever reads it.
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    for (const QFileInfo &entry : entries(folder, Kind::Files)) {
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    }
    return {};
}

} // namespace DirListing
