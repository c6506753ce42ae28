/*
 * Runs the serial component against a pseudo-terminal, with RecordingPort between it and the
 * system's port. What the component writes is read at the master end; what the master sends comes
 * back as signals, which Recorder collects in order. Those signals are queued to the main thread,
 * so a test sees them only while waitFor or processEvents runs the event loop. The fixture sets
 * the component up like the flasher, and a test changes settings or failAt before it calls
 * start(). The shared log tells which calls reached the port, and the slave descriptor tells what
 * the terminal itself took.
 */
#include "flasher/serial/ZorvComm.h"
#include "PtyPair.h"
#include "PtySpeed.h"
#include "RecordingPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>

namespace {

// Labels under which Recorder files the five signals. The tests compare them by name, so they only
// have to differ from one another.
constexpr int Notice_Data = 0x0401;
constexpr int Notice_Error = 0x0402;
constexpr int Notice_Hangup = 0x0403;
constexpr int Notice_Modem = 0x0404;
constexpr int Notice_Empty = 0x0405;

// Runs the event loop until the condition holds. Without processEvents the queued notices would
// never reach Recorder, and a condition on its counts could not come true. The condition is tested
// before the deadline, so it gets at least one look even with a time-out of 0.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Gives the processor away between looks, since processEvents returns at once when nothing
        // is queued.
        QThread::msleep(1);
    }
    return true;
}

// Everything the component emits, in order.
struct Recorder
{
    struct Entry
    {
        int notice;
        QByteArray data;
        bool onOwnerThread;
        // Whether a zero byte follows the last data byte. A QByteArray laid over a raw buffer need
        // not end in one, so this is recorded for receivers that treat the block as a C string.
        bool zeroAfterData;
    };
    std::vector<Entry> log;

    void attach(TZorvComm &comm)
    {
        // The lambdas are connected without a receiver object, so they run directly in the thread
        // that emits the signal. That is what makes the thread comparison meaningful. They hold a
        // pointer to this Recorder, which must therefore stay where it is while signals can come.
        auto add = [this](int notice, const QByteArray &data = {}) {
            log.push_back({notice, data, QThread::currentThread() == QCoreApplication::instance()->thread(),
                           data.constData()[data.size()] == '\0'});
        };
        QObject::connect(&comm, &TZorvComm::OnReceiveData,
                         [add](const QByteArray &b) { add(Notice_Data, b); });
        QObject::connect(&comm, &TZorvComm::OnReceiveError, [add](quint32) { add(Notice_Error); });
        QObject::connect(&comm, &TZorvComm::OnModemStateChange, [add](quint32) { add(Notice_Modem); });
        QObject::connect(&comm, &TZorvComm::OnRequestHangup, [add] { add(Notice_Hangup); });
        QObject::connect(&comm, &TZorvComm::OnSendDataEmpty, [add] { add(Notice_Empty); });
    }
    int count(int notice) const
    {
        return int(
            std::count_if(log.begin(), log.end(), [notice](const Entry &e) { return e.notice == notice; }));
    }
    // Joins the data blocks in order of arrival, so a test can check the byte stream however the
    // reads split it.
    QByteArray received() const
    {
        QByteArray all;
        for (const Entry &e : log) {
            if (e.notice == Notice_Data)
                all += e.data;
        }
        return all;
    }
};

// The settings the flasher's window gives its port before each start.
void configureLikeFlasher(TZorvComm &c, const QString &port)
{
    c.setBuffInSize(1024);
    c.setBuffOutSize(1024);
    c.setPurgeTxAbort(true);
    c.setPurgeRxAbort(true);
    c.setPurgeTxClear(true);
    c.setPurgeRxClear(true);
    c.setWait_Mask({TWait_Mask::mEV_RXCHAR, TWait_Mask::mEV_TXEMPTY, TWait_Mask::mEV_CTS, TWait_Mask::mEV_DSR,
                    TWait_Mask::mEV_RLSD, TWait_Mask::mEV_BREAK, TWait_Mask::mEV_ERR, TWait_Mask::mEV_RING});
    c.setOutx_XonXoffFlow(false);
    c.setInx_XonXoffFlow(false);
    c.setDtrControl(TDtrControl::DtrDisable);
    c.setRtsControl(TRtsControl::RtsDisable);
    c.setCommName(port);
    c.setBaudRate(115200);
    c.setStopBits(TStopBits::_1);
    c.setByteSize(TByteSize::_8);
    c.setParity(TParity::None);
    // With this interval a block ends after 10 ms of quiet. Tests that need a read to stay open,
    // or to end without bytes, set their own value before start().
    c.setReadIntervalTimeout(10);
}

// A configured but closed component on a fresh pseudo-terminal. Leaving the start to the test lets
// it alter settings first and look at the closed state.
class ZorvCommLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        log = std::make_shared<RecordingPort::Log>();
        comm = std::make_unique<TZorvComm>();
        // The factory reads failAt when the component asks for a port, not when the factory is
        // set. A test can so make one start fail and let the next one through, with both noted in
        // the same log.
        comm->setPortFactory([this] { return std::make_unique<RecordingPort>(log, failAt); });
        configureLikeFlasher(*comm, QString::fromStdString(pty.path));
        rec.attach(*comm);
    }

    // Starts and waits for the writer's first "queue drained" notice.
    void start()
    {
        // The writer reports an empty queue once when it begins, so after this wait both threads
        // have been started and one Notice_Empty stands in the record. Later counts in the tests
        // include that one.
        ASSERT_TRUE(comm->StartComm());
        ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Empty) >= 1; }));
    }

    // Members go in reverse order, so the component is destroyed, and its link stopped, while the
    // terminal and the values its factory uses still exist.
    PtyPair pty;
    std::shared_ptr<RecordingPort::Log> log;
    RecordingPort::FailAt failAt = RecordingPort::FailAt::Nothing;
    std::unique_ptr<TZorvComm> comm;
    Recorder rec;
};

