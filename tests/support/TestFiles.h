#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

// Files for the tests of both programs.
namespace TestSupport {

// Writes `bytes` as the whole file (its folder must exist); false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);

// Writes `bytes` as a file its owner may run (a script standing in for a
// program); false when it cannot.
bool writeProgram(const QString &path, const QByteArray &bytes);

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// A time of today, `minutes` after local midnight, as the journal writes it:
// local time with its offset from UTC.
QByteArray journalTimeToday(int minutes);

// A byte string from its values, written out as a test states them.
QByteArray bytes(std::initializer_list<int> values);

// Whether the system's file systems hold FIFOs (named pipes): Windows's do
// not, and a test of what a FIFO does to a reader skips there.
#ifdef Q_OS_WIN
inline constexpr bool kHaveFifos = false;
#else
inline constexpr bool kHaveFifos = true;
#endif
inline constexpr const char *kNoFifos = "this system's file systems hold no FIFOs";

// The line end of the settings files the programs write: the system's.
#ifdef Q_OS_WIN
inline constexpr const char *kLineEnd = "\r\n";
#else
inline constexpr const char *kLineEnd = "\n";
#endif

// Whether two names that differ only in letter case name two files: not on
// Windows, whose file systems match names in any case.
#ifdef Q_OS_WIN
inline constexpr bool kCaseSensitiveNames = false;
#else
inline constexpr bool kCaseSensitiveNames = true;
#endif
inline constexpr const char *kCaseInsensitiveNames =
    "names that differ only in letter case are one file here";

// What a program's file name ends in: Windows runs a file as a program by
// its extension.
#ifdef Q_OS_WIN
inline constexpr const char *kProgramSuffix = ".exe";
#else
inline constexpr const char *kProgramSuffix = "";
#endif

#ifdef Q_OS_UNIX
// This process's file-size limit lowered to `bytes` while the object lives,
// with the signal a write past it sends ignored (as the programs ignore it).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // False when the limit could not be lowered.
    bool set() const { return m_set; }

private:
    unsigned long long m_soft = 0;
    bool m_set = false;
};
#endif

// Makes a FIFO at `path`; false when it cannot (always, where kHaveFifos is false).
bool makeFifo(const QString &path);

#ifdef Q_OS_LINUX
// A regular file of the kernel that never ends for a reader: /proc/kmsg (waits
// for the next kernel message once read out) when it can be read, else
// /proc/self/pagemap (a record per page of the reader's whole address space).
QString endlessKernelFile();
#endif

#ifdef Q_OS_UNIX
// Makes `link` (bytes as they stand, or a path through QFile::encodeName) a
// symbolic link to `target`; false when it cannot.
bool makeSymlink(const QByteArray &link, const QString &target);
bool makeSymlink(const QString &link, const QString &target);

// Removes `folder` and everything in it by the bytes of the names, which Qt
// cannot do for names that are not UTF-8 (QTemporaryDir would leave them
// behind); links are removed, not followed.
bool removeTree(const QString &folder);
#endif

} // namespace TestSupport
