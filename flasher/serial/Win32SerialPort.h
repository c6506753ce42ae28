#pragma once

#include "flasher/serial/LinkThread.h"
#include "flasher/serial/SerialPort.h"

namespace zorv::win32 {

struct PortState;

// A serial port on Windows: the communications API with overlapped reads,
// writes and event waits; a manual-reset event as the close signal.
class Win32SerialPort final : public SerialPort
{
public:
    Win32SerialPort();
    ~Win32SerialPort() override;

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
    // Records the system's text for `error` (a GetLastError() code) and returns false.
    bool fail(unsigned long error);

    std::shared_ptr<PortState> m_state;
    std::string m_lastError;
    LinkThread m_reader;
    LinkThread m_writer;
};

} // namespace zorv::win32