TEST_F(ZorvCommLink, StartOnOpenPortChangesNothing)
{
    start();
    const qintptr handle = comm->Handle();
    const std::size_t stateWrites = log->lineSettings.size();
    // A name that no port has: if the second StartComm opened anything, it would fail or change
    // the handle. The count of line settings written shows that the running port was not set up
    // again either.
    comm->setCommName(QStringLiteral("elsewhere"));
    EXPECT_TRUE(comm->StartComm());
    EXPECT_EQ(comm->Handle(), handle);
    EXPECT_EQ(log->lineSettings.size(), stateWrites);
    ASSERT_TRUE(comm->WriteCommData(QByteArray("still here")));
    EXPECT_EQ(pty.receive(10), "still here");
}

TEST_F(ZorvCommLink, WritesRefusedWhileClosedOrEmpty)
{
    EXPECT_FALSE(comm->WriteCommData("x", 1));
    start();
    EXPECT_FALSE(comm->WriteCommData("x", 0));
    EXPECT_FALSE(comm->WriteCommData(nullptr, 4));
    EXPECT_FALSE(comm->WriteCommData(QByteArray()));
    EXPECT_FALSE(comm->WriteCommData(QByteArray(70000, 'a'))); // beyond the 16-bit count
    // A refused write must not count as queued data, or an owner waiting for the queue to drain
    // would wait for a block that was never taken.
    EXPECT_TRUE(comm->SendDataEmpty());
    // Nothing of the refused writes reaches the line: the next block comes first.
    ASSERT_TRUE(comm->WriteCommData("OK", 2));
    EXPECT_EQ(pty.receive(2), "OK");
    comm->StopComm();
    EXPECT_FALSE(comm->WriteCommData("x", 1));
}

TEST_F(ZorvCommLink, NoticesArriveInOrderOnTheOwnerThread)
{
    // StartComm is called directly because start() would run the event loop, and the next check
    // needs a moment at which no queued notice can have been delivered.
    ASSERT_TRUE(comm->StartComm());
    // Notices are queued: none is raised inside the call that caused it.
    EXPECT_TRUE(rec.log.empty());
    ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Empty) == 1; }));
    EXPECT_EQ(rec.log.front().notice, Notice_Empty);

    ASSERT_TRUE(comm->WriteCommData("AT+Connect\r\n", 12));
    ASSERT_TRUE(comm->WriteCommData(QByteArray("CN+CheckLib\r\n")));
    EXPECT_EQ(pty.receive(25), "AT+Connect\r\nCN+CheckLib\r\n");
    // The two blocks may drain together or one after the other, so one or two notices can follow
    // the one from the start. Only the lower bound of 2 is certain.
    ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Empty) >= 2; }));
    EXPECT_TRUE(comm->SendDataEmpty());

    ASSERT_TRUE(pty.send("ACK+CheckLib\x12\x34\r\n"));
    // The reply is 16 bytes: 12 of text, the two bytes 0x12 and 0x34, and CR LF.
    ASSERT_TRUE(waitFor([this] { return rec.received().size() == 16; }));
    EXPECT_EQ(rec.log.back().notice, Notice_Data);
    for (const auto &e : rec.log)
        EXPECT_TRUE(e.onOwnerThread);
    EXPECT_EQ(rec.count(Notice_Hangup), 0);
}

// One block sent by the device and the two ways the component hands it on: the signal carries the
// bytes in full, while GetInBuffer gives text that ends before the first zero.
struct BlockCase
{
    const char *name;
    std::string sent;
    bool ignoreNullChar;
    QByteArray delivered;
    QByteArray finBuffer;
};

class ZorvCommBlocks : public ZorvCommLink, public ::testing::WithParamInterface<BlockCase>
{
};

// The wait asks for exactly one data notice, so a block split over two reads could fail here. Each
// block is sent in a single write and is far shorter than the 10 ms interval would split.
TEST_P(ZorvCommBlocks, DeliveredWholeWithTextUpToFirstZero)
{
    const BlockCase &c = GetParam();
    comm->setIgnoreNullChar(c.ignoreNullChar);
    start();
    ASSERT_TRUE(pty.send(c.sent));
    ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Data) == 1; }));
    const auto &e = *std::find_if(rec.log.begin(), rec.log.end(),
                                  [](const Recorder::Entry &x) { return x.notice == Notice_Data; });
    EXPECT_EQ(e.data, c.delivered);
    EXPECT_TRUE(e.zeroAfterData);
    // The first call takes the text out, so the second finds nothing. For ZeroInside the signal
    // carries all six bytes, while this first call returns the two letters AB.
    EXPECT_EQ(comm->GetInBuffer(), c.finBuffer);
    EXPECT_EQ(comm->GetInBuffer(), QByteArray());
}

