#pragma once

#include <QString>

class QAbstractItemModel;
class QDate;
class JournalModel;

namespace JournalExport {

enum class Outcome {
    Written,
    OntoJournal, // the target is the journal itself: refused, nothing touched
    Failed,      // the system's reason in `error`; the target is as it was
};

// Writes the rows `shown` holds (a view of `journal`, in its order) to `path`
// as a journal file: UTF-8, the journal's header, its column order, a field
// with a comma, a quote or a line end in double quotes, a field that a
// spreadsheet would run as a formula (it begins with =, +, -, @, a tab or a
// carriage return) behind an apostrophe. The file is written beside `path`
// and renamed into place when whole, so a failed export leaves no part of a
// file. A `path` that is the journal itself, however it is spelt, is refused:
// its records would be replaced by the rows shown.
Outcome write(const QString &path, const QAbstractItemModel &shown, const JournalModel &journal,
              QString *error);

// The file an export proposes: "<prefix>-<date as yyyy-MM-dd>.csv" in
// `folder`, with " (2)", " (3)" ... before ".csv" where that would be the
// journal at `journalPath`. Characters that a file name cannot hold on one of
// the two systems (a separator, a colon ...) in `prefix` become "_".
QString proposedPath(const QString &folder, const QString &prefix, const QDate &date,
                     const QString &journalPath);

} // namespace JournalExport
