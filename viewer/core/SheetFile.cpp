#include "viewer/core/SheetFile.h"

#include "common/CodePage.h"
#include "common/DataMath.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SheetFile {

namespace {

constexpr qint64 kChunk = 64 * 1024;
// Decoded cells wait in one buffer and go through the code page together: one
// converter call per batch instead of one per cell.
constexpr qsizetype kBatchBytes = 256 * 1024;

// Opens `path` for reading when it is a regular file. Opening a FIFO blocks until
// a writer comes, so on POSIX the kind is judged on the open descriptor itself,
// opened without blocking: a path swapped for a FIFO after a check cannot hang.
bool openRegularFile(const QString &path, QFile &file)
{
#ifdef Q_OS_UNIX
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    if (!QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#endif
}

// Lines as the reader sees them: every LF ends one, and bytes after the last LF
// make one more.
bool countLines(QIODevice &device, int *lines)
{
    std::array<char, kChunk> buffer;
    qint64 count = 0;
    char last = '\n';
    for (;;) {
        const qint64 n = device.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        count += std::count(buffer.data(), buffer.data() + n, '\n');
        last = buffer[size_t(n - 1)];
    }
    if (last != '\n')
        ++count;
    if (count > INT_MAX)
        return false;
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

// r * 100 / n, a half rounded to the even neighbour.
int percent(qint64 r, qint64 n)
{
    const qint64 scaled = r * 100;
    qint64 q = scaled / n;
    const qint64 twice = 2 * (scaled % n);
    if (twice > n || (twice == n && (q & 1)))
        ++q;
    return int(q);
}

struct HexTable
{
    std::array<signed char, 256> value{};
    constexpr HexTable()
    {
        for (auto &v : value)
            v = -1;
        for (int c = '0'; c <= '9'; ++c)
            value[size_t(c)] = static_cast<signed char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) {
            value[size_t(c)] = static_cast<signed char>(c - 'A' + 10);
            value[size_t(c - 'A' + 'a')] = static_cast<signed char>(c - 'A' + 10);
        }
    }
};
constexpr HexTable kHex;

// DataMath::HexToBytes over a span, writing into `out` (room for n / 2 + 1
// bytes); the number of bytes written. The same rules, without a byte string
// per cell.
qsizetype hexToBytes(const char *text, qsizetype n, char *out)
{
    char *const start = out;
    qsizetype i = 0;
    while (i < n) {
        const int hi = kHex.value[static_cast<unsigned char>(text[i])];
        if (hi < 0) {
            ++i;
            continue;
        }
        const int lo = i + 1 < n ? kHex.value[static_cast<unsigned char>(text[i + 1])] : -1;
        *out++ = static_cast<char>(lo >= 0 ? hi * 16 + lo : hi);
        i += 2;
    }
    return out - start;
}

// Cells on their way from bytes to text. Each cell's bytes are kept with a NUL
// after them; a batch is decoded in one call and cut at the NULs. In every ANSI
// code page NUL is a character of its own that no multi-byte sequence holds, and
// a sequence cut short by it decodes as it does at the end of a lone cell, so the
// result is the same as decoding each cell alone. A cell that holds a NUL itself
// is decoded alone.
class CellBatch
{
public:
    CellBatch(std::vector<QStringList> &rows, QByteArray codePage)
        : m_rows(rows), m_codePage(std::move(codePage)), m_bytes(kBatchBytes + kChunk, Qt::Uninitialized)
    {
    }

    // Room for `n` more bytes of the current cell.
    char *reserve(qsizetype n)
    {
        if (m_bytes.size() - m_used < n + 1)
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n + 1));
        return m_bytes.data() + m_used;
    }

    // The current cell ends after `n` bytes written at reserve()'s pointer.
    void add(int row, int column, qsizetype n)
    {
        if (n == 0)
            return; // an empty text leaves the blank cell as it is
        const char *cell = m_bytes.constData() + m_used;
        if (std::memchr(cell, '\0', size_t(n))) {
            put(row, column, CodePage::toUnicode(QByteArray(cell, n), m_codePage));
            return;
        }
        m_cells.push_back({row, column, m_used, n});
        m_used += n;
        m_bytes[m_used++] = '\0';
        if (m_used >= kBatchBytes)
            flush();
    }

    void flush()
    {
        if (m_cells.empty())
            return;
        const QString text =
            CodePage::toUnicode(QByteArray::fromRawData(m_bytes.constData(), m_used), m_codePage);
        if (text.count(QChar(u'\0')) == qsizetype(m_cells.size())) {
            qsizetype from = 0;
            for (const Cell &c : m_cells) {
                const qsizetype end = text.indexOf(QChar(u'\0'), from);
                put(c.row, c.column, text.mid(from, end - from));
                from = end + 1;
            }
        } else {
            // A code page in which NUL is not a plain character: one call per cell.
            for (const Cell &c : m_cells)
                put(c.row, c.column,
                    CodePage::toUnicode(QByteArray(m_bytes.constData() + c.offset, c.size), m_codePage));
        }
        m_cells.clear();
        m_used = 0;
    }

