#pragma once

#include "viewer/core/SheetData.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <functional>

class QThreadPool;

// A sheet's read as a job: the maker's file opened, counted and read into rows
// (SheetFile::OpenCSVFile) on a thread of a pool, for a window that stays
// usable meanwhile. The job owns its file; nothing of it is shared with the
// thread that started it.
//
// Its future carries where it is and what it read:
// - the progress range is 0 to 0 while the file is opened and its lines
//   counted, and 0 to 100 from the first line read (a file of one line or none
//   has nothing to read and never gets there);
// - the progress value is, in that range, the percentage of the lines read
//   so far, as the reader reports it after every line (outside it, a future
//   counts its results there);
// - its one result is the sheet. A file that is missing, no ordinary file, or
//   cannot be read gives a sheet with `opened` false and the reason in
//   `error`; so does anything the read throws.
// A cancel of the future, at any time, ends the job before its next line; a
// job cancelled before it starts does not open the file. A cancelled job gives
// no result.
namespace SheetRead {

struct Request
{
    QString PathFilename;
    bool DecryptFlag = false; // true: every field is plain text
    QString idText;           // the numbering column's title
    // Told every percentage the reader reports, on the job's thread: for a
    // tool's progress line. May be empty.
    std::function<void(int percent)> onProgress = {};
};

// The read on the calling thread, reporting to `promise`, which the caller has
// started. A promise cancelled before the call opens nothing.
void run(QPromise<SheetData> &promise, const Request &request);

// The read as a job of `pool` (the global pool when null).
QFuture<SheetData> start(const Request &request, QThreadPool *pool = nullptr);

// Whether the job of `future` has counted its file's lines and is reading them.
bool reading(const QFuture<SheetData> &future);

} // namespace SheetRead
