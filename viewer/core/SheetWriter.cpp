/*
 * Builds single sheet lines as bytes: titles are joined with commas, while data cells are
 * converted to the code page and then hex-coded.
 */
#include "viewer/core/SheetWriter.h"

#include "common/CodePage.h"
#include "common/DataMath.h"

namespace SheetFile {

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
        // An empty cell still leaves its comma, which keeps the later cells in their columns.
        if (!cell.isEmpty())
            line += DataMath::BytesToHex(CodePage::fromUnicode(cell, codePage)) + endChar;
    }
    return line + "\r\n";
}

} // namespace SheetFile
