#include "flasher/core/Programmer.h"

#include "common/DataMath.h"
#include "flasher/serial/ZorvComm.h"

#include <QTimer>

#include <utility>

using DeviceFrames::Awaited;

namespace {

ProgrammingOutcome outcome(ProgrammingOutcome::Kind kind, qint32 faultCode = 0)
{
    ProgrammingOutcome o;
    o.kind = kind;
    o.faultCode = faultCode;
    return o;
}

} // namespace

Programmer::Programmer(QObject *parent)
    : QObject(parent), ZorvComm1(new TZorvComm(this)), Timer1(new QTimer(this))
{
    // The device link's fixed settings; port and line settings are set per attempt.
    ZorvComm1->setBuffInSize(1024);
    ZorvComm1->setBuffOutSize(1024);
    ZorvComm1->setWait_Mask({TWait_Mask::mEV_RXCHAR, TWait_Mask::mEV_TXEMPTY, TWait_Mask::mEV_CTS,
                             TWait_Mask::mEV_DSR, TWait_Mask::mEV_RLSD, TWait_Mask::mEV_BREAK,
                             TWait_Mask::mEV_ERR, TWait_Mask::mEV_RING});
    ZorvComm1->setOutx_XonXoffFlow(false);
    ZorvComm1->setInx_XonXoffFlow(false);
    ZorvComm1->setDtrControl(TDtrControl::DtrDisable);
    ZorvComm1->setRtsControl(TRtsControl::RtsDisable);
    ZorvComm1->setBaudRate(115200);
    readAsBytesArrive(*ZorvComm1);
    connect(ZorvComm1, &TZorvComm::OnReceiveData, this, &Programmer::ZorvComm1ReceiveData);
    connect(ZorvComm1, &TZorvComm::OnRequestHangup, this, &Programmer::linkFailed);

    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Programmer::Timer1Timer);
}

void Programmer::readAsBytesArrive(TZorvComm &comm)
{
    // Replies are cut from the stream by their length, so no pause on the line
    // has to end one: the link's timing (a USB adapter's latency, a loaded
    // machine) never decides where a reply ends, and none waits after its last
    // byte. With the interval and the multiplier at their "no limit" value, a
    // read returns as soon as any byte is there; the wait for the first byte is
    // as long as the port allows, since a read that ends empty ends the reader.
    constexpr quint32 kNoLimit = 0xFFFFFFFFu;
    comm.setReadIntervalTimeout(kNoLimit);
    comm.setReadTotalTimeoutMultiplier(kNoLimit);
    comm.setReadTotalTimeoutConstant(kNoLimit - 1);
}

Programmer::~Programmer()
{
    Timer1->stop();
    ZorvComm1->StopComm();
}

QString Programmer::connectedPort() const
{
    return m_connected ? ZorvComm1->CommName() : QString();
}

void Programmer::begin(Done done, ProgramDone programDone)
{
    // Whatever was running is no longer followed: its replies and its
    // time-out answer nothing now, and its end is never reported.
    Timer1->stop();
    m_phase = Phase::Idle;
    ++m_run;
    m_done = std::move(done);
    m_programDone = std::move(programDone);
}

void Programmer::send(Awaited awaited, const QList<QByteArray> &writes, int timeoutMs)
{
    m_phase = Phase::Awaiting;
    m_awaited = awaited;
    m_replies.clear();
    // A failed write is not reported: it shows up as a time-out.
    for (const QByteArray &bytes : writes)
        ZorvComm1->WriteCommData(bytes);
    Timer1->start(timeoutMs);
}

void Programmer::finish(bool ok)
{
    // Replies and time-outs of an ended operation are no longer followed: a
    // late reply must not resume it, nor report its end a second time. The
    // caller may start the next operation from `done`.
    m_phase = Phase::Idle;
    Timer1->stop();
    m_programDone = nullptr;
    if (Done done = std::exchange(m_done, nullptr))
        done(ok);
}

// --- Connection search ----------------------------------------------------

void Programmer::search(const QStringList &ports, const LineSettings &line, int replyMs, Done done)
{
    m_connected = false;
    m_lost = false;
    m_deviceName.clear();
    emit searchStarted();
    // No port to try: nothing more happens, and an operation that runs on the
    // open port goes on to its own end.
    if (ports.isEmpty())
        return;
    // The search takes over the link, from an operation or an earlier search.
    begin(std::move(done), nullptr);
    PortList = ports;
    m_line = line;
    m_replyMs = replyMs;
    PortIndex = 0;
    ATConnect(PortIndex);
}

