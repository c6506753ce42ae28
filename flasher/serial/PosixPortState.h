#pragma once

#include "flasher/serial/BlockQueue.h"
#include "flasher/serial/PosixLineSpeed.h"
#include "flasher/serial/SerialDefs.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace zorv::posix {

// What the port object and its two link threads share. Held by shared
// pointer, so a thread that outlived its bounded stop wait never touches a
// closed descriptor; the last owner closes them.
struct PortState
{
    explicit PortState(int portFd) : fd(portFd) {}
    ~PortState();
    PortState(const PortState &) = delete;
    PortState &operator=(const PortState &) = delete;

    bool createCloseSignal();
    void signalClose();
    void closeCloseSignal();
    bool closeSignalled() const;

    Timeouts timeouts() const;
    void setTimeouts(const Timeouts &t);

    const int fd;
    // The descriptor holds the terminal exclusively (mark and lock). When the
    // state goes, the line settings are put back first, then the mark
    // cleared and the lock released with the descriptor.
    SavedLine savedLine;
    int closeRead = -1; // readable once the close signal is set
    int closeWrite = -1;
    std::atomic<uint32_t> eventMask{0};
    std::atomic<bool> ignoreNull{false};
    BlockQueue queue;

private:
    mutable std::mutex m_mutex;
    Timeouts m_timeouts;
};

void runReader(std::shared_ptr<PortState> state, NoticeSink sink);
void runWriter(std::shared_ptr<PortState> state, NoticeSink sink,
               std::shared_ptr<std::atomic<bool>> sendDataEmpty);

} // namespace zorv::posix
