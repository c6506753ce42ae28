#include "common/DirListing.h"

#include "common/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace DirListing {

namespace {

// Each name is upper-cased once, not at every comparison: a folder of a
// thousand sheets is sorted on every scan.
template <typename T> void sortByName(std::vector<T> &items, QString (*key)(const T &))
{
    struct Keyed
    {
        QString upper;
        QString name;
        size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const QString name = key(items[i]);
        keys.push_back({name.toUpper(), name, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        const int c = QString::compare(a.upper, b.upper, Qt::CaseSensitive);
        return c != 0 ? c < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const Keyed &k : keys)
        sorted.push_back(std::move(items[k.index]));
    items = std::move(sorted);
}

constexpr char16_t kFirstByte = 0xDC80; // stands for the byte 0x80

bool isByteUnit(QChar c)
{
    return c.unicode() >= kFirstByte && c.unicode() <= kFirstByte + 0x7F;
}

bool holdsBytes(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isByteUnit);
}

#ifdef Q_OS_UNIX
// The text of UTF-8 bytes; `ok` false when they are not UTF-8. Most names are
// ASCII, which needs no decoder: a scan reads a hundred thousand of them.
QString utf8Text(const QByteArray &bytes, bool *ok)
{
    *ok = true;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    *ok = !utf8.hasError();
    return text;
}
#endif

#ifdef Q_OS_LINUX
// File systems whose regular files are the kernel's views, not stored bytes:
// they report a size of 0 or 4096 whatever they hold, and a read may wait
// for the kernel for ever (/proc/kmsg) or run through the whole address space
// (/proc/self/pagemap).
bool isKernelFileSystem(unsigned long type)
{
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}

const char *kernelFileSystemName(unsigned long type)
{
    switch (type) {
    case PROC_SUPER_MAGIC:
        return "proc";
    case SYSFS_MAGIC:
        return "sysfs";
    case DEBUGFS_MAGIC:
        return "debugfs";
    case TRACEFS_MAGIC:
        return "tracefs";
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return "cgroup";
    default:
        return "the kernel's";
    }
}
#endif

#ifdef Q_OS_UNIX
// One folder's entries by their bytes, each with its kind after links: Files
// for an ordinary file, Folders for a folder, All for anything else (a FIFO,
// a device, a kernel file, a dangling link).
struct RawEntry
{
    QByteArray name;
    Kind kind;
};

std::vector<RawEntry> rawEntries(const QString &folder)
{
    std::vector<RawEntry> list;
    const QByteArray path = toNative(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return list;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return list;
    }
    // Every file of one device lies on one file system: asked once per device.
    std::map<dev_t, bool> ordinaryDevice;
    const auto onOrdinaryFileSystem = [&](const struct stat &st, const char *name) {
        auto known = ordinaryDevice.find(st.st_dev);
        if (known == ordinaryDevice.end()) {
            bool ordinary = true;
#ifdef Q_OS_LINUX
            struct statfs fs = {};
            const QByteArray file = path + '/' + name;
            ordinary = ::statfs(file.constData(), &fs) == 0 &&
                       !isKernelFileSystem(static_cast<unsigned long>(fs.f_type));
#else
            Q_UNUSED(name);
#endif
            known = ordinaryDevice.emplace(st.st_dev, ordinary).first;
        }
        return known->second;
    };
    // An entry that is no link lies in the folder's own file system, and the
    // listing tells its kind: only links and entries of an unknown kind are
    // looked at one by one, which a scan of a hundred thousand sheets notices.
    // (The reader judges the file it opens again by itself.)
    struct stat folderStat = {};
    const bool folderKnown = ::fstat(fd, &folderStat) == 0;
    const bool folderOrdinary = folderKnown && onOrdinaryFileSystem(folderStat, ".");
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        Kind kind = Kind::All;
        switch (folderKnown ? int(entry->d_type) : int(DT_UNKNOWN)) {
        case DT_DIR:
            kind = Kind::Folders;
            break;
        case DT_REG:
            kind = folderOrdinary ? Kind::Files : Kind::All;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st = {};
            if (::fstatat(fd, name, &st, 0) == 0) {
                if (S_ISDIR(st.st_mode))
                    kind = Kind::Folders;
                else if (S_ISREG(st.st_mode) && onOrdinaryFileSystem(st, name))
                    kind = Kind::Files;
            }
            break;
        }
        default: // a FIFO, socket or device
            break;
        }
        list.push_back({QByteArray(name), kind});
    }
    ::closedir(dir);
    return list;
}
#endif

} // namespace

