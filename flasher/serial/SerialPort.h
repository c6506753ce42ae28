#pragma once

#include "flasher/serial/SerialDefs.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorv {

// One serial port with its reader and writer threads, as the component drives
// it. One implementation per system (POSIX termios + poll(); Win32 overlapped
// I/O); every call but the threads' own work returns at once. The calls are
// made from one thread (the component's); the link threads report only through
// the NoticeSink.
class SerialPort
{
public:
    enum class OpenResult { Ok, CannotOpen, NotACommPort };

    virtual ~SerialPort() = default;

    // Opens the named port for exclusive use: a port another program (or
    // another port object) holds is refused, also to the superuser. POSIX: a
    // name without "/" is taken from /dev. Win32: "\\.\" + name.
    virtual OpenResult open(const std::string &name) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::intptr_t nativeHandle() const = 0;

    // Driver queue sizes; systems without such queues accept any size.
    virtual bool setQueueSizes(uint32_t inSize, uint32_t outSize) = 0;
    virtual bool purge(uint32_t flags) = 0;
    // False when the port did not take the settings; above all when it does
    // not run at the baud rate asked for (it never keeps the old rate
    // silently). Whatever else it could take is applied all the same.
    virtual bool setLineSettings(const LineSettings &settings) = 0;
    virtual bool setEventMask(uint32_t mask) = 0;
    virtual bool setTimeouts(const Timeouts &timeouts) = 0;
    // DTR/RTS (and XON/XOFF, break) escape functions.
    virtual bool escapeFunction(uint32_t function) = 0;
    virtual bool modemStatus(uint32_t &bits) = 0;

    // The close signal shared by both threads (manual reset: stays set).
    virtual bool createCloseSignal() = 0;
    virtual void signalClose() = 0;
    virtual void destroyCloseSignal() = 0;

    // The reader waits for received bytes and line events; the writer writes
    // queued blocks whole, in order, and keeps `sendDataEmpty` up to date.
    virtual bool startReader(NoticeSink sink) = 0;
    virtual bool startWriter(NoticeSink sink, std::shared_ptr<std::atomic<bool>> sendDataEmpty) = 0;
    // Hands a block to the writer; false when the writer is not there (any more).
    virtual bool queueWrite(std::vector<char> block) = 0;
    // Wait (bounded) for a thread to end after signalClose(), and forget it.
    virtual void finishReader(std::chrono::milliseconds wait) = 0;
    virtual void finishWriter(std::chrono::milliseconds wait) = 0;
    virtual bool hasReader() const = 0;
    virtual bool hasWriter() const = 0;

    // The system's own words (UTF-8) on why the last failed call of open,
    // setQueueSizes, setLineSettings, createCloseSignal, startReader or
    // startWriter failed ("No such file or directory"); empty when it gave
    // none.
    virtual std::string lastError() const = 0;
};

// The port implementation of the system the program runs on.
std::unique_ptr<SerialPort> createSerialPort();

} // namespace zorv
