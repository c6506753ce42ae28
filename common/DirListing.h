#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfoList>
#include <QString>
#include <QStringList>

#include <vector>

// Folder listings in one deterministic order on every system: names compared
// code unit by code unit after upper-casing, and names equal so by their own
// code units. Every scan of a folder goes through here.
//
// Only regular files of a file system that stores them count as files: a FIFO,
// socket or device, and the kernel's own files under /proc or /sys (which are
// regular files that never end or wait for the kernel), are no files here,
// even behind a link.
namespace DirListing {

enum class Kind { All, Files, Folders };

// Entries of `folder` (hidden ones included, "." and ".." left out); an
// unreadable or missing folder gives an empty list. Names that are not UTF-8
// are left out, as Qt cannot name them: names() gives them.
QFileInfoList entries(const QString &folder, Kind kind = Kind::All);

// The names of entries(folder, kind), in the same order, without a QFileInfo
// made for each: for folders of many thousand files.
QStringList fileNames(const QString &folder, Kind kind);

// A folder entry as a catalogue shows it.
struct Name
{
    // The name as a path part: on Unix the bytes of a name that is not UTF-8
    // are kept as file-name text (see fromNative), so that the file opens by
    // its own bytes. Equal to `shown` for every UTF-8 name.
    QString name;
    // The name as a person reads it: the name itself when it is UTF-8,
    // otherwise its bytes read in the code page in force; empty when they read
    // in neither.
    QString shown;
};

// The files or folders (not All) of `folder`, in listing order of their shown
// names; those that read in no way come last, in the order of their bytes.
std::vector<Name> names(const QString &folder, Kind kind, const QByteArray &codePage);

// True when `a` sorts before `b` in listing order.
bool lessThan(const QString &a, const QString &b);

// The path of the regular file `name` in `folder`: the exact name when it
// exists, otherwise the first file in listing order whose name matches without
// regard to case. Empty when neither exists (a folder, FIFO or device of that
// name does not count).
QString findFile(const QString &folder, const QString &name);

// A regular file (after links) of a file system that stores files: not a
// FIFO, socket, device or folder, and nothing of /proc, /sys and their kin.
bool isOrdinaryFile(const QString &path);
#ifdef Q_OS_UNIX
// The same for an open descriptor.
bool isOrdinaryFile(int fd);
// Why `fd` is no ordinary file, in a few words; empty when it is one.
QString whyNotOrdinary(int fd);
#endif

// Whether a file saved whole to `target` (written beside it, then renamed into
// place, as QSaveFile does) would land on the file `file` names, however either
// path spells it: links are followed to their end as such a save follows them
// (also one that points at nothing yet), folders are compared in their
// canonical spelling, and on Windows without regard to case; two names of one
// file that both exist (a hard link, a folder mounted twice, a file system that
// folds case) are one file too.
bool sameFile(const QString &target, const QString &file);

// Whether a file saved whole to `target` (written beside it, then renamed into
// place) would take the place of nothing but a file: true when nothing is
// there yet (a link to nothing counts as nothing) or an ordinary file is;
// false for a folder, a FIFO, a device or a socket, which such a save would
// replace by a plain file.
bool savesOverAFileOrNothing(const QString &target);

// Opens `path` for reading when it is an ordinary file. Opening a FIFO blocks
// until a writer comes, so on POSIX the kind is judged on the open descriptor
// itself, opened without blocking: a path swapped for a FIFO after a check
// cannot hang. The descriptor stays non-blocking, so that a file that would
// wait for data reports an error instead. `size` is the file's size when
// opened; `error` says why nothing was opened, in the POSIX systems' words.
bool openOrdinaryFile(const QString &path, QFile &file, qint64 *size, QString *error);

// Opens `path` for appending (made when missing), readable too where the
// system allows, when it is or becomes an ordinary file; as above, a FIFO or
// device put in its place cannot hold the caller, and nothing is written to
// one. `error` says why nothing was opened.
bool openOrdinaryFileToAppend(const QString &path, QFile &file, QString *error);

// File-name text: a name or path of this system as a QString that gives its
// bytes back. A name that is valid UTF-8 is its text; in one that is not,
// every byte from 0x80 up stands as the lone code unit U+DC80 + (byte - 0x80),
// which no UTF-8 text holds. On Windows names are UTF-16 already and both are
// plain conversions.
QString fromNative(const QByteArray &bytes);
QByteArray toNative(const QString &path);

// The name as a person reads it (see Name::shown); empty when it reads in no way.
QString shownName(const QString &name, const QByteArray &codePage);

// The path for a message: every byte of file-name text that is no text written
// \xNN, the rest as it is.
QString printable(const QString &path);

} // namespace DirListing
