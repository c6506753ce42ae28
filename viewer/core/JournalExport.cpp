#include "viewer/core/JournalExport.h"

#include "common/JournalReader.h"
#include "viewer/core/JournalModel.h"

#include <QAbstractProxyModel>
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
const JournalRows::Row &rowOf(const QAbstractItemModel &shown, const JournalModel &journal, int row)
{
    QModelIndex index = shown.index(row, 0);
    while (index.model() != &journal) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        index = proxy->mapToSource(index);
    }
    return journal.at(index.row());
}

} // namespace

bool write(const QString &path, const QAbstractItemModel &shown, const JournalModel &journal, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray text = JournalReader::columns().join(u',').toUtf8() + '\n';
    const int rows = shown.rowCount();
    for (int r = 0; r < rows; ++r) {
        const JournalRows::Row &row = rowOf(shown, journal, r);
        text += field(row.time) + ',' + field(row.firmware) + ',' + field(row.checkCode) + ',' +
                field(row.id) + ',' + field(row.result) + ',' + field(row.vehicle) + '\n';
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace JournalExport
