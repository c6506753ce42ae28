#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace zorv {

// The writer's queue of blocks: filled by the owner's thread, emptied in order
// by the writer. Closing it wakes the writer, drops what is still queued and
// refuses further blocks (the writer has ended or is ending).
class BlockQueue
{
public:
    // False when the queue is closed.
    bool push(std::vector<char> block);
    std::optional<std::vector<char>> tryPop();
    // Blocks until a block is queued (true) or the queue is closed (false).
    bool waitForBlock();
    void close();
    bool isClosed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<char>> m_blocks;
    bool m_closed = false;
};

} // namespace zorv