// Strings with zeros inside are given with their length, because a plain literal would be cut at
// the first zero. With setIgnoreNullChar the zeros are dropped before delivery: four bytes sent in
// ZerosDiscarded, two delivered.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZorvCommBlocks,
    ::testing::Values(BlockCase{"Plain", "ACK+Complete\r\n", false, "ACK+Complete\r\n", "ACK+Complete\r\n"},
                      BlockCase{"ZeroInside", std::string("AB\0CD\0", 6), false, QByteArray("AB\0CD\0", 6),
                                "AB"},
                      BlockCase{"ZeroFirst", std::string("\0XY", 3), false, QByteArray("\0XY", 3), ""},
                      BlockCase{"FlowBytesPassUntouched", "\x11\x13\xff\r\n", false, "\x11\x13\xff\r\n",
                                "\x11\x13\xff\r\n"},
                      BlockCase{"ZerosDiscarded", std::string("A\0B\0", 4), true, "AB", "AB"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ZorvCommLink, OneReplyWrittenAtOnceIsOneEvent)
{
    start();
    // Twelve characters of text, one data byte and CR LF make the 15 bytes waited for below.
    const std::string reply = std::string("ACK+Write32B") + char(0x5A) + "\r\n";
    ASSERT_TRUE(pty.send(reply));
    ASSERT_TRUE(waitFor([this] { return rec.received().size() >= 15; }));
    EXPECT_EQ(rec.count(Notice_Data), 1);
    EXPECT_EQ(rec.received(), QByteArray::fromStdString(reply));
}

TEST_F(ZorvCommLink, PiecesWithinTheIntervalJoin)
{
    // A long interval, so the gap between the pieces stays far inside it even
    // on a busy machine.
    comm->setReadIntervalTimeout(3000);
    start();
    ASSERT_TRUE(pty.send("ACK+Wr"));
    QThread::msleep(30);
    ASSERT_TRUE(pty.send("ite32B\x5A\r\n"));
    // The read ends only after 3000 ms of quiet following the second piece, so the limit is raised
    // above the usual 10 s to leave room. The pieces are 6 and 9 bytes long, 15 together.
    ASSERT_TRUE(waitFor([this] { return rec.received().size() >= 15; }, 20000));
    EXPECT_EQ(rec.count(Notice_Data), 1);
}

TEST_F(ZorvCommLink, StopDiscardsQueuedBlocks)
{
    start();
    // The device end reads nothing: the pseudo-terminal fills and the writer
    // waits inside the first blocks while the marker block is still queued.
    const QByteArray filler(60000, 'f');
    // Each filler stays below the 65535 bytes a single write can count, so it takes four of them,
    // 240000 bytes, to be sure that the terminal fills up and the writer gets stuck.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(comm->WriteCommData(filler));
    ASSERT_TRUE(comm->WriteCommData(QByteArray("MARKER")));
    EXPECT_FALSE(comm->SendDataEmpty());
    pollfd p{pty.master, POLLIN, 0};
    // Bytes at the master prove that the writer has begun to send. Stopping earlier could pass
    // without ever having interrupted a write.
    ASSERT_EQ(::poll(&p, 1, 10000), 1);

    comm->StopComm();
    EXPECT_FALSE(comm->Connected());
    EXPECT_TRUE(comm->SendDataEmpty());
    // Asks for more than was ever queued, so the loop ends by 300 ms of silence and takes all that
    // the terminal still holds. Fewer than 240000 bytes means that the blocks in the writer's
    // hands were given up, not sent to the end.
    const std::string drained = pty.receive(5 * 60000, 300);
    EXPECT_LT(drained.size(), 4u * 60000u);
    EXPECT_EQ(drained.find("MARKER"), std::string::npos);
}

struct StopCase
{
    const char *name;
    bool partialRead; // bytes waiting inside a long read interval
    bool destroy;     // destroy the component instead of StopComm
};

class ZorvCommStop : public ZorvCommLink, public ::testing::WithParamInterface<StopCase>
{
};

// Covers the four ways to end a link: by StopComm or by the destructor, each with and without a
// read that has already taken bytes.
TEST_P(ZorvCommStop, EndsThreadsAndClosesPort)
{
    const StopCase &c = GetParam();
    // Ten minutes of interval: a read that holds bytes cannot end by its own time-out during the
    // test. If the stop did not wake it, the reader would outlast the wait in finishReader.
    comm->setReadIntervalTimeout(600000);
    start();
    if (c.partialRead) {
        ASSERT_TRUE(pty.send("ACK+"));
        QThread::msleep(50);
    }
    // Kept now because Handle() gives 0 after the stop, and in the destroy cases there is no
    // component left to ask.
    const int fd = int(comm->Handle());
    ASSERT_GT(fd, 0);
    if (c.destroy) {
        comm.reset();
    } else {
        comm->StopComm();
        EXPECT_FALSE(comm->Connected());
        EXPECT_EQ(comm->Handle(), 0);
        EXPECT_TRUE(comm->SendDataEmpty());
        comm->StopComm(); // a second stop does nothing
    }
    // The whole list is compared, so both the order and the number of steps count: reader, writer,
    // then close, each once. A second StopComm that did any work would add entries. The log is
    // still here after comm.reset() because the fixture shares it.
    const std::vector<std::string> want = {"finishReader(running)", "finishWriter(running)", "close"};
    EXPECT_EQ(log->steps, want);
    // F_GETFD fails on a descriptor that is not open, so -1 shows that the port was really closed,
    // not just forgotten.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorvCommStop,
                         ::testing::Values(StopCase{"StopIdle", false, false},
                                           StopCase{"StopMidRead", true, false},
                                           StopCase{"DestroyIdle", false, true},
                                           StopCase{"DestroyMidRead", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Processor time used by all threads of the process together, in milliseconds; 1 s and 500000000
// ns give 1500. A link thread that spins shows up here even while the main thread sleeps.
double processCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class ZorvCommVanish : public ZorvCommLink, public ::testing::WithParamInterface<bool>
{
};

// When the master closes, the reader must end its pending read and report the hang-up, although
// bytes are waiting and the interval is ten minutes. The second case adds a write, so that the
// writer meets the dead line as well.
TEST_P(ZorvCommVanish, OtherEndGoneGivesHangupWithoutSpinning)
{
    const bool writeAfter = GetParam();
    comm->setReadIntervalTimeout(600000);
    start();
    ASSERT_TRUE(pty.send("ACK+Wri"));
    pty.closeMaster();
    ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Hangup) >= 1; }));
    if (writeAfter) {
        // The writer finds the line gone too, says so once and ends.
        EXPECT_TRUE(comm->WriteCommData("AT+Connect\r\n", 12));
        // The first hang-up came from the reader, the second comes from the writer.
        ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Hangup) >= 2; }));
        // The writer reports before it has fully ended, so the refusal of further writes may take
        // a moment. Until then the block offered by the condition itself may be accepted.
        ASSERT_TRUE(waitFor([this] { return !comm->WriteCommData("x", 1); }));
    }
    // The threads never stop the link by themselves.
    EXPECT_TRUE(comm->Connected());
    // No thread is left busy on the dead line.
    const double before = processCpuMs();
    QThread::msleep(500);
    // A thread looping on the dead line would use close to the full 500 ms; the limit of 100
    // leaves room for ordinary background work.
    EXPECT_LT(processCpuMs() - before, 100.0);
    comm->StopComm();
    EXPECT_FALSE(comm->Connected());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorvCommVanish, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "ThenWrite" : "MidRead"); });

