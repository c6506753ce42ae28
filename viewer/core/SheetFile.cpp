#include "viewer/core/SheetFile.h"

#include "viewer/core/SheetDecoder.h"

#include "common/CodePage.h"
#include "common/DirListing.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace SheetFile {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// Lines as the reader sees them in the first `size` bytes: every LF ends one,
// and bytes after the last LF make one more. Only what the file held when it
// was opened is counted, so that a file whose size says nothing of its content
// cannot keep the count going; one that says it is empty and yet reads data is
// refused.
bool countLines(QIODevice &device, qint64 size, int *lines, QString *error,
                const std::function<bool()> &stopRequested)
{
    std::array<char, kChunk> buffer;
    qint64 count = 0;
    qint64 total = 0;
    char last = '\n';
    if (size == 0) {
        char probe = 0;
        const qint64 n = device.read(&probe, 1);
        if (n != 0) {
            *error = n < 0 ? device.errorString() : QStringLiteral("reads data although its size is 0");
            return false;
        }
    }
    while (total < size) {
        if (stopRequested && stopRequested()) {
            *error = QStringLiteral("the reading was stopped");
            return false;
        }
        const qint64 n = device.read(buffer.data(), std::min<qint64>(qint64(buffer.size()), size - total));
        if (n < 0) {
            *error = device.errorString();
            return false;
        }
        if (n == 0)
            break;
        total += n;
        const char *const end = buffer.data() + n;
        for (const char *p = buffer.data();
             (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p)
            ++count;
        last = buffer[size_t(n - 1)];
    }
    if (last != '\n')
        ++count;
    if (count > INT_MAX) {
        *error = QStringLiteral("holds too many lines");
        return false;
    }
    *lines = int(count);
    return true;
}

// Reads one line, its LF included, into `line` (which only grows, so that lines
// reuse one buffer). The line's length; 0 at the end; -1 on a read error.
qint64 readLine(QIODevice &device, QByteArray &line)
{
    qint64 used = 0;
    for (;;) {
        if (line.size() - used < kChunk)
            line.resize(std::max<qint64>(line.size() * 2, used + kChunk));
        const qint64 n = device.readLine(line.data() + used, line.size() - used);
        if (n <= 0)
            break;
        used += n;
        if (line.at(used - 1) == '\n')
            return used;
    }
    if (used > 0 || device.atEnd())
        return used;
    return -1;
}

} // namespace

int progressPercent(qint64 r, qint64 n)
{
    if (n <= 0)
        return 0;
    const qint64 scaled = r * 100;
    qint64 q = scaled / n;
    const qint64 twice = 2 * (scaled % n);
    if (twice > n || (twice == n && (q & 1)))
        ++q;
    return int(q);
}

bool CountCsvLines(const QString &path, int *lines)
{
    QFile file;
    qint64 size = 0;
    QString error;
    return DirListing::openOrdinaryFile(path, file, &size, &error) &&
           countLines(file, size, lines, &error, {});
}

SheetData readSheet(QIODevice &device, int lines, bool DecryptFlag, const QString &idText,
                    const std::function<void(int)> &progress, const std::function<bool()> &stopRequested)
{
    SheetData sheet;
    sheet.opened = true;
    sheet.CsvSumLineNum = lines;
    if (lines <= 1)
        return sheet;

    // The rows take about the file's size: a large sheet starts with large blocks.
    if (!device.isSequential())
        sheet.rows.expect(size_t(std::max<qint64>(device.size(), 0)));
    SheetDecoder decoder(sheet.rows, CodePage::current(), DecryptFlag, idText);
    QByteArray buffer;
    for (int lineNo = 0; lineNo < lines; ++lineNo) {
        if (stopRequested && stopRequested()) {
            sheet.opened = false;
            sheet.error = QStringLiteral("the reading was stopped");
            break;
        }
        qint64 size = readLine(device, buffer);
        if (size <= 0) {
            sheet.opened = size == 0;
            if (size < 0)
                sheet.error = device.errorString();
            break;
        }
        const char *const line = buffer.constData();
        if (line[size - 1] == '\n')
            --size;
        if (size > 0 && line[size - 1] == '\r')
            --size;
        decoder.addLine(line, size);
        if (progress)
            progress(progressPercent(decoder.records(), lines));
    }
    decoder.flush();
    sheet.records = decoder.records();
    return sheet;
}

SheetData OpenCSVFile(const QString &PathFilename, bool DecryptFlag, const QString &idText,
                      const std::function<void(int)> &progress, const std::function<bool()> &stopRequested)
{
    // Counted and read through one open file, as the count leaves it open at its
    // start: the file cannot be swapped between the two.
    QFile file;
    qint64 size = 0;
    int lines = 0;
    SheetData refused;
    if (!DirListing::openOrdinaryFile(PathFilename, file, &size, &refused.error) ||
        !countLines(file, size, &lines, &refused.error, stopRequested))
        return refused;
    if (!file.seek(0)) {
        refused.error = file.errorString();
        return refused;
    }
    try {
        return readSheet(file, lines, DecryptFlag, idText, progress, stopRequested);
    } catch (const std::bad_alloc &) {
        // The rows' text, or a line of it, larger than the memory left.
        refused.error = QStringLiteral("its grid does not fit in memory");
        return refused;
    }
}

} // namespace SheetFile
