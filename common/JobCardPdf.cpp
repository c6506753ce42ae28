/*
 * Lays out HTML as an A4 PDF in memory, then writes the bytes to a file that takes the target's
 * place only on commit.
 */
#include "common/JobCardPdf.h"

#include "common/FileWrites.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace JobCardPdf {

QByteArray render(const QString &html, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the document and writer before the bytes they put in the buffer are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("TPMS Tools"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
    return buffer.data();
}

bool write(const QString &html, const QString &title, const QString &path, QString *why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = file.errorString();
        return false;
    }
    if (!FileWrites::writeAll(file, render(html, title), why)) {
        // Without a commit the temporary file is dropped, and whatever was at `path` stays.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace JobCardPdf
