/*
 * One mutex guards both the deque and the closed flag, so a block is either queued before close(),
 * which drops it if it is still there, or refused. Nothing reopens a closed queue.
 */
#include "flasher/serial/BlockQueue.h"

namespace zorv {

bool BlockQueue::push(std::vector<char> block)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_blocks.push_back(std::move(block));
    }
    m_wake.notify_one();
    return true;
}

std::optional<std::vector<char>> BlockQueue::tryPop()
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_blocks.empty())
        return std::nullopt;
    std::vector<char> block = std::move(m_blocks.front());
    m_blocks.pop_front();
    return block;
}

bool BlockQueue::waitForBlock()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_closed || !m_blocks.empty(); });
    // Only a hint for the caller: another tryPop() or a close() may empty the queue before the
    // block is fetched.
    return !m_closed;
}

void BlockQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_blocks.clear();
    }
    m_wake.notify_all();
}

bool BlockQueue::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace zorv
