// Carvio's sheet reader against a plain reading of the same rules, line by line
// and cell by cell, in code pages with and without multi-byte characters, with
// and without the hex coding, and with a line count that the file no longer
// matches (a file that grew or shrank between counting and reading).

#include "FuzzSupport.h"

#include "common/CodePage.h"
#include "common/DataMath.h"
#include "viewer/core/SheetFile.h"

#include <QBuffer>

#include <vector>

namespace {

// The size in bytes of the field's last character, the field decoded alone; a
// byte the code page cannot read is a character of its own.
qsizetype lastCharacterSize(const QByteArray &field, const QByteArray &codePage)
{
    const QString text = CodePage::toUnicode(field, codePage);
    if (text.isEmpty())
        return 1;
    qsizetype chars = 1;
    if (text.size() >= 2 && text.back().isLowSurrogate() && text[text.size() - 2].isHighSurrogate())
        chars = 2;
    const QString last = text.right(chars);
    if (last == QChar(QChar::ReplacementCharacter))
        return 1;
    return qBound<qsizetype>(1, CodePage::fromUnicode(last, codePage).size(), field.size());
}

// The grid's rows: every row of `lines`, at least seven cells each.
std::vector<QStringList> plainReading(const QByteArray &content, int lines, bool decrypt,
                                      const QString &idText, const QByteArray &codePage, int *records)
{
    std::vector<QStringList> rows;
    *records = 0;
    if (lines > 0)
        rows.assign(size_t(lines), QStringList(SheetFile::kColumns));
    if (lines <= 1)
        return rows;
    qsizetype at = 0;
    int r = 0;
    for (int lineNo = 0; lineNo < lines && at < content.size(); ++lineNo) {
        const qsizetype lf = content.indexOf('\n', at);
        QByteArray line = lf < 0 ? content.mid(at) : content.mid(at, lf - at);
        at = lf < 0 ? content.size() : lf + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split(',');
        if (fields[0].isEmpty())
            continue;
        ++r;
        QStringList &row = rows[size_t(r - 1)];
        row[0] = r == 1 ? idText : QString::number(r - 1);
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QByteArray &field = fields[i];
            QByteArray cell = field;
            if (!decrypt && r > 1)
                cell =
                    field.size() < 2
                        ? QByteArray()
                        : DataMath::HexToBytes(field.left(field.size() - lastCharacterSize(field, codePage)));
            if (cell.isEmpty())
                continue;
            if (row.size() <= i)
                row.resize(i + 1);
            row[i] = CodePage::toUnicode(cell, codePage);
        }
    }
    *records = r;
    return rows;
}

int lineCount(const QByteArray &content)
{
    const int lf = int(content.count('\n'));
    return lf + (content.isEmpty() || content.endsWith('\n') ? 0 : 1);
}

void readAndCompare(const QByteArray &content, int lines, bool decrypt, const QByteArray &codePage)
{
    CodePage::setCurrent(codePage);
    const QString idText = QStringLiteral("序号");
    QBuffer buffer;
    buffer.setData(content);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    std::vector<int> percents;
    const SheetData sheet = SheetFile::readSheet(buffer, lines, decrypt, idText,
                                                 [&](int percent) { percents.push_back(percent); });
    int records = 0;
    const std::vector<QStringList> expected =
        plainReading(content, lines, decrypt, idText, codePage, &records);

    FUZZ_CHECK(sheet.opened);
    FUZZ_CHECK(sheet.CsvSumLineNum == lines);
    FUZZ_CHECK(sheet.records == records);
    FUZZ_CHECK(size_t(sheet.gridRows()) == expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        FUZZ_CHECK(sheet.row(int(i)) == expected[i]);
    for (size_t i = 0; i < percents.size(); ++i) {
        FUZZ_CHECK(percents[i] >= 0 && percents[i] <= 100);
        FUZZ_CHECK(i == 0 || percents[i] >= percents[i - 1]);
    }
    // Once per line read, skipped lines too.
    FUZZ_CHECK(percents.size() == size_t(lines > 1 ? qMin(lines, lineCount(content)) : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Code pages that read ASCII as ASCII with one, two and four-byte
    // characters, and one that does not.
    static const QByteArray codePages[] = {"GBK", "GB18030", "UTF-8", "CP1252", "SHIFT_JIS", "BIG5", "UTF-7"};
    const QByteArray content = fuzz::bytes(data, size);
    const int lines = lineCount(content);
    // One reading per input, chosen by its size, as the code page converters
    // are slow to open: every input is read in one of the code pages, or with
    // the hex coding off, or after the file grew or shrank since its count.
    const size_t choice = size % 10;
    if (choice < 7) {
        if (CodePage::isKnown(codePages[choice]))
            readAndCompare(content, lines, false, codePages[choice]);
    } else if (choice == 7) {
        readAndCompare(content, lines, true, "GBK");
    } else if (choice == 8) {
        readAndCompare(content, lines / 2, false, "GB18030");
    } else {
        readAndCompare(content, lines + 3, false, "GBK");
    }
    return 0;
}
