#pragma once

// What the fuzz targets share: a scratch folder for the readers that take a
// path, and a check that stops the run (so libFuzzer keeps the input) with a
// line that says which property broke.

#include "common/DataMath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder for the whole run, in memory where the system offers it: the
// readers under test open files by path, and every input is written once.
inline const QString &scratchFolder()
{
    // Removed when the run ends normally; a crash leaves it, with the input in it.
    static QTemporaryDir dir([] {
        const QString shm = QStringLiteral("/dev/shm");
        const bool inMemory = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable();
        return (inMemory ? shm : QDir::tempPath()) + QStringLiteral("/tpms-fuzz-XXXXXX");
    }());
    static const QString path = dir.path();
    return path;
}

// Writes `content` to `name` in the scratch folder; its path.
inline QString scratchFile(const QString &name, const QByteArray &content)
{
    const QString path = scratchFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

[[noreturn]] inline void fail(const char *file, int line, const char *what)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

// One Intel-HEX record as a firmware file holds it, written here on its own so
// that a target does not depend on the writer it may be checking.
inline QByteArray hexRecord(int address, int type, const QByteArray &data)
{
    QByteArray bytes;
    bytes += char(data.size());
    bytes += char(address >> 8);
    bytes += char(address & 0xFF);
    bytes += char(type);
    bytes += data;
    unsigned sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    bytes += char((256 - sum % 256) % 256);
    return ':' + DataMath::BytesToHex(bytes) + "\r\n";
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzz::fail(__FILE__, __LINE__, #condition);                                                      \
    } while (false)