// Start failures: each leaves the component closed, and a later start on a
// good port works.
struct StartFailCase
{
    const char *name;
    // What the name given to the component refers to. Only Pty is a usable port; there the failure
    // comes from failAt or from the baud rate.
    enum Port { Missing, RegularFile, NotATty, Folder, EmptyName, Pty } port;
    RecordingPort::FailAt failAt;
    const char *message; // %1: the port name
    int reasonErrno;     // the system's text for it is the reason; 0: the injected one
    quint32 baudRate = 115200;
};

class ZorvCommStartFail : public ZorvCommLink, public ::testing::WithParamInterface<StartFailCase>
{
};

// Each case fails a start, checks the error and the closed state, then starts the same component
// again on the good terminal. The second half shows that no thread, descriptor or lock of the
// failed start stays in the way.
TEST_P(ZorvCommStartFail, RaisesTwoLineErrorAndStaysClosed)
{
    const StartFailCase &c = GetParam();
    QTemporaryDir dir;
    QTemporaryFile file(dir.filePath(QStringLiteral("plain-XXXXXX")));
    ASSERT_TRUE(file.open());
    QString name;
    switch (c.port) {
    case StartFailCase::Missing:
        name = QStringLiteral("zorv-no-such-port");
        break;
    case StartFailCase::RegularFile:
        name = file.fileName();
        break;
    case StartFailCase::NotATty:
        name = QStringLiteral("/dev/null");
        break;
    case StartFailCase::Folder:
        name = dir.path();
        break;
    case StartFailCase::EmptyName:
        break;
    case StartFailCase::Pty:
        name = QString::fromStdString(pty.path);
        break;
    }
    comm->setCommName(name);
    comm->setBaudRate(c.baudRate);
    // Takes effect at the StartComm below, when the factory makes its port.
    failAt = c.failAt;
    try {
        comm->StartComm();
        FAIL() << "no error raised";
    } catch (const ECommsError &e) {
        // The name is put in by plain replacement because not every message has a %1; texts
        // without it stay as they are.
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message).replace(QStringLiteral("%1"), name));
        EXPECT_STREQ(e.what(), e.message().toStdString().c_str());
        // For real failures the reason is the system's own text for the errno. For injected ones
        // it is the fixed text that RecordingPort returns from lastError().
        const std::string reason =
            c.reasonErrno ? std::generic_category().message(c.reasonErrno) : RecordingPort::InjectedReason;
        EXPECT_EQ(e.reason(), QString::fromStdString(reason));
    }
    EXPECT_FALSE(comm->Connected());
    EXPECT_EQ(comm->Handle(), 0);
    if (c.failAt == RecordingPort::FailAt::Writer) {
        // The reader that did start was stopped before the port closed.
        const std::vector<std::string> want = {"finishReader(running)", "close"};
        EXPECT_EQ(log->steps, want);
    }

    failAt = RecordingPort::FailAt::Nothing;
    comm->setCommName(QString::fromStdString(pty.path));
    comm->setBaudRate(115200);
    start();
    ASSERT_TRUE(comm->WriteCommData("AT+Connect\r\n", 12));
    EXPECT_EQ(pty.receive(12), "AT+Connect\r\n");
}