void Programmer::ATConnect(int Comindex)
{
    for (;; Comindex = ++PortIndex) {
        ZorvComm1->setPurgeTxAbort(true);
        ZorvComm1->setPurgeRxAbort(true);
        ZorvComm1->setPurgeTxClear(true);
        ZorvComm1->setPurgeRxClear(true);
        ZorvComm1->StopComm();
        if (Comindex >= PortList.size()) {
            finish(false);
            return;
        }
        const QString port = PortList.at(Comindex);
        try {
            ZorvComm1->setCommName(port);
            ZorvComm1->setBaudRate(m_line.baudRate);
            ZorvComm1->setStopBits(m_line.stopBits);
            ZorvComm1->setByteSize(m_line.byteSize);
            ZorvComm1->setParity(m_line.parity);
            m_awaited = Awaited::Connect;
            ZorvComm1->StartComm();
        } catch (const ECommsError &e) {
            emit portPassedOver(port, PortVerdict::Unusable, e.message(), e.failure(), e.reason());
            continue; // this port cannot be used: try the next one at once
        } catch (const std::exception &e) {
            emit portPassedOver(port, PortVerdict::Unusable, QString::fromUtf8(e.what()), std::nullopt, {});
            continue;
        }
        // Bytes the port delivers during the pause answer nothing that was
        // asked: they are dropped, and the timer sends the connect command.
        m_phase = Phase::Settling;
        Timer1->start(kSettleMs);
        return;
    }
}

void Programmer::sendConnect()
{
    send(Awaited::Connect, {DeviceFrames::connectCommand()}, m_replyMs);
}

void Programmer::connectReply(const QByteArray &reply)
{
    Timer1->stop();
    const std::optional<QByteArray> device = DeviceFrames::connectReply(reply);
    if (!device) {
        emit portPassedOver(ZorvComm1->CommName(), PortVerdict::WrongAnswer, {}, std::nullopt, {});
        ATConnect(++PortIndex);
        return;
    }
    // The port stays open for the operations that follow.
    m_connected = true;
    m_deviceName = *device;
    finish(true);
}

// --- Download -------------------------------------------------------------

void Programmer::download(QList<Block> blocks, int replyMs, Done done)
{
    begin(std::move(done), nullptr);
    m_blocks = std::move(blocks);
    m_replyMs = replyMs;
    BlockIndex = 0;
    RetryCount = 0;
    m_heard = false;
    if (m_blocks.isEmpty()) {
        finish(true);
        return;
    }
    AutoProgram1();
}

void Programmer::AutoProgram1()
{
    const Block &block = m_blocks.at(BlockIndex);
    // Five writes that form the 50-byte block command on the line.
    send(Awaited::Block, DeviceFrames::blockCommandParts(block.address, block.data), m_replyMs);
}

void Programmer::blockReply(const QByteArray &reply)
{
    Timer1->stop();
    const Block &block = m_blocks.at(BlockIndex);
    const std::optional<quint8> echoed = DeviceFrames::blockReply(reply);
    if (!echoed || *echoed != DeviceFrames::blockChecksum(block.address, block.data)) {
        failedAttempt();
        return;
    }
    ++BlockIndex;
    RetryCount = 0;
    m_heard = false;
    const quint64 run = m_run;
    emit blockAccepted(BlockIndex);
    // A listener may have started another operation in its place.
    if (run != m_run)
        return;
    if (BlockIndex < m_blocks.size()) {
        AutoProgram1();
        return;
    }
    finish(true);
}

void Programmer::failedAttempt()
{
    ++RetryCount;
    const bool download = m_awaited == Awaited::Block;
    if (RetryCount < kAttempts) {
        download ? AutoProgram1() : AutoProgram2();
        return;
    }
    if (!m_heard)
        loseDevice();
    finish(false);
}

void Programmer::linkFailed()
{
    // A port that fails while the search tries it is passed over by its
    // time-out; only the device found counts as lost.
    if (!m_connected)
        return;
    const bool running = m_phase == Phase::Awaiting;
    // Closed, so that the device can come back under its port's name (an
    // adapter plugged in again gets the name only once nobody holds it).
    ZorvComm1->StopComm();
    loseDevice();
    // No reply can come any more: the operation ends now, not after its attempts.
    if (!running)
        return;
    if (m_awaited == Awaited::Program)
        endProgramming(outcome(ProgrammingOutcome::Kind::Failed));
    else
        finish(false);
}

void Programmer::loseDevice()
{
    // Silence from a port where no device was found loses nothing.
    if (!m_connected)
        return;
    m_connected = false;
    m_lost = true;
    emit deviceLost();
}

// --- Check ----------------------------------------------------------------

