#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The local files a page shown without a web engine may read: the page itself
// and the pictures and style sheets it pulls in. Each is read whole, only when
// it is a regular file of modest size, and never in a way that waits: a FIFO
// or device named like a page would otherwise hold the window for good.
namespace LocalPageFiles {

// A page and each file it pulls in are small; anything bigger is no page's.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// The whole of `path` when it is an ordinary file (a regular file of a file
// system that stores files, after links) of at most kMaxBytes; nothing when it
// is missing, unreadable, no such file (folder, FIFO, device, a file of the
// kernel) or too big.
std::optional<QByteArray> read(const QString &path);

// The canonical path of `path` when it lies in the folder `canonicalFolder`
// (itself canonical) or below it; empty otherwise. Links are resolved first,
// so ".." or a link that leads out of the folder does not count.
QString canonicalWithin(const QString &canonicalFolder, const QString &path);

} // namespace LocalPageFiles