using FA = RecordingPort::FailAt;
// A carriage return parts the two lines of a message. The texts are compared in full, so even the
// blank at the end of NotAPort counts.
constexpr const char *OpenFailed = "打开 %1 端口错误\rError opening serial port";
constexpr const char *NotAPort = "定义端口名 %1 错误\rFile handle is not a comm handle ";
// The rows follow the steps of a start: opening, the check for a terminal, queue sizes, line
// settings, close signal, reader and writer. BaudRateZero injects nothing: there the real port
// itself refuses the rate, with EINVAL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZorvCommStartFail,
    ::testing::Values(
        StartFailCase{"MissingPort", StartFailCase::Missing, FA::Nothing, OpenFailed, ENOENT},
        StartFailCase{"EmptyName", StartFailCase::EmptyName, FA::Nothing, OpenFailed, EISDIR},
        StartFailCase{"Folder", StartFailCase::Folder, FA::Nothing, OpenFailed, EISDIR},
        StartFailCase{"RegularFile", StartFailCase::RegularFile, FA::Nothing, NotAPort, ENOTTY},
        StartFailCase{"CharDeviceNotATerminal", StartFailCase::NotATty, FA::Nothing, NotAPort, ENOTTY},
        StartFailCase{"QueueSizes", StartFailCase::Pty, FA::QueueSizes,
                      "不能建立 %1 缓冲区\rCannot setup comm buffer", 0},
        // A port that does not take the baud rate cannot be opened as asked.
        StartFailCase{"LineSettingsRefused", StartFailCase::Pty, FA::LineSettings, OpenFailed, 0},
        StartFailCase{"BaudRateZero", StartFailCase::Pty, FA::Nothing, OpenFailed, EINVAL, 0},
        StartFailCase{"CloseSignal", StartFailCase::Pty, FA::CloseSignal,
                      "不能创建事件\rUnable to create event", 0},
        StartFailCase{"Reader", StartFailCase::Pty, FA::Reader,
                      "不能创建读取数据线程\rUnable to create read thread", 0},
        StartFailCase{"Writer", StartFailCase::Pty, FA::Writer,
                      "不能创建写数线程\rUnable to create write thread", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// What a property change while open writes to the port.
struct ReapplyCase
{
    // A row names one change and the number of writes of each kind it may cause. A 0 is as much a
    // demand as a 1: setting a value it already has must not touch the port.
    const char *name;
    std::function<void(TZorvComm &)> change;
    std::size_t stateWrites;
    std::size_t timeoutWrites;
    std::vector<uint32_t> escapes;
    uint32_t eventMask; // checked when state is written
};

class ZorvCommReapply : public ZorvCommLink, public ::testing::WithParamInterface<ReapplyCase>
{
};

TEST_P(ZorvCommReapply, WritesOnlyWhatChanged)
{
    const ReapplyCase &c = GetParam();
    start();
    // Drops what the start wrote, so the sizes below count the change alone.
    log->clear();
    c.change(*comm);
    EXPECT_EQ(log->lineSettings.size(), c.stateWrites);
    // Line settings and event mask are written as a pair, so one expected number serves for both.
    EXPECT_EQ(log->eventMasks.size(), c.stateWrites);
    EXPECT_EQ(log->timeouts.size(), c.timeoutWrites);
    EXPECT_EQ(log->escapes, c.escapes);
    if (c.stateWrites > 0) {
        EXPECT_EQ(log->eventMasks.back(), c.eventMask);
    }
}

// The eight events that configureLikeFlasher selects, added up: 0x001, 0x004, 0x008, 0x010, 0x020,
// 0x040, 0x080 and 0x100. The bit 0x002 is not among them.
constexpr uint32_t FlasherMask = 0x01FD;

INSTANTIATE_TEST_SUITE_P(
    Cases, ZorvCommReapply,
    ::testing::Values(
        ReapplyCase{"SameBaudRate", [](TZorvComm &c) { c.setBaudRate(115200); }, 0, 0, {}, 0},
        ReapplyCase{"NewBaudRate", [](TZorvComm &c) { c.setBaudRate(57600); }, 1, 0, {}, FlasherMask},
        ReapplyCase{"SameParity", [](TZorvComm &c) { c.setParity(TParity::None); }, 0, 0, {}, 0},
        ReapplyCase{"NewParity", [](TZorvComm &c) { c.setParity(TParity::Even); }, 1, 0, {}, FlasherMask},
        ReapplyCase{"NewXonChar", [](TZorvComm &c) { c.setXonChar(0x12); }, 1, 0, {}, FlasherMask},
        ReapplyCase{
            "NewIgnoreNullChar", [](TZorvComm &c) { c.setIgnoreNullChar(true); }, 1, 0, {}, FlasherMask},
        ReapplyCase{"WaitMaskGoesWithNextLineWrite",
                    [](TZorvComm &c) {
                        // Setting the mask alone writes nothing, as the WaitMaskAlone row shows.
                        // It reaches the port with the stop bits set next, so the mask recorded is
                        // 0x0001, the bit for a received character.
                        c.setWait_Mask({TWait_Mask::mEV_RXCHAR});
                        c.setStopBits(TStopBits::_2);
                    },
                    1,
                    0,
                    {},
                    0x0001},
        ReapplyCase{"WaitMaskAlone", [](TZorvComm &c) { c.setWait_Mask({}); }, 0, 0, {}, 0},
        ReapplyCase{"SameReadInterval", [](TZorvComm &c) { c.setReadIntervalTimeout(10); }, 0, 0, {}, 0},
        ReapplyCase{"NewReadInterval", [](TZorvComm &c) { c.setReadIntervalTimeout(5); }, 0, 1, {}, 0},
        ReapplyCase{
            "NewWriteConstant", [](TZorvComm &c) { c.setWriteTotalTimeoutConstant(50); }, 0, 1, {}, 0},
        ReapplyCase{"PlainValuesWaitForNextStart",
                    [](TZorvComm &c) {
                        // The name, the queue size and the purge choice are used by a start only,
                        // so no write is expected while the link runs.
                        c.setCommName(QStringLiteral("other"));
                        c.setBuffInSize(64);
                        c.setPurgeRxClear(false);
                    },
                    0,
                    0,
                    {},
                    0},
        ReapplyCase{"DtrEnabledEvenUnchanged", [](TZorvComm &c) { c.setDtrEnabled(true); }, 0, 0, {5}, 0},
        ReapplyCase{"RtsLowered", [](TZorvComm &c) { c.setRtsEnabled(false); }, 0, 0, {4}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ZorvCommLink, FlasherSettingsKeepDtrAndRtsLow)
{
    start();
    ASSERT_EQ(log->lineSettings.size(), 1u);
    const zorv::LineSettings &s = log->lineSettings.front();
    // Binary and continue-on-XOFF only: DTR and RTS control disabled, no flow control.
    EXPECT_EQ(s.flags, 0x0081u);
    EXPECT_EQ(s.baudRate, 115200u);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_EQ(s.xonLimit, 500);
    EXPECT_EQ(s.xoffLimit, 500);
    EXPECT_EQ(s.xonChar, 0x11);
    EXPECT_EQ(s.xoffChar, 0x13);
    EXPECT_EQ(log->eventMasks, std::vector<uint32_t>{FlasherMask});
    // All four purge choices are on, one bit each: 1 + 2 + 4 + 8 is 0x000F.
    EXPECT_EQ(log->purges.front(), 0x000Fu);
    EXPECT_EQ(log->timeouts.front(), (zorv::Timeouts{10, 0, 0, 0, 0}));
    // DtrEnabled/RtsEnabled (True) are not applied by the start.
    EXPECT_TRUE(log->escapes.empty());

    // What the line itself took, read back on the other descriptor of the pty.
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    // The mask picks out character size, parity, stop bits and RTS/CTS flow control. That only CS8
    // is left means 8 data bits, no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    // A pseudo-terminal has no modem lines: the status reads as 0.
    EXPECT_EQ(comm->GetModemState(), 0u);

    comm->setDtrEnabled(true);
    comm->setRtsEnabled(true);
    // These are the Windows escape codes: 5 raises DTR and 3 raises RTS, in the order of the two
    // calls. In the table above 4 lowers RTS.
    EXPECT_EQ(log->escapes, (std::vector<uint32_t>{5, 3}));
}

TEST_F(ZorvCommLink, DefaultsAndClosedState)
{
    // Built without the fixture's setup, so it shows the values a component has before anyone
    // configures it.
    TZorvComm fresh;
    EXPECT_EQ(fresh.CommName(), QStringLiteral("COM2"));
    EXPECT_EQ(fresh.BaudRate(), 9600u);
    EXPECT_EQ(fresh.ReadIntervalTimeout(), 100u);
    // The default mask holds three events: 0x0020 for carrier detect, 0x0080 for line errors and
    // 0x0100 for ring.
    EXPECT_EQ(fresh.Wait_Mask().bits(), 0x01A0u);
    EXPECT_EQ(fresh.DtrControl(), TDtrControl::DtrEnable);
    EXPECT_TRUE(fresh.Outx_XonXoffFlow());
    EXPECT_EQ(fresh.Version(), QStringLiteral("v3.10 2020.6.16"));
    EXPECT_FALSE(fresh.Connected());
    EXPECT_TRUE(fresh.SendDataEmpty());
    EXPECT_EQ(fresh.GetModemState(), 0u);
    EXPECT_EQ(fresh.GetInBuffer(), QByteArray());
    fresh.StopComm();
    EXPECT_FALSE(fresh.Connected());
}

TEST_F(ZorvCommLink, PortHeldExclusivelyOnlyWhileOpen)
{
    int exclusive = -1;
    start();
    // The exclusive mark belongs to the terminal, not to one descriptor, so it can be asked for
    // through the slave that the test holds.
    ASSERT_EQ(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    comm->StopComm();
    // The device end still holds the terminal: the mark must not outlive the link.
    ASSERT_EQ(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

// Who else holds the port. The kernel's exclusive mark alone lets the
// superuser in (the tests run as root in CI); the refusal must not.
enum class Holder { OtherComponent, LockElsewhere, MarkElsewhere };

class ZorvCommHeld : public ZorvCommLink, public ::testing::WithParamInterface<Holder>
{
};

// Each case occupies the port in another way and expects the same refusal, with the text for EBUSY
// as its reason. After the release the same component must be able to start.
TEST_P(ZorvCommHeld, OpenRefusedUntilReleased)
{
    const QString name = QString::fromStdString(pty.path);
    auto first = std::make_unique<TZorvComm>();
    int other = -1;
    switch (GetParam()) {
    case Holder::OtherComponent:
        configureLikeFlasher(*first, name);
        ASSERT_TRUE(first->StartComm());
        break;
    case Holder::LockElsewhere:
        // A lock taken with flock belongs to the open that took it, so a separate open stands in
        // for another program. O_NOCTTY keeps the terminal from becoming the test's controlling
        // one.
        other = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        break;
    case Holder::MarkElsewhere:
        ASSERT_EQ(::ioctl(pty.slave, TIOCEXCL), 0);
        break;
    }

    try {
        comm->StartComm();
        FAIL() << "a held port was opened";
    } catch (const ECommsError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("打开 ") + name + QStringLiteral(" 端口错误\rError opening serial port"));
        EXPECT_EQ(e.reason(), QString::fromStdString(std::generic_category().message(EBUSY)));
    }
    EXPECT_FALSE(comm->Connected());

    if (GetParam() == Holder::OtherComponent) {
        // The refused open took nothing from the holder: its mark and its link stay.
        int exclusive = 0;
        ASSERT_EQ(::ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        ASSERT_TRUE(first->WriteCommData(QByteArray("first")));
        EXPECT_EQ(pty.receive(5), "first");
    }

    // Undoes all three ways of holding the port: destroying the first component stops its link,
    // closing the descriptor drops the lock, and TIOCNXCL clears the mark. The steps that do not
    // belong to the case at hand have nothing to undo.
    first.reset();
    if (other >= 0)
        ::close(other);
    ::ioctl(pty.slave, TIOCNXCL);
    start();
    ASSERT_TRUE(comm->WriteCommData(QByteArray("second")));
    EXPECT_EQ(pty.receive(6), "second");
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorvCommHeld,
                         ::testing::Values(Holder::OtherComponent, Holder::LockElsewhere,
                                           Holder::MarkElsewhere),
                         [](const auto &info) {
                             switch (info.param) {
                             case Holder::OtherComponent:
                                 return std::string("OtherComponent");
                             case Holder::LockElsewhere:
                                 return std::string("LockElsewhere");
                             case Holder::MarkElsewhere:
                                 return std::string("MarkElsewhere");
                             }
                             return std::string();
                         });

// Every rate the flasher offers, the ones the termios speed table lacks
// (7200, 14400) among them, and rates no table has.
class ZorvCommBaudRate : public ZorvCommLink, public ::testing::WithParamInterface<quint32>
{
};

// The first start at 115200 gives the terminal a known rate, so the second reading proves that the
// restart changed it. For the 115200 row the two are equal and only the restart itself is tested.
TEST_P(ZorvCommBaudRate, RestartRunsAtTheNewRate)
{
    start();
    ASSERT_EQ(ptyspeed::outputSpeed(pty.slave), 115200u);
    comm->StopComm();
    comm->setBaudRate(GetParam());
    start();
    EXPECT_EQ(ptyspeed::outputSpeed(pty.slave), GetParam());
    ASSERT_TRUE(comm->WriteCommData(QByteArray("AT+Connect\r\n")));
    EXPECT_EQ(pty.receive(12), "AT+Connect\r\n");
}

INSTANTIATE_TEST_SUITE_P(FlasherRates, ZorvCommBaudRate,
                         ::testing::Values(50, 75, 110, 134, 150, 300, 600, 1200, 1800, 2400, 4800, 7200,
                                           9600, 14400, 19200, 38400, 57600, 115200, 230400, 460800, 921600));
// Rates without a constant of their own, which the terminal must take as plain numbers.
INSTANTIATE_TEST_SUITE_P(OtherRates, ZorvCommBaudRate, ::testing::Values(12345, 250000, 1000000));

TEST_F(ZorvCommLink, BaudRateChangedWhileOpen)
{
    start();
    for (quint32 rate : {14400u, 7200u, 115200u}) {
        comm->setBaudRate(rate);
        // Read straight after the setter, without running the event loop: the new rate must be on
        // the line when setBaudRate returns.
        EXPECT_EQ(ptyspeed::outputSpeed(pty.slave), rate);
    }
    // Back on a rate of the speed table, the line says so the ordinary way too.
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    // A refused rate would have posted a hang-up. Without this call it would still be queued, and
    // the count below would be 0 whatever had happened.
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.count(Notice_Hangup), 0);
}

TEST_F(ZorvCommLink, RateRefusedWhileOpenRequestsHangup)
{
    start();
    // The setter has no result to return, so a refusal while the link runs shows itself as a
    // hang-up notice.
    comm->setBaudRate(0);
    ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Hangup) == 1; }));
    // The line runs on at the rate it had, and the link is the owner's to stop.
    EXPECT_EQ(ptyspeed::outputSpeed(pty.slave), 115200u);
    EXPECT_TRUE(comm->Connected());
    comm->setBaudRate(14400);
    EXPECT_EQ(ptyspeed::outputSpeed(pty.slave), 14400u);
    QCoreApplication::processEvents();
    // Still the one from the refused rate: the accepted 14400 must not add another.
    EXPECT_EQ(rec.count(Notice_Hangup), 1);
}

// A hang-up asks the owner to stop the link that failed: once the owner has
// stopped it (and perhaps started a link again), the notice still on its way
// says nothing about the link that runs.
class ZorvCommStaleHangup : public ZorvCommLink, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ZorvCommStaleHangup, IsNotDeliveredAfterItsLinkStopped)
{
    const bool startAgain = GetParam();
    start();
    comm->setBaudRate(0); // refused: the hang-up is posted at once
    // The event loop has not run since the refusal, so the hang-up is still queued when its link
    // stops. Running it any earlier would deliver the notice rightly and leave nothing to test.
    comm->StopComm();
    comm->setBaudRate(115200);
    if (startAgain) {
        // start() would not do here: its wait is met by the Notice_Empty of the first link. The
        // second such notice can only come from the new one.
        ASSERT_TRUE(comm->StartComm());
        // Posted after the hang-up, so delivered after it.
        ASSERT_TRUE(waitFor([this] { return rec.count(Notice_Empty) >= 2; }));
    } else {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(rec.count(Notice_Hangup), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorvCommStaleHangup, ::testing::Values(false, true), [](const auto &info) {
    return std::string(info.param ? "StartedAgain" : "Stopped");
});

// A terminal used as the port gets back the settings it had: a user's own
// terminal must not stay raw at the link's rate.
struct RestoreCase
{
    const char *name;
    uint32_t speedBefore; // 0: as the pseudo-terminal comes
    quint32 linkRate;     // 0: the start is refused after the open
};

class ZorvCommRestore : public ZorvCommLink, public ::testing::WithParamInterface<RestoreCase>
{
};

// Puts the slave into a known interactive state, runs a link over it or has the start refused, and
// compares all settings with those read before.
TEST_P(ZorvCommRestore, LineSettingsAfterCloseAreThoseBeforeOpen)
{
    const RestoreCase &c = GetParam();
    // A terminal as a shell uses it: line editing, echo, signals, CR/LF mapping.
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before.c_cc[VMIN] = 1;
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &before), 0);
    if (c.speedBefore) {
        ASSERT_TRUE(ptyspeed::setSpeed(pty.slave, c.speedBefore));
    }
    // Read again because setSpeed may have changed the rate bits in c_cflag after the first
    // reading, and because the comparison needs what the terminal reports, not what was asked for.
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    // Kept apart from the termios copy, which cannot express a rate such as 14400.
    const uint32_t speedBefore = ptyspeed::outputSpeed(pty.slave);

    comm->setBaudRate(c.linkRate);
    if (c.linkRate) {
        start();
        termios during{};
        ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
        // Line editing must be off while the link runs. Otherwise a port that never changed the
        // settings would pass the comparison at the end.
        EXPECT_EQ(during.c_lflag & ICANON, 0u);
        EXPECT_EQ(ptyspeed::outputSpeed(pty.slave), c.linkRate);
        comm->StopComm();
    } else {
        // Rate 0 is refused only after the port has been opened, so the failed start has to put
        // the settings back as well.
        EXPECT_THROW(comm->StartComm(), ECommsError);
    }

    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // Compares the control characters as one block, among them VMIN and VTIME, which share this
    // array.
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
    EXPECT_EQ(ptyspeed::outputSpeed(pty.slave), speedBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZorvCommRestore,
                         ::testing::Values(RestoreCase{"FreshTerminal", 0, 115200},
                                           RestoreCase{"RateOutsideTheSpeedTable", 14400, 115200},
                                           RestoreCase{"LinkAtRateOutsideTheTable", 0, 7200},
                                           RestoreCase{"StartRefusedAfterOpen", 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Link threads of this process by name.
int threadsNamed(const std::string &name)
{
    int count = 0;
    std::error_code ec;
    // Linux lists each thread of the process as a directory here. The calls that take an error
    // code are used so that a thread ending during the walk does not throw; an error ends the
    // count with what was found so far.
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::ifstream comm(it->path() / "comm");
        std::string line;
        // The file holds the thread's name and a line break, which getline removes. If the thread
        // is already gone the read fails and it is not counted.
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

// Time-outs under which a read completes with no bytes.
struct EmptyReadCase
{
    const char *name;
    zorv::Timeouts timeouts;
};

class ZorvCommEmptyRead : public ZorvCommLink, public ::testing::WithParamInterface<EmptyReadCase>
{
};

// A read that completes without bytes ends the reader quietly: no data, no error and no hang-up,
// while the writer and the link go on.
TEST_P(ZorvCommEmptyRead, EndsTheReaderWithoutNotice)
{
    const zorv::Timeouts &t = GetParam().timeouts;
    comm->setReadIntervalTimeout(t.readInterval);
    comm->setReadTotalTimeoutMultiplier(t.readTotalMultiplier);
    comm->setReadTotalTimeoutConstant(t.readTotalConstant);
    const int readersBefore = threadsNamed("zorv-reader");
    start();
    // Compared with the count before the start, so reader threads from elsewhere in the process do
    // not matter. The wait is needed because the reader may still be inside its 20 ms limit.
    ASSERT_TRUE(waitFor([&] { return threadsNamed("zorv-reader") == readersBefore; }));

    // Nobody reads the port any more: what arrives stays in its input queue.
    ASSERT_TRUE(pty.send("ACK+late\r\n"));
    ASSERT_TRUE(waitFor([this] {
        int queued = 0;
        // The input queue must hold all 10 bytes of the line just sent: eight of text, then CR and
        // LF. A reader still at work would have taken them out.
        return ::ioctl(pty.slave, FIONREAD, &queued) == 0 && queued == 10;
    }));
    QCoreApplication::processEvents();
    // The single entry is the writer's first notice from start(); anything the ending reader had
    // posted would have been delivered by the call above.
    ASSERT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(rec.log.front().notice, Notice_Empty);
    // The link runs on: the writer writes, and stopping is the owner's.
    EXPECT_TRUE(comm->Connected());
    ASSERT_TRUE(comm->WriteCommData(QByteArray("AT+Connect\r\n")));
    EXPECT_EQ(pty.receive(12), "AT+Connect\r\n");
    comm->StopComm();
    EXPECT_FALSE(comm->Connected());
}

// In the first and third rows the read gives up after 20 ms without a byte; in the second it
// returns at once with whatever is buffered, here nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZorvCommEmptyRead,
    ::testing::Values(EmptyReadCase{"TotalTimeoutWithNothing", {0, 0, 20, 0, 0}},
                      EmptyReadCase{"AtOnceWithNothingBuffered", {zorv::MaxDword, 0, 0, 0, 0}},
                      EmptyReadCase{"FirstByteOrTimeout", {zorv::MaxDword, zorv::MaxDword, 20, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