void Programmer::check(const QByteArray &checkCode, int replyMs, Done done)
{
    begin(std::move(done), nullptr);
    m_checkCode = checkCode;
    m_replyMs = replyMs;
    RetryCount = 0;
    m_heard = false;
    AutoProgram2();
}

void Programmer::AutoProgram2()
{
    send(Awaited::Check, {DeviceFrames::checkCommand()}, m_replyMs);
}

void Programmer::checkReply(const QByteArray &reply)
{
    Timer1->stop();
    const std::optional<QByteArray> code = DeviceFrames::checkReply(reply);
    if (!code || DataMath::BytesToHex(*code) != m_checkCode) {
        failedAttempt();
        return;
    }
    finish(true);
}

// --- Programming ----------------------------------------------------------

void Programmer::program(const QByteArray &idBytes, int replyMs, int progressMs, ProgramDone done)
{
    begin(nullptr, std::move(done));
    m_idBytes = idBytes;
    m_replyMs = replyMs;
    m_progressMs = progressMs;
    RetryCount = 0;
    m_heard = false;
    AutoProgram3();
}

void Programmer::AutoProgram3()
{
    ProgressSeen = false;
    send(Awaited::Program, {DeviceFrames::programCommand(m_idBytes)}, m_replyMs);
}

void Programmer::endProgramming(ProgrammingOutcome ending)
{
    ProgressSeen = false;
    ending.sent = true;
    ending.idHex = DataMath::BytesToHex(m_idBytes);
    ProgramDone done = std::exchange(m_programDone, nullptr);
    finish(ending.ok());
    if (done)
        done(ending);
}

void Programmer::programReply(const QByteArray &reply)
{
    Timer1->stop();
    ProgressSeen = true;
    using Kind = DeviceFrames::ProgramReply::Kind;
    const DeviceFrames::ProgramReply r = *DeviceFrames::programReply(reply);
    switch (r.kind) {
    case Kind::Failed:
        endProgramming(outcome(ProgrammingOutcome::Kind::Failed));
        return;
    case Kind::Complete:
        endProgramming(outcome(ProgrammingOutcome::Kind::Finished));
        return;
    case Kind::Fault:
        endProgramming(outcome(ProgrammingOutcome::Kind::Fault, r.faultCode));
        return;
    case Kind::Progress:
        if (r.percent >= 0) {
            const quint64 run = m_run;
            emit programProgress(r.percent);
            // A listener may have started another operation in its place.
            if (run != m_run)
                return;
        }
        break;
    case Kind::Unknown:
        // A reply of the right length with a head nobody knows: keep listening
        // for one that settles the run, and let the time-out end it otherwise.
        break;
    }
    Timer1->start(m_progressMs);
}

// --- Receiving and time-outs ----------------------------------------------

void Programmer::ZorvComm1ReceiveData(const QByteArray &buffer)
{
    if (m_phase != Phase::Awaiting)
        return;
    m_heard = m_heard || !buffer.isEmpty();
    m_replies.append(buffer);
    // Every whole reply in the stream, in order. A reply that sends the next
    // command empties the stream, and one that ends the operation leaves the
    // link idle: either way the replies behind it are no longer followed.
    while (m_phase == Phase::Awaiting) {
        const std::optional<QByteArray> reply = m_replies.take(m_awaited);
        if (!reply)
            break;
        AnalyzeComInTxt(*reply);
    }
}

void Programmer::AnalyzeComInTxt(const QByteArray &InTxt)
{
    switch (m_awaited) {
    case Awaited::Connect:
        connectReply(InTxt);
        break;
    case Awaited::Block:
        blockReply(InTxt);
        break;
    case Awaited::Check:
        checkReply(InTxt);
        break;
    case Awaited::Program:
        programReply(InTxt);
        break;
    }
}

void Programmer::Timer1Timer()
{
    switch (m_phase) {
    case Phase::Idle:
        return;
    case Phase::Settling:
        sendConnect();
        return;
    case Phase::Awaiting:
        break;
    }
    switch (m_awaited) {
    case Awaited::Connect:
        emit portPassedOver(ZorvComm1->CommName(), PortVerdict::NoAnswer, {}, std::nullopt, {});
        ATConnect(++PortIndex);
        break;
    case Awaited::Block:
    case Awaited::Check:
        failedAttempt();
        break;
    case Awaited::Program:
        if (ProgressSeen) {
            // Progress reported, then silence: nothing is resent.
            endProgramming(outcome(ProgrammingOutcome::Kind::Failed));
        } else if (++RetryCount < kAttempts) {
            AutoProgram3();
        } else {
            if (!m_heard)
                loseDevice();
            endProgramming(outcome(ProgrammingOutcome::Kind::Failed));
        }
        break;
    }
}
