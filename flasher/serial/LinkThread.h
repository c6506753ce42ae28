#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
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

    // False when the thread cannot be created; `error` then gets the
    // system's reason, when one is given. Where the system names threads,
    // the thread carries `name` (15 characters at most) from the moment
    // start() returns, in ps, top and the debugger.
    bool start(const char *name, std::function<void()> body, std::string *error = nullptr);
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
