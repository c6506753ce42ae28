// The port layer on its own, below the component: the same cases on Linux
// against a pseudo-terminal and, cross-built, under wine against a COM port
// that wine maps to one.
#include "DeviceEnd.h"

#include "flasher/serial/SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zorv::Notice;
using zorv::SerialPort;

// What the link threads report, in order; safe to call from any thread.
class Notices
{
public:
    struct Entry
    {
        Notice notice;
        uint32_t value;
        std::string data;
    };

    zorv::NoticeSink sink()
    {
        return [this](Notice notice, uint32_t value, const char *data, std::size_t size) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back({notice, value, data ? std::string(data, size) : std::string()});
            m_changed.notify_all();
            return true;
        };
    }

    // Waits (10 s at most) until `done` holds for the log.
    bool waitFor(const std::function<bool(const std::vector<Entry> &)> &done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return done(m_log); });
    }

    std::vector<Entry> log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

    static int count(const std::vector<Entry> &log, Notice notice)
    {
        return int(
            std::count_if(log.begin(), log.end(), [notice](const Entry &e) { return e.notice == notice; }));
    }

    static std::string received(const std::vector<Entry> &log)
    {
        std::string all;
        for (const Entry &e : log) {
            if (e.notice == Notice::GotData)
                all += e.data;
        }
        return all;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_log;
};

// The line the flasher runs: 115200 baud, 8N1, no flow control, DTR and RTS low.
zorv::LineSettings flasherLine()
{
    zorv::LineSettings s;
    s.baudRate = 115200;
    s.flags = zorv::lineflag::Binary | zorv::lineflag::TxContinueOnXoff;
    return s;
}

constexpr uint32_t AllPurges =
    zorv::purge::TxAbort | zorv::purge::RxAbort | zorv::purge::TxClear | zorv::purge::RxClear;

// An open port set up as the component sets it up, with the device end of its line.
class SerialLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        device = DeviceEnd::create(why);
        if (!device)
            GTEST_SKIP() << why;
        port = zorv::createSerialPort();
        ASSERT_EQ(port->open(device->portName()), SerialPort::OpenResult::Ok) << port->lastError();
        ASSERT_TRUE(port->setQueueSizes(1024, 1024)) << port->lastError();
        port->purge(AllPurges);
        setReadInterval(10);
        ASSERT_TRUE(port->setLineSettings(flasherLine())) << port->lastError();
        port->setEventMask(zorv::event::Rlsd | zorv::event::Err | zorv::event::Ring);
        ASSERT_TRUE(port->createCloseSignal()) << port->lastError();
    }

    void TearDown() override
    {
        if (port)
            port->close();
    }

    void setReadInterval(uint32_t ms)
    {
        zorv::Timeouts t;
        t.readInterval = ms;
        ASSERT_TRUE(port->setTimeouts(t));
    }

    // Starts both threads and waits for the writer's first "queue drained".
    void start()
    {
        ASSERT_TRUE(port->startReader(notices.sink())) << port->lastError();
        ASSERT_TRUE(port->startWriter(notices.sink(), empty)) << port->lastError();
        ASSERT_TRUE(
            notices.waitFor([](const auto &log) { return Notices::count(log, Notice::SendDataEmpty); }));
    }

    // Stops the threads and closes the port, as the component's stop does.
    void stop()
    {
        port->signalClose();
        port->purge(zorv::purge::RxAbort | zorv::purge::RxClear);
        port->finishReader(std::chrono::milliseconds(zorv::ThreadStopWaitMs));
        port->purge(zorv::purge::TxAbort | zorv::purge::TxClear);
        port->finishWriter(std::chrono::milliseconds(zorv::ThreadStopWaitMs));
        port->destroyCloseSignal();
        port->close();
    }

    bool waitForReceived(std::size_t size)
    {
        return notices.waitFor([size](const auto &log) { return Notices::received(log).size() >= size; });
    }

    // Declared before the port: the threads' sink must outlive them.
    Notices notices;
    std::shared_ptr<std::atomic<bool>> empty = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<DeviceEnd> device;
    std::unique_ptr<SerialPort> port;
};

TEST(SerialPortOpen, MissingPortRefusedWithTheSystemsReason)
{
    auto port = zorv::createSerialPort();
    EXPECT_EQ(port->open(missingPortName()), SerialPort::OpenResult::CannotOpen);
    EXPECT_FALSE(port->lastError().empty());
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->queueWrite({'x'}));
}