bool lessThan(const QString &a, const QString &b)
{
    const int c = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
    // Names equal after upper-casing share a folder where names are
    // case-sensitive: their own code units decide, so that the order is total.
    return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QFileInfoList entries(const QString &folder, Kind kind)
{
    std::vector<QFileInfo> list;
#ifdef Q_OS_UNIX
    // Listed by the bytes, so that the kind of each entry is the one its bytes
    // name; only the names Qt can give a path to are kept.
    const QDir dir(folder);
    for (const RawEntry &entry : rawEntries(folder)) {
        if (kind != Kind::All && entry.kind != kind)
            continue;
        bool ok = false;
        const QString name = utf8Text(entry.name, &ok);
        if (ok)
            list.emplace_back(dir.filePath(name));
    }
#else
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
    const QFileInfoList found = QDir(folder).entryInfoList(filters, QDir::NoSort);
    // QDir::System lists special entries whatever kind is asked for: keep only
    // what the kind says.
    for (const QFileInfo &entry : found) {
        if ((kind == Kind::Files && !entry.isFile()) || (kind == Kind::Folders && !entry.isDir()))
            continue;
        list.push_back(entry);
    }
#endif
    sortByName<QFileInfo>(list, [](const QFileInfo &entry) { return entry.fileName(); });
    return QFileInfoList(list.begin(), list.end());
}

QStringList fileNames(const QString &folder, Kind kind)
{
    std::vector<QString> list;
#ifdef Q_OS_UNIX
    for (const RawEntry &entry : rawEntries(folder)) {
        if (kind != Kind::All && entry.kind != kind)
            continue;
        bool ok = false;
        QString name = utf8Text(entry.name, &ok);
        if (ok)
            list.push_back(std::move(name));
    }
    sortByName<QString>(list, [](const QString &name) { return name; });
#else
    for (const QFileInfo &entry : entries(folder, kind))
        list.push_back(entry.fileName());
#endif
    return QStringList(list.begin(), list.end());
}

std::vector<Name> names(const QString &folder, Kind kind, const QByteArray &codePage)
{
    std::vector<Name> shown;
    std::vector<Name> unread;
#ifdef Q_OS_UNIX
    for (const RawEntry &entry : rawEntries(folder)) {
        if (entry.kind != kind)
            continue;
        Name n;
        n.name = fromNative(entry.name);
        n.shown = shownName(n.name, codePage);
        (n.shown.isEmpty() ? unread : shown).push_back(std::move(n));
    }
#else
    Q_UNUSED(codePage);
    for (const QFileInfo &entry : entries(folder, kind))
        shown.push_back({entry.fileName(), entry.fileName()});
#endif
    sortByName<Name>(shown, [](const Name &n) { return n.shown; });
    std::sort(unread.begin(), unread.end(),
              [](const Name &a, const Name &b) { return toNative(a.name) < toNative(b.name); });
    shown.insert(shown.end(), unread.begin(), unread.end());
    return shown;
}

QString findFile(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    // Only ordinary files: a picture, settings or language file that is really a
    // FIFO, a device or a kernel file would block or flood whoever reads it.
    const QDir dir(folder);
    if (isOrdinaryFile(dir.filePath(name))) {
#ifdef Q_OS_WIN
        // Names match in any case there, so the file found under the name asked
        // for may be named otherwise: the path names it as it is named.
        for (const QFileInfo &entry : entries(folder, Kind::Files)) {
            if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
                return entry.filePath();
        }
#endif
        return dir.filePath(name);
    }
    for (const QFileInfo &entry : entries(folder, Kind::Files)) {
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    }
    return {};
}

namespace {

// Where a save to `path` lands: a link followed to its end (QSaveFile's depth).
QFileInfo landing(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 1; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info;
}

// The path of `info` with its folder spelt canonically where the folder is there.
QString spelling(const QFileInfo &info)
{
    const QString folder = QDir::cleanPath(info.absolutePath());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return QDir(canonical.isEmpty() ? folder : canonical).filePath(info.fileName());
}

} // namespace

bool sameFile(const QString &target, const QString &file)
{
    if (target.isEmpty() || file.isEmpty())
        return false;
    const QFileInfo a = landing(target);
    const QFileInfo b = landing(file);
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    if (spelling(a).compare(spelling(b), kCase) == 0)
        return true;
    std::error_code error;
    return a.exists() && b.exists() &&
           std::filesystem::equivalent(a.filesystemAbsoluteFilePath(), b.filesystemAbsoluteFilePath(), error);
}

bool savesOverAFileOrNothing(const QString &target)
{
    const QFileInfo info(target);
    return !info.exists() || isOrdinaryFile(target);
}

bool isOrdinaryFile(const QString &path)
{
#ifdef Q_OS_UNIX
    if (path.isEmpty())
        return false;
    const QByteArray native = toNative(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#ifdef Q_OS_LINUX
    struct statfs fs = {};
    return ::statfs(native.constData(), &fs) == 0 &&
           !isKernelFileSystem(static_cast<unsigned long>(fs.f_type));
#else
    return true;
#endif
#else
    return QFileInfo(path).isFile();
#endif
}

#ifdef Q_OS_UNIX
bool isOrdinaryFile(int fd)
{
    return whyNotOrdinary(fd).isEmpty();
}

QString whyNotOrdinary(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
#ifdef Q_OS_LINUX
    struct statfs fs = {};
    if (::fstatfs(fd, &fs) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (isKernelFileSystem(static_cast<unsigned long>(fs.f_type)))
        return QStringLiteral("is a file of %1 (a view of the kernel), not a stored file")
            .arg(QLatin1String(kernelFileSystemName(static_cast<unsigned long>(fs.f_type))));
#endif
    return {};
}
#endif

QString fromNative(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    bool ok = false;
    QString text = utf8Text(bytes, &ok);
    if (ok)
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += QChar(b < 0x80 ? char16_t(b) : char16_t(kFirstByte + (b - 0x80)));
    }
    return text;
#else
    return QString::fromUtf8(bytes);
#endif
}

QByteArray toNative(const QString &path)
{
#ifdef Q_OS_UNIX
    if (!holdsBytes(path))
        return QFile::encodeName(path);
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    qsizetype run = 0; // start of the text not converted yet
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isByteUnit(path[i]))
            continue;
        bytes += QStringView(path).mid(run, i - run).toUtf8();
        if (i < path.size())
            bytes += char(0x80 + (path[i].unicode() - kFirstByte));
        run = i + 1;
    }
    return bytes;
#else
    return path.toUtf8();
#endif
}

