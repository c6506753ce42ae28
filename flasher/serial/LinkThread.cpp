#include "LinkThread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace zorv {

struct LinkThread::Done
{
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

LinkThread::~LinkThread()
{
    finish(std::chrono::milliseconds(0));
}

bool LinkThread::start(std::function<void()> body)
{
    if (m_thread.joinable())
        return false;
    auto done = std::make_shared<Done>();
    try {
        m_thread = std::thread([done, body = std::move(body)] {
            body();
            std::lock_guard lock(done->mutex);
            done->ended = true;
            done->cv.notify_all();
        });
    } catch (const std::system_error &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    m_done = std::move(done);
    return true;
}

bool LinkThread::finish(std::chrono::milliseconds wait)
{
    if (!m_thread.joinable())
        return true;
    bool ended;
    {
        std::unique_lock lock(m_done->mutex);
        ended = m_done->cv.wait_for(lock, wait, [this] { return m_done->ended; });
    }
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
    m_done.reset();
    return ended;
}

} // namespace zorv