TEST_F(SerialLink, HeldPortRefusedUntilReleased)
{
    std::string why;
    if (!portsHeldExclusively(why))
        GTEST_SKIP() << why;
    auto other = zorv::createSerialPort();
    EXPECT_NE(other->open(device->portName()), SerialPort::OpenResult::Ok);
    EXPECT_FALSE(other->lastError().empty());
    port->close();
    EXPECT_EQ(other->open(device->portName()), SerialPort::OpenResult::Ok) << other->lastError();
}

TEST_F(SerialLink, WriterSendsBlocksWholeInOrderAndSaysWhenDrained)
{
    EXPECT_FALSE(port->queueWrite({'x'}));
    start();
    ASSERT_TRUE(port->queueWrite({'A', 'T', '+', 'C', 'o', 'n', 'n', 'e', 'c', 't', '\r', '\n'}));
    const std::string second = "CN+CheckLib\r\n";
    ASSERT_TRUE(port->queueWrite(std::vector<char>(second.begin(), second.end())));
    EXPECT_EQ(device->receive(25), "AT+Connect\r\nCN+CheckLib\r\n");
    ASSERT_TRUE(
        notices.waitFor([](const auto &log) { return Notices::count(log, Notice::SendDataEmpty) >= 2; }));
    EXPECT_TRUE(*empty);
    EXPECT_EQ(Notices::count(notices.log(), Notice::RequestHangup), 0);
    stop();
    EXPECT_FALSE(port->queueWrite({'x'}));
}

