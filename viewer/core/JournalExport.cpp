#include "viewer/core/JournalExport.h"

#include "common/DirListing.h"
#include "common/FileWrites.h"
#include "common/JournalReader.h"
#include "viewer/core/JournalModel.h"

#include <QAbstractProxyModel>
#include <QDate>
#include <QDir>
#include <QSaveFile>

namespace JournalExport {

namespace {

// A spreadsheet takes a cell that begins with one of these for a formula and
// runs it; the vehicle and the result come from outside, so such a cell gets
// a leading apostrophe, which the spreadsheet shows as text and hides.
bool readAsFormula(const QByteArray &bytes)
{
    return !bytes.isEmpty() && QByteArrayView("=+-@\t\r").contains(bytes.front());
}

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (readAsFormula(bytes))
        bytes.prepend('\'');
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

// The journal's row behind row `row` of `shown`.
JournalRows::Row rowOf(const QAbstractItemModel &shown, const JournalModel &journal, int row)
{
    QModelIndex index = shown.index(row, 0);
    while (index.model() != &journal) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        index = proxy->mapToSource(index);
    }
    return journal.at(index.row());
}

} // namespace

Outcome write(const QString &path, const QAbstractItemModel &shown, const JournalModel &journal,
              QString *error)
{
    if (DirListing::sameFile(path, journal.path()))
        return Outcome::OntoJournal;
    // A FIFO or device named as the target would be replaced by a plain file.
    if (!DirListing::savesOverAFileOrNothing(path)) {
        *error = QStringLiteral("not a regular file");
        return Outcome::Failed;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return Outcome::Failed;
    }
    // Written past the device's buffer, so that a full disk says so rather
    // than "Unknown error". A file left uncommitted is removed, and the
    // target stays as it was.
    QByteArray text = JournalReader::columns().join(u',').toUtf8() + '\n';
    const int rows = shown.rowCount();
    for (int r = 0; r < rows; ++r) {
        const JournalRows::Row row = rowOf(shown, journal, r);
        text += field(row.time) + ',' + field(row.firmware) + ',' + field(row.checkCode) + ',' +
                field(row.id) + ',' + field(row.result) + ',' + field(row.vehicle) + ',' +
                field(row.position) + '\n';
        if (text.size() > (1 << 20)) {
            if (!FileWrites::writeAll(file, text, error))
                return Outcome::Failed;
            text.clear();
        }
    }
    if (!FileWrites::writeAll(file, text, error))
        return Outcome::Failed;
    if (!file.commit()) {
        *error = file.errorString();
        return Outcome::Failed;
    }
    return Outcome::Written;
}

QString proposedPath(const QString &folder, const QString &prefix, const QDate &date,
                     const QString &journalPath)
{
    QString name = prefix;
    for (QChar &c : name) {
        if (c < u' ' || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    name += u'-' + date.toString(QStringLiteral("yyyy-MM-dd"));
    const QDir dir(folder);
    QString path = dir.filePath(name + QStringLiteral(".csv"));
    for (int n = 2; DirListing::sameFile(path, journalPath); ++n)
        path = dir.filePath(name + QStringLiteral(" (%1).csv").arg(n));
    return path;
}

} // namespace JournalExport