QString shownName(const QString &name, const QByteArray &codePage)
{
    if (!holdsBytes(name))
        return name;
    const QString text = CodePage::toUnicode(toNative(name), codePage);
    // A byte the code page cannot read comes out as U+FFFD, which no code page
    // gives for a byte it reads.
    if (text.isEmpty() || text.contains(QChar(QChar::ReplacementCharacter)) || holdsBytes(text))
        return {};
    return text;
}

QString printable(const QString &path)
{
    if (!holdsBytes(path))
        return path;
    QString out;
    out.reserve(path.size() * 2);
    for (const QChar c : path) {
        if (isByteUnit(c))
            out += QStringLiteral("\\x%1").arg(0x80 + (c.unicode() - kFirstByte), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool openOrdinaryFile(const QString &path, QFile &file, qint64 *size, QString *error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no file named");
        return false;
    }
#ifdef Q_OS_UNIX
    const int fd =
        ::open(DirListing::toNative(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st = {};
    *error = DirListing::whyNotOrdinary(fd);
    if (error->isEmpty() && ::fstat(fd, &st) != 0)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error->isEmpty() || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error->isEmpty())
            *error = file.errorString();
        ::close(fd);
        return false;
    }
    *size = st.st_size;
    return true;
#else
    if (!DirListing::isOrdinaryFile(path)) {
        // In the words the POSIX systems' reasons use.
        const QFileInfo info(path);
        *error = !info.exists() ? QStringLiteral("No such file or directory")
                 : info.isDir() ? QStringLiteral("is a folder")
                                : QStringLiteral("is not a regular file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *size = file.size();
    return true;
#endif
}

bool openOrdinaryFileToAppend(const QString &path, QFile &file, QString *error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no file named");
        return false;
    }
#ifdef Q_OS_UNIX
    const QByteArray native = DirListing::toNative(path);
    const int flags = O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Append;
    int fd = ::open(native.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) {
        // A file that may only be written is still written.
        fd = ::open(native.constData(), O_WRONLY | flags, 0666);
        mode = QIODevice::WriteOnly | QIODevice::Append;
    }
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    *error = DirListing::whyNotOrdinary(fd);
    // Writes to a stored file wait for the disk as they always do.
    if (error->isEmpty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error->isEmpty() || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (error->isEmpty())
            *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !DirListing::isOrdinaryFile(path)) {
        *error = info.isDir() ? QStringLiteral("is a folder") : QStringLiteral("is not a regular file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append) &&
        !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

} // namespace DirListing
