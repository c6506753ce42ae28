#pragma once

#include "flasher/serial/SerialPort.h"

#include <QByteArray>

#include <string>
#include <utility>

// A port inside the test's own process with a device behind it that answers
// the connect command and nothing else: a flasher connects to it on every
// system, with no terminal and no stand-in.
class AnsweringPort : public zorv::SerialPort
{
public:
    // The twelve bytes the device gives as its name.
    static QByteArray deviceName() { return QByteArray(12, 'D'); }

    OpenResult open(const std::string &) override
    {
        m_open = true;
        return OpenResult::Ok;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::intptr_t nativeHandle() const override { return 0; }
    bool setQueueSizes(uint32_t, uint32_t) override { return true; }
    bool purge(uint32_t) override { return true; }
    bool setLineSettings(const zorv::LineSettings &) override { return true; }
    bool setEventMask(uint32_t) override { return true; }
    bool setTimeouts(const zorv::Timeouts &) override { return true; }
    bool escapeFunction(uint32_t) override { return true; }
    bool modemStatus(uint32_t &bits) override
    {
        bits = 0;
        return true;
    }
    bool createCloseSignal() override { return true; }
    void signalClose() override {}
    void destroyCloseSignal() override {}
    bool startReader(zorv::NoticeSink sink) override
    {
        m_sink = std::move(sink);
        return true;
    }
    bool startWriter(zorv::NoticeSink, std::shared_ptr<std::atomic<bool>>) override { return true; }
    bool queueWrite(std::vector<char> block) override
    {
        m_received.append(block.data(), qsizetype(block.size()));
        if (!m_received.endsWith("\r\n"))
            return true;
        const QByteArray command = std::exchange(m_received, QByteArray());
        if (command != "AT+Connect\r\n")
            return true;
        // The answer reaches the component as the reader would hand it over.
        const QByteArray name = deviceName();
        unsigned sum = 0;
        for (char c : name)
            sum += quint8(c);
        const QByteArray reply = "ACK+Connect" + name + char(sum & 0xFF) + "\r\n";
        if (m_sink)
            m_sink(zorv::Notice::GotData, 0, reply.constData(), std::size_t(reply.size()));
        return true;
    }
    void finishReader(std::chrono::milliseconds) override { m_sink = nullptr; }
    void finishWriter(std::chrono::milliseconds) override {}
    bool hasReader() const override { return bool(m_sink); }
    bool hasWriter() const override { return m_open; }
    std::string lastError() const override { return {}; }

private:
    bool m_open = false;
    zorv::NoticeSink m_sink;
    QByteArray m_received;
};
