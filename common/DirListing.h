#pragma once

#include <QFileInfoList>
#include <QString>

// Folder listings in one deterministic order on every system: names compared
// code unit by code unit after upper-casing, the order the shop's NTFS folders
// give. Every scan of a folder goes through here.
namespace DirListing {

enum class Kind { All, Files, Folders };

// Entries of `folder` (hidden ones included, "." and ".." left out); an
// unreadable or missing folder gives an empty list.
QFileInfoList entries(const QString &folder, Kind kind = Kind::All);

// True when `a` sorts before `b` in listing order.
bool lessThan(const QString &a, const QString &b);

// The path of the regular file `name` in `folder`: the exact name when it
// exists, otherwise the first file whose name matches without regard to case,
// as Windows finds it. Empty when neither exists (a folder, FIFO or device of
// that name does not count).
QString findFile(const QString &folder, const QString &name);

} // namespace DirListing
