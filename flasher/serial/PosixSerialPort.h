#pragma once

#include "flasher/serial/LinkThread.h"
#include "flasher/serial/SerialPort.h"

namespace zorv::posix {

struct PortState;

// A serial port on a POSIX system: termios for the line, poll() in the link
// threads, a pipe as the close signal.
class PosixSerialPort final : public SerialPort
{
public:
    PosixSerialPort();
    ~PosixSerialPort() override;

    OpenResult open(const std::string &name) override;
    void close() override;
    bool isOpen() const override;
    std::intptr_t nativeHandle() const override;

    bool setQueueSizes(uint32_t inSize, uint32_t outSize) override;
    bool purge(uint32_t flags) override;
    bool setLineSettings(const LineSettings &settings) override;
    bool setEventMask(uint32_t mask) override;
    bool setTimeouts(const Timeouts &timeouts) override;
    bool escapeFunction(uint32_t function) override;
    bool modemStatus(uint32_t &bits) override;

    bool createCloseSignal() override;
    void signalClose() override;
    void destroyCloseSignal() override;

    bool startReader(NoticeSink sink) override;
    bool startWriter(NoticeSink sink, std::shared_ptr<std::atomic<bool>> sendDataEmpty) override;
    bool queueWrite(std::vector<char> block) override;
    void finishReader(std::chrono::milliseconds wait) override;
    void finishWriter(std::chrono::milliseconds wait) override;
    bool hasReader() const override { return m_reader.isStarted(); }
    bool hasWriter() const override { return m_writer.isStarted(); }
    std::string lastError() const override { return m_lastError; }

private:
    // Records the system's text for `error` and returns false.
    bool fail(int error);

    std::shared_ptr<PortState> m_state;
    std::string m_lastError;
    LinkThread m_reader;
    LinkThread m_writer;
};

// The device path a port name stands for: the name itself when it holds a
// "/", otherwise the name in /dev.
std::string devicePath(const std::string &name);

} // namespace zorv::posix
