/*
 * Runs a sheet read as a cancellable job and delivers the outcome through a promise. The job calls
 * run, which hands the reader two callbacks: one forwards percentages, the other polls for
 * cancellation. Exceptions become a sheet carrying an error text, so whoever holds the future gets
 * a result instead of a rethrown exception.
 */
#include "viewer/core/SheetRead.h"

#include "common/BackgroundJob.h"
#include "viewer/core/SheetFile.h"

#include <QThreadPool>

#include <exception>

namespace SheetRead {

namespace {

constexpr int kPercent = 100;

SheetData failed(const QString &error)
{
    SheetData sheet;
    sheet.error = error;
    return sheet;
}

} // namespace

void run(QPromise<SheetData> &promise, const Request &request)
{
    if (promise.isCanceled())
        return;
    bool counted = false;
    const auto progress = [&](int percent) {
        // The first line read: the count is done.
        if (!counted) {
            // Done once, at the first percentage. Until then the range stays 0 to 0, which is how
            // reading() tells counting from reading.
            counted = true;
            promise.setProgressRange(0, kPercent);
        }
        promise.setProgressValue(percent);
        if (request.onProgress)
            request.onProgress(percent);
    };
    const auto stop = [&promise] { return promise.isCanceled(); };
    SheetData sheet;
    try {
        sheet =
            SheetFile::OpenCSVFile(request.PathFilename, request.DecryptFlag, request.idText, progress, stop);
    } catch (const std::exception &e) {
        sheet = failed(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        sheet = failed(QStringLiteral("unknown error"));
    }
    // A cancelled promise takes no result: what was read goes with the job.
    promise.addResult(std::move(sheet));
}

QFuture<SheetData> start(const Request &request, QThreadPool *pool)
{
    // The request is captured by value because the job may run after the caller's object is gone.
    return BackgroundJob::start<SheetData>([request](QPromise<SheetData> &promise) { run(promise, request); },
                                           pool);
}

bool reading(const QFuture<SheetData> &future)
{
    return future.progressMaximum() > 0;
}

} // namespace SheetRead
