/*
 * Stands between the component and the real port: calls are passed on to a port made by
 * createSerialPort, and those a test wants to check are noted in a shared Log on the way. Steps
 * that can be made to fail go through injected(), which also decides whose reason lastError()
 * gives. The log belongs to the test as well as to the port, so it can be read after the port is
 * gone.
 */
#pragma once

#include "flasher/serial/SerialPort.h"

#include <memory>
#include <string>
#include <vector>

// Wraps the system's port and writes down what the component asks of it; can
// make one step of the start fail, with InjectedReason as the system's word.
class RecordingPort : public zorv::SerialPort
{
public:
    enum class FailAt { Nothing, QueueSizes, LineSettings, CloseSignal, Reader, Writer };
    static constexpr const char *InjectedReason = "refused by the test";

    struct Log
    {
        std::vector<zorv::LineSettings> lineSettings;
        std::vector<uint32_t> eventMasks;
        std::vector<zorv::Timeouts> timeouts;
        std::vector<uint32_t> escapes;
        std::vector<uint32_t> purges;
        std::vector<std::string> steps;

        // Empties the lists but keeps the same object, so the test and the port go on sharing it.
        void clear() { *this = Log(); }
    };

    RecordingPort(std::shared_ptr<Log> log, FailAt failAt)
        : m_inner(zorv::createSerialPort()), m_log(std::move(log)), m_failAt(failAt)
    {
    }

    OpenResult open(const std::string &name) override { return m_inner->open(name); }
    void close() override
    {
        m_log->steps.push_back("close");
        m_inner->close();
    }
    bool isOpen() const override { return m_inner->isOpen(); }
    std::intptr_t nativeHandle() const override { return m_inner->nativeHandle(); }
    bool setQueueSizes(uint32_t in, uint32_t out) override
    {
        // The check comes first: when this step is to fail, the real port is not asked.
        return !injected(FailAt::QueueSizes) && m_inner->setQueueSizes(in, out);
    }
    bool purge(uint32_t flags) override
    {
        m_log->purges.push_back(flags);
        return m_inner->purge(flags);
    }
    bool setLineSettings(const zorv::LineSettings &s) override
    {
        m_log->lineSettings.push_back(s);
        // Here the real port is given the settings before the failure is reported, unlike in the
        // other steps, so a start refused at this point may already have changed the line.
        return m_inner->setLineSettings(s) && !injected(FailAt::LineSettings);
    }
    bool setEventMask(uint32_t mask) override
    {
        m_log->eventMasks.push_back(mask);
        return m_inner->setEventMask(mask);
    }
    bool setTimeouts(const zorv::Timeouts &t) override
    {
        m_log->timeouts.push_back(t);
        return m_inner->setTimeouts(t);
    }
    bool escapeFunction(uint32_t f) override
    {
        m_log->escapes.push_back(f);
        return m_inner->escapeFunction(f);
    }
    bool modemStatus(uint32_t &bits) override { return m_inner->modemStatus(bits); }
    bool createCloseSignal() override
    {
        return !injected(FailAt::CloseSignal) && m_inner->createCloseSignal();
    }
    void signalClose() override { m_inner->signalClose(); }
    void destroyCloseSignal() override { m_inner->destroyCloseSignal(); }
    bool startReader(zorv::NoticeSink sink) override
    {
        return !injected(FailAt::Reader) && m_inner->startReader(std::move(sink));
    }
    bool startWriter(zorv::NoticeSink sink, std::shared_ptr<std::atomic<bool>> flag) override
    {
        return !injected(FailAt::Writer) && m_inner->startWriter(std::move(sink), std::move(flag));
    }
    bool queueWrite(std::vector<char> block) override { return m_inner->queueWrite(std::move(block)); }
    void finishReader(std::chrono::milliseconds wait) override
    {
        // Whether a thread exists is noted before finishReader is passed on, because that call is
        // what ends it.
        m_log->steps.push_back(m_inner->hasReader() ? "finishReader(running)" : "finishReader");
        m_inner->finishReader(wait);
    }
    void finishWriter(std::chrono::milliseconds wait) override
    {
        m_log->steps.push_back(m_inner->hasWriter() ? "finishWriter(running)" : "finishWriter");
        m_inner->finishWriter(wait);
    }
    bool hasReader() const override { return m_inner->hasReader(); }
    bool hasWriter() const override { return m_inner->hasWriter(); }
    std::string lastError() const override { return m_injected ? InjectedReason : m_inner->lastError(); }

private:
    bool injected(FailAt step)
    {
        // Set anew by each step that asks, so lastError() gives the injected reason only until
        // another such step passes.
        m_injected = m_failAt == step;
        return m_injected;
    }

    std::unique_ptr<zorv::SerialPort> m_inner;
    std::shared_ptr<Log> m_log;
    FailAt m_failAt;
    bool m_injected = false;
};