struct ReplyCase
{
    const char *name;
    std::string reply;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class SerialLinkReply : public SerialLink, public ::testing::WithParamInterface<ReplyCase>
{
};

// A reply written at once is read whole: one notice when it fits the read
// buffer, reads of at most the buffer's size when it does not.
TEST_P(SerialLinkReply, ArrivesWholeInReadsOfTheBuffersSize)
{
    start();
    const std::string &reply = GetParam().reply;
    ASSERT_TRUE(device->send(reply));
    ASSERT_TRUE(waitForReceived(reply.size()));
    const auto log = notices.log();
    EXPECT_EQ(Notices::received(log), reply);
    const int reads = Notices::count(log, Notice::GotData);
    if (reply.size() <= zorv::ReadBufferSize) {
        EXPECT_EQ(reads, 1);
    }
    for (const auto &e : log) {
        if (e.notice == Notice::GotData) {
            EXPECT_LE(e.data.size(), zorv::ReadBufferSize);
            EXPECT_EQ(e.value, e.data.size());
        }
    }
    EXPECT_EQ(Notices::count(log, Notice::RequestHangup), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialLinkReply,
                         ::testing::Values(ReplyCase{"OneReply", "ACK+CheckLib\x12\x34\r\n"},
                                           ReplyCase{"ZeroBytesKept", std::string("A\0B\0\0C", 6)},
                                           ReplyCase{"OneByte", "\x06"},
                                           ReplyCase{"LongerThanTheBuffer", std::string(6000, '\x5a')}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SerialLink, PiecesWithinTheIntervalJoin)
{
    // A long interval, so the gap between the pieces stays far inside it even
    // on a busy machine.
    setReadInterval(2000);
    start();
    ASSERT_TRUE(device->send("ACK+"));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(device->send("Connect\r\n"));
    ASSERT_TRUE(waitForReceived(13));
    const auto log = notices.log();
    EXPECT_EQ(Notices::count(log, Notice::GotData), 1);
    EXPECT_EQ(Notices::received(log), "ACK+Connect\r\n");
}

// Read "as bytes arrive" (interval and multiplier at their no-limit value):
// a piece is handed on without waiting for more or for a quiet line, and a
// burst still comes in reads of at most the buffer's size.
TEST_F(SerialLink, BytesAsTheyArriveAreHandedOnAtOnce)
{
    zorv::Timeouts t;
    t.readInterval = zorv::MaxDword;
    t.readTotalMultiplier = zorv::MaxDword;
    t.readTotalConstant = zorv::MaxDword - 1;
    ASSERT_TRUE(port->setTimeouts(t));
    start();
    ASSERT_TRUE(device->send("ACK+"));
    ASSERT_TRUE(waitForReceived(4));
    ASSERT_TRUE(device->send("Connect\r\n"));
    ASSERT_TRUE(waitForReceived(13));
    const std::string burst(6000, '\x5a');
    ASSERT_TRUE(device->send(burst));
    ASSERT_TRUE(waitForReceived(13 + burst.size()));
    const auto log = notices.log();
    EXPECT_EQ(Notices::received(log), "ACK+Connect\r\n" + burst);
    for (const auto &e : log) {
        if (e.notice == Notice::GotData) {
            EXPECT_LE(e.data.size(), zorv::ReadBufferSize);
        }
    }
    EXPECT_EQ(Notices::count(log, Notice::RequestHangup), 0);
    stop();
    EXPECT_FALSE(port->hasReader());
}

// A pseudo-terminal has no modem lines and counts no line events: Linux keeps
// no counters for it, and wine fails every event wait on it as not supported.
// So neither the order of event and data notices nor the event wait after a
// mask rewrite can be seen here. What can be seen: the reader takes a line
// without events for a quiet line, not a broken one, and reads on, also after
// the owner rewrites the event mask while it runs.
TEST_F(SerialLink, LineWithoutEventsIsReadOnWithoutHangup)
{
    start();
    ASSERT_TRUE(device->send("first"));
    ASSERT_TRUE(waitForReceived(5));
    port->setEventMask(zorv::event::RxChar | zorv::event::TxEmpty | zorv::event::Cts | zorv::event::Dsr |
                       zorv::event::Rlsd | zorv::event::Break | zorv::event::Err | zorv::event::Ring);
    ASSERT_TRUE(device->send("second"));
    ASSERT_TRUE(waitForReceived(11));
    const auto log = notices.log();
    EXPECT_EQ(Notices::received(log), "firstsecond");
    EXPECT_EQ(Notices::count(log, Notice::RequestHangup), 0);
    EXPECT_EQ(Notices::count(log, Notice::ReceiveError), 0);
    // Whether the query succeeds (Linux) or fails (wine), a line without
    // modem lines reads as none raised.
    uint32_t bits = 0xFFFFFFFF;
    port->modemStatus(bits);
    EXPECT_EQ(bits, 0u);
}

class SerialLinkStop : public SerialLink, public ::testing::WithParamInterface<bool>
{
};

// Both threads end within the stop, also with a read waiting inside a long
// interval: the port is then free for another opener at once (a thread let go
// would still hold it).
TEST_P(SerialLinkStop, EndsBothThreadsAndFreesThePort)
{
    const bool readPending = GetParam();
    if (readPending)
        setReadInterval(60000);
    start();
    if (readPending) {
        ASSERT_TRUE(device->send("partial"));
        // Time for the bytes to reach the read; the case holds either way.
        std::this_thread::sleep_for(100ms);
    }
    stop();
    EXPECT_FALSE(port->hasReader());
    EXPECT_FALSE(port->hasWriter());
    EXPECT_EQ(Notices::count(notices.log(), Notice::RequestHangup), 0);
    auto other = zorv::createSerialPort();
    EXPECT_EQ(other->open(device->portName()), SerialPort::OpenResult::Ok) << other->lastError();
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialLinkStop, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "ReadPending" : "Idle"; });

class SerialLinkRate : public SerialLink, public ::testing::WithParamInterface<uint32_t>
{
};

// A rate the port takes is the rate its line runs at; one it cannot run at
// is refused with a reason, never kept silently. Which of the two depends on
// the system: Linux takes any rate on a pseudo-terminal, wine only those it
// has a constant for. Rate 0 is refused everywhere.
TEST_P(SerialLinkRate, ARateTakenIsTheRateTheLineRuns)
{
    zorv::LineSettings s = flasherLine();
    s.baudRate = GetParam();
    const bool taken = port->setLineSettings(s);
    if (taken) {
        EXPECT_NE(s.baudRate, 0u);
        EXPECT_EQ(lineRate(*port), s.baudRate);
    } else {
        EXPECT_FALSE(port->lastError().empty());
    }
    // Refused or not, the port stays usable at a rate it runs.
    ASSERT_TRUE(port->setLineSettings(flasherLine())) << port->lastError();
    start();
    ASSERT_TRUE(device->send("OK"));
    EXPECT_TRUE(waitForReceived(2));
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialLinkRate, ::testing::Values(115200u, 9600u, 57600u, 14400u, 7200u, 0u));

} // namespace
