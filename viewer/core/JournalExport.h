#pragma once

#include <QString>

class QAbstractItemModel;
class JournalModel;

namespace JournalExport {

// Writes the rows `shown` holds (a view of `journal`, in its order) to `path`
// as a journal file: UTF-8, the journal's header, its column order, a field
// with a comma, a quote or a line end in double quotes, a field that a
// spreadsheet would run as a formula (it begins with =, +, -, @, a tab or a
// carriage return) behind an apostrophe. The file is written
// whole or not at all; false with the reason in `error`.
bool write(const QString &path, const QAbstractItemModel &shown, const JournalModel &journal, QString *error);

} // namespace JournalExport
