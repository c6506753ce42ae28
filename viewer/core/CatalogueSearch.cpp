#include "viewer/core/CatalogueSearch.h"

#include "common/BackgroundJob.h"
#include "viewer/core/CatalogueDatabase.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <array>
#include <new>

namespace CatalogueSearch {

void run(QPromise<Batch> &promise, Database::Statement statement)
{
    if (promise.isCanceled() || !statement.isValid())
        return;
    auto batch = std::make_shared<RowStore>();
    int limit = kFirstBatch;
    qint64 sent = 0;
    QElapsedTimer sinceSent;
    sinceSent.start();
    const auto send = [&](const QString &failure) {
        if (batch->isEmpty() && failure.isEmpty())
            return;
        sent += batch->rowCount();
        promise.addResult(Batch{std::move(batch), failure});
        promise.setProgressValue(int(std::min<qint64>(sent, std::numeric_limits<int>::max())));
        batch = std::make_shared<RowStore>();
        limit = std::min(limit * 2, kLargestBatch);
        sinceSent.restart();
    };

    std::array<QString, CatalogueSql::kFieldCount> texts;
    std::array<QStringView, CatalogueSql::kFieldCount> cells;
    QString failure;
    try {
        const int columns = std::min(statement.columnCount(), CatalogueSql::kFieldCount);
        while (!promise.isCanceled() && statement.step()) {
            for (int c = 0; c < columns; ++c) {
                texts[size_t(c)] = statement.text(c);
                cells[size_t(c)] = texts[size_t(c)];
            }
            batch->appendRow(std::span(cells.data(), size_t(columns)));
            if (batch->rowCount() >= limit || sinceSent.elapsed() >= (sent == 0 ? kFirstBatchMs : kBatchMs))
                send({});
        }
    } catch (const Database::Error &error) {
        // An interrupted step is a cancel: it ends where it was, with nothing to
        // tell. (A wait for another program's lock cut short fails as busy.)
        if (!error.interrupted() && !promise.isCanceled())
            failure = QString::fromStdString(error.what());
    } catch (const std::bad_alloc &) {
        failure = QStringLiteral("not enough memory for the rest of the result");
    }
    // The statement lets go of the file before the last rows are told of: a
    // connection closed once the job has ended has nothing of it left open.
    statement.finalize();
    if (promise.isCanceled())
        return;
    send(failure);
}

QFuture<Batch> start(Database::Statement statement, QThreadPool *pool)
{
    return BackgroundJob::start<Batch>(
        [statement = std::move(statement)](QPromise<Batch> &promise) mutable {
            run(promise, std::move(statement));
        },
        pool);
}

} // namespace CatalogueSearch
