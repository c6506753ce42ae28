#include "flasher/serial/LinkThread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

#ifdef __linux__
#include <pthread.h>
#endif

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

bool LinkThread::start(const char *name, std::function<void()> body, std::string *error)
{
    if (m_thread.joinable()) {
        if (error)
            *error = "the thread is running already";
        return false;
    }
    auto done = std::make_shared<Done>();
    try {
        m_thread = std::thread([done, body = std::move(body)] {
            body();
            std::lock_guard lock(done->mutex);
            done->ended = true;
            done->cv.notify_all();
        });
    } catch (const std::system_error &e) {
        if (error)
            *error = e.code().message();
        return false;
    } catch (const std::bad_alloc &e) {
        if (error)
            *error = e.what();
        return false;
    }
#ifdef __linux__
    ::pthread_setname_np(m_thread.native_handle(), name);
#else
    (void)name;
#endif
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
    if (ended) {
        m_thread.join();
    } else {
        // Let go rather than join without end. The loops wake on the close
        // signal, so a thread still running here is stuck inside a call to
        // the driver (a write or an ioctl of a USB adapter being pulled out,
        // a cancel the driver never completes). Joining would freeze the
        // owner's thread, and with it the window, for as long as the driver
        // likes; the stop has to return. Letting go is safe because the body
        // shares, not borrows, all it touches: the port state with its
        // descriptors (closed by whoever lets go of it last) and the notice
        // target (cleared when the component goes). The port stays open and
        // locked until that thread ends, so reopening it is refused meanwhile
        // instead of sharing it with a thread that still writes to it.
        m_thread.detach();
    }
    m_done.reset();
    return ended;
}

} // namespace zorv