    const QByteArray &codePage() const { return m_codePage; }

private:
    struct Cell
    {
        int row;
        int column;
        qsizetype offset;
        qsizetype size;
    };

    void put(int row, int column, QString text)
    {
        QStringList &cells = m_rows[size_t(row)];
        if (column >= cells.size())
            cells.resize(column + 1);
        cells[column] = std::move(text);
    }

    std::vector<QStringList> &m_rows;
    const QByteArray m_codePage;
    QByteArray m_bytes;
    qsizetype m_used = 0;
    std::vector<Cell> m_cells;
};

// One hex-coded field into the batch: its last character dropped, the rest
// decoded. The last character is the last byte whenever the two last bytes are
// ASCII: in an ANSI code page no multi-byte character ends in a byte below 0x80
// that follows one below 0x80. Otherwise the field goes through the code page to
// learn how many bytes its last character takes: in GB18030 a four-byte
// character holds digits, which must not be left behind to decode. A byte the
// code page cannot read counts as a character of its own and stays as it is (a
// byte of 0x80 or more, never a hex digit).
void addHexField(CellBatch &batch, int row, int column, const char *field, qsizetype n)
{
    if (n < 2)
        return; // only the dropped character: an empty cell
    qsizetype lastSize = 1;
    if (static_cast<unsigned char>(field[n - 1]) >= 0x80 ||
        static_cast<unsigned char>(field[n - 2]) >= 0x80) {
        const QString text = CodePage::toUnicode(QByteArray::fromRawData(field, n), batch.codePage());
        QStringView last = QStringView(text).right(1);
        if (text.size() >= 2 && last.front().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate())
            last = QStringView(text).right(2);
        if (last != QChar(QChar::ReplacementCharacter))
            lastSize =
                std::clamp<qsizetype>(CodePage::fromUnicode(last.toString(), batch.codePage()).size(), 1, n);
    }
    batch.add(row, column, hexToBytes(field, n - lastSize, batch.reserve(n / 2 + 1)));
}

void addPlainField(CellBatch &batch, int row, int column, const char *field, qsizetype n)
{
    char *to = batch.reserve(n);
    std::memcpy(to, field, size_t(n));
    batch.add(row, column, n);
}

} // namespace

bool CountCsvLines(const QString &path, int *lines)
{
    QFile file;
    return openRegularFile(path, file) && countLines(file, lines);
}

SheetData readSheet(QIODevice &device, int lines, bool DecryptFlag, const QString &idText,
                    const std::function<void(int)> &progress)
{
    SheetData sheet;
    sheet.opened = true;
    sheet.CsvSumLineNum = lines;
    // Every row starts as the same blank row; a row is copied only when written.
    if (lines > 0)
        sheet.rows.assign(size_t(lines), QStringList(kColumns));
    if (lines <= 1)
        return sheet;

    CellBatch batch(sheet.rows, CodePage::current());
    QByteArray buffer;
    int r = 0;
    for (int lineNo = 0; lineNo < lines; ++lineNo) {
        qint64 size = readLine(device, buffer);
        if (size <= 0) {
            sheet.opened = size == 0;
            break;
        }
        const char *const line = buffer.constData();
        if (line[size - 1] == '\n')
            --size;
        if (size > 0 && line[size - 1] == '\r')
            --size;
        const char *const end = line + size;

        ++r;
        const int row = r - 1;
        const char *field = line;
        for (int i = 0;; ++i) {
            const auto *comma = static_cast<const char *>(std::memchr(field, ',', size_t(end - field)));
            const char *const fieldEnd = comma ? comma : end;
            const qsizetype n = fieldEnd - field;
            if (i == 0) {
                if (n == 0) {
                    --r; // no record: the next one takes this row
                    break;
                }
                sheet.rows[size_t(row)][0] = r == 1 ? idText : QString::number(row);
            } else if (n > 0) {
                if (DecryptFlag || r == 1)
                    addPlainField(batch, row, i, field, n);
                else
                    addHexField(batch, row, i, field, n);
            }
            if (!comma)
                break;
            field = comma + 1;
        }
        if (progress)
            progress(percent(r, lines));
    }
    batch.flush();
    sheet.records = r;
    return sheet;
}

SheetData OpenCSVFile(const QString &PathFilename, bool DecryptFlag, const QString &idText,
                      const std::function<void(int)> &progress)
{
    // Counted and read through one open file, as the count leaves it open at its
    // start: the file cannot be swapped between the two.
    QFile file;
    int lines = 0;
    if (!openRegularFile(PathFilename, file) || !countLines(file, &lines) || !file.seek(0))
        return {};
    return readSheet(file, lines, DecryptFlag, idText, progress);
}

QByteArray headerLine(const QStringList &titles)
{
    return CodePage::fromUnicode(titles.join(u',')) + "\r\n";
}

QByteArray dataLine(const QStringList &cells, const QByteArray &marker, char endChar)
{
    const QByteArray codePage = CodePage::current();
    QByteArray line = marker;
    for (const QString &cell : cells) {
        line += ',';
        if (!cell.isEmpty())
            line += DataMath::BytesToHex(CodePage::fromUnicode(cell, codePage)) + endChar;
    }
    return line + "\r\n";
}

} // namespace SheetFile
