#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace zorv {

// One reader or writer thread that can be waited for with a bound. A thread
// that has not ended within the wait is let go rather than waited for without
// end; its body must then own (share) everything it still touches.
class LinkThread
{
public:
    LinkThread() = default;
    LinkThread(const LinkThread &) = delete;
    LinkThread &operator=(const LinkThread &) = delete;
    ~LinkThread();

    // False when the thread cannot be created.
    bool start(std::function<void()> body);
    bool isStarted() const { return m_thread.joinable(); }
    // Waits up to `wait` for the body to return, then forgets the thread.
    // Returns true when it ended in time.
    bool finish(std::chrono::milliseconds wait);

private:
    struct Done;
    std::thread m_thread;
    std::shared_ptr<Done> m_done;
};

} // namespace zorv
