#pragma once

#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <utility>

namespace BackgroundJob {

// Runs `work` on a thread of `pool` (the global pool when none is given) with
// the promise behind the future returned. The future counts as started at once,
// so that whoever waits for it waits from the start, not only once a thread has
// taken the job; it finishes when `work` returns, whatever it did. A cancel may
// come at any time, also before a thread takes the job: `work` is expected to
// look at the promise before anything else and give up when it is cancelled.
template <typename T, typename Work> QFuture<T> start(Work work, QThreadPool *pool = nullptr)
{
    class Job : public QRunnable
    {
    public:
        explicit Job(Work &&work) : m_work(std::move(work)) { m_promise.start(); }

        QFuture<T> future() const { return m_promise.future(); }

        void run() override
        {
            m_work(m_promise);
            m_promise.finish();
        }

    private:
        QPromise<T> m_promise;
        Work m_work;
    };

    auto *job = new Job(std::move(work));
    QFuture<T> future = job->future();
    (pool ? pool : QThreadPool::globalInstance())->start(job);
    return future;
}

} // namespace BackgroundJob
