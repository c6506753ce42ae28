#pragma once

#include "viewer/core/Database.h"
#include "viewer/core/RowStore.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <memory>

class QThreadPool;

// A catalogue statement read to its end as a job, away from the thread that
// shows its rows. The rows come through the job's future as its results, in
// batches and in the statement's order: the first batch is small (a screenful,
// there as soon as it is read), later ones grow, and none waits long for more
// rows, so that a grid shows a sparse result as it is found and takes a large
// one in a few steps a second. The future's progress value is the number of
// rows sent so far.
//
// The job owns its statement and finalizes it when it ends, whatever ends it.
// A cancel of the future ends it after the row it is reading; a cancel before
// it has started keeps it from reading anything. A cancel cannot stop the
// library inside one long step (a search that matches nothing reads the whole
// table in one): whoever owns the connection interrupts it too
// (Database::Connection::interrupt), and a step stopped so ends the job as
// quietly as a cancel.
namespace CatalogueSearch {

constexpr int kFirstBatch = 64;
constexpr int kLargestBatch = 16384;
// Found rows wait no longer than this for more: the first ones a moment, the
// later ones a tenth of a second, so that a grid redraws a few times a
// second, not at every handful of rows.
constexpr int kFirstBatchMs = 30;
constexpr int kBatchMs = 100;

struct Batch
{
    // Shared with the future's result store: whoever shows the rows takes
    // them out (RowStore::append empties it), so that they are held once.
    std::shared_ptr<RowStore> rows;
    // On the job's last batch: why the rest of the rows could not be read (a
    // step failed: the file changed under it, memory ran out). Empty when the
    // statement was read to its end, or was cancelled.
    QString failure;
};

// Reads `statement` on the calling thread, reporting to `promise`, which the
// caller has started (and finishes).
void run(QPromise<Batch> &promise, Database::Statement statement);

// The reading as a job of `pool` (the global pool when null).
QFuture<Batch> start(Database::Statement statement, QThreadPool *pool = nullptr);

} // namespace CatalogueSearch
