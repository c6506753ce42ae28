#include "flasher/core/Programmer.h"

#include "common/DataMath.h"
#include "flasher/core/ExtraPort.h"
#include "flasher/core/Flasher.h"
#include "flasher/serial/ComPorts.h"
#include "flasher/serial/ZorvComm.h"

#include <QTimer>

using namespace FirmwareLayout;
using DeviceFrames::Awaited;

namespace {

ProgrammingOutcome outcome(ProgrammingOutcome::Kind kind, const QString &reason = {}, qint32 faultCode = 0)
{
    ProgrammingOutcome o;
    o.kind = kind;
    o.reason = reason;
    o.faultCode = faultCode;
    return o;
}

} // namespace

Programmer::Programmer(Flasher &flasher, QObject *parent)
    : QObject(parent), m_f(flasher), ZorvComm1(new TZorvComm(this)), Timer1(new QTimer(this))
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

    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Programmer::Timer1Timer);

    // The flasher takes in each piece of news before anyone else hears of the
    // operation's end: these connections are made first.
    connect(this, &Programmer::searchStarted, &flasher, &Flasher::searchStarted);
    connect(this, &Programmer::runAbandoned, &flasher, &Flasher::runAbandoned);
    connect(this, &Programmer::runStarted, &flasher, &Flasher::runStarted);
    connect(this, &Programmer::portPassedOver, &flasher, &Flasher::portPassedOver);
    connect(this, &Programmer::deviceFound, &flasher, &Flasher::deviceFound);
    connect(this, &Programmer::noDeviceFound, &flasher, &Flasher::noDeviceFound);
    connect(this, &Programmer::refused, &flasher, &Flasher::operationRefused);
    connect(this, &Programmer::downloadStarted, &flasher, &Flasher::downloadStarted);
    connect(this, &Programmer::blockAccepted, &flasher, &Flasher::blockAccepted);
    connect(this, &Programmer::downloadEnded, &flasher, &Flasher::downloadEnded);
    connect(this, &Programmer::checkStarted, &flasher, &Flasher::checkStarted);
    connect(this, &Programmer::checkEnded, &flasher, &Flasher::checkEnded);
    connect(this, &Programmer::programmingStarted, &flasher, &Flasher::programmingStarted);
    connect(this, &Programmer::programCommandSent, &flasher, &Flasher::programCommandSent);
    connect(this, &Programmer::programProgress, &flasher, &Flasher::programProgress);
    connect(this, &Programmer::programmingEnded, &flasher, &Flasher::programmingEnded);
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

void Programmer::GetComPortNames(QStringList &AList) const
{
    if (m_portLister) {
        AList << m_portLister();
        return;
    }
    for (const std::string &port : ListSerialPorts())
        AList << QString::fromStdString(port);
    const BurnixSettings &settings = m_f.settings();
    for (const QString &entry : settings.ExtraPorts)
        AList << ExtraPort::path(entry, settings.ProgramFolder);
}

QString Programmer::connectedPort() const
{
    return m_f.DeviceConnected() ? ZorvComm1->CommName() : QString();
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

// --- Connection search ----------------------------------------------------

void Programmer::RBB_ConnComClick()
{
    PortList.clear();
    emit searchStarted();
    GetComPortNames(PortList);
    // No port to try: nothing more happens, and an operation that runs on the
    // open port goes on to its own end and message.
    if (PortList.isEmpty())
        return;
    // The search takes over the link: an operation that was running is no
    // longer followed, so it no longer keeps the flasher busy either. A search
    // that was still running is replaced in the same way.
    Timer1->stop();
    if (m_f.Busy())
        emit runAbandoned();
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
            emit noDeviceFound();
            finish(Operation::Search, false);
            return;
        }
        const BurnixSettings &s = m_f.settings();
        try {
            ZorvComm1->setCommName(PortList.at(Comindex));
            ZorvComm1->setBaudRate(s.baudRate());
            ZorvComm1->setStopBits(static_cast<TStopBits>(s.StopBits));
            ZorvComm1->setByteSize(static_cast<TByteSize>(s.ByteSize));
            ZorvComm1->setParity(static_cast<TParity>(s.Parity));
            m_awaited = Awaited::Connect;
            ZorvComm1->StartComm();
        } catch (const ECommsError &e) {
            passOver(PortList.at(Comindex), e.message(), e.reason());
            continue; // this port cannot be used: try the next one at once
        } catch (const std::exception &e) {
            passOver(PortList.at(Comindex), QString::fromUtf8(e.what()), {});
            continue;
        }
        // Bytes the port delivers during the pause answer nothing that was
        // asked: they are dropped, and the timer sends the connect command.
        m_phase = Phase::Settling;
        Timer1->start(kSettleMs);
        return;
    }
}

void Programmer::passOver(const QString &port, const QString &message, const QString &reason)
{
    emit portUnusable(port, message, reason);
    emit portPassedOver(port, PortVerdict::Unusable, reason.isEmpty() ? message : reason);
}

void Programmer::sendConnect()
{
    send(Awaited::Connect, {DeviceFrames::connectCommand()}, m_f.settings().Interval);
}

void Programmer::connectReply(const QByteArray &reply)
{
    Timer1->stop();
    const std::optional<QByteArray> device = DeviceFrames::connectReply(reply);
    if (!device) {
        emit portPassedOver(ZorvComm1->CommName(), PortVerdict::WrongAnswer, {});
        ATConnect(++PortIndex);
        return;
    }
    emit deviceFound(ZorvComm1->CommName(), *device);
    finish(Operation::Search, true);
}

// --- Download -------------------------------------------------------------

void Programmer::startDownload(bool chain)
{
    if (!m_f.DeviceConnected()) {
        emit refused(Refusal::NotConnected, {});
        emit operationEnded(Operation::Download, false);
        return;
    }
    // No firmware loaded, or the last one asked for was not found or did not
    // load: sending an image the technician did not ask for is never right.
    if (!m_f.FirmwareLoaded()) {
        emit refused(Refusal::NoFirmware, {});
        emit operationEnded(Operation::Download, false);
        return;
    }
    // The chain ends by programming a sensor: an identifier that cannot be sent
    // stops it before the first block rather than after the whole download.
    if (chain && !identifierAccepted()) {
        emit operationEnded(Operation::Download, false);
        return;
    }
    BlockIndex = 0;
    RetryCount = 0;
    m_chain = chain;
    emit runStarted();
    emit downloadStarted();
    AutoProgram1();
}

void Programmer::AutoProgram1()
{
    const FileDataLine &entry = m_f.firmware().block(BlockIndex);
    // Five writes that form the 50-byte block command on the line.
    send(Awaited::Block, DeviceFrames::blockCommandParts(quint32(entry.Addr), entry.Data),
         m_f.settings().Interval);
}

void Programmer::blockReply(const QByteArray &reply)
{
    Timer1->stop();
    const FileDataLine &entry = m_f.firmware().block(BlockIndex);
    const std::optional<quint8> echoed = DeviceFrames::blockReply(reply);
    if (!echoed || *echoed != DeviceFrames::blockChecksum(quint32(entry.Addr), entry.Data)) {
        failedAttempt();
        return;
    }
    ++BlockIndex;
    RetryCount = 0;
    emit blockAccepted(BlockIndex);
    if (BlockIndex < kBlockCount) {
        AutoProgram1();
        return;
    }
    emit downloadEnded(true);
    finish(Operation::Download, true);
    if (m_chain)
        beginCheck();
}

void Programmer::failedAttempt()
{
    ++RetryCount;
    const bool download = m_awaited == Awaited::Block;
    if (RetryCount < 3) {
        download ? AutoProgram1() : AutoProgram2();
        return;
    }
    if (download)
        emit downloadEnded(false);
    else
        emit checkEnded(false);
    finish(download ? Operation::Download : Operation::Check, false);
}

// --- Check ----------------------------------------------------------------

void Programmer::startCheck()
{
    emit runStarted();
    beginCheck();
}

void Programmer::beginCheck()
{
    RetryCount = 0;
    emit checkStarted();
    AutoProgram2();
}

void Programmer::AutoProgram2()
{
    send(Awaited::Check, {DeviceFrames::checkCommand()}, m_f.settings().Interval);
}

void Programmer::checkReply(const QByteArray &reply)
{
    Timer1->stop();
    const std::optional<QByteArray> code = DeviceFrames::checkReply(reply);
    if (!code || DataMath::BytesToHex(*code) != m_f.firmware().LibCheckCode()) {
        failedAttempt();
        return;
    }
    emit checkEnded(true);
    finish(Operation::Check, true);
    if (m_chain)
        beginProgram();
}

// --- Programming ----------------------------------------------------------

void Programmer::startProgram()
{
    if (!identifierAccepted()) {
        emit operationEnded(Operation::Program, false);
        return;
    }
    emit runStarted();
    beginProgram();
}

void Programmer::beginProgram()
{
    RetryCount = 0;
    m_commandSent = false;
    emit programmingStarted();
    AutoProgram3();
}

bool Programmer::identifierAccepted()
{
    const QString reason = DeviceIdentifier::checkText(m_f.uidText(), m_f.uidHex());
    if (reason.isEmpty())
        return true;
    emit refused(Refusal::InvalidIdentifier, reason);
    return false;
}

void Programmer::AutoProgram3()
{
    QByteArray digits;
    try {
        digits = DeviceIdentifier::commandDigits(m_f.uidText(), m_f.uidHex());
    } catch (const EConvertError &e) {
        // An identifier that does not convert ends this attempt as a failure.
        endProgramming(outcome(ProgrammingOutcome::Kind::Failed, e.message()));
        return;
    }
    const QByteArray id = DeviceIdentifier::bytesOf(digits);
    ProgressSeen = false;
    m_commandSent = true;
    m_sentId = DataMath::BytesToHex(id);
    emit programCommandSent(digits);
    send(Awaited::Program, {DeviceFrames::programCommand(id)}, m_f.settings().FlashInterval);
}

void Programmer::endProgramming(ProgrammingOutcome ending)
{
    ProgressSeen = false;
    ending.sent = m_commandSent;
    ending.idHex = m_commandSent ? m_sentId : QByteArray();
    m_commandSent = false;
    emit programmingEnded(ending);
    finish(Operation::Program, ending.ok());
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
        endProgramming(outcome(ProgrammingOutcome::Kind::Fault, {}, r.faultCode));
        return;
    case Kind::Progress:
        if (r.percent >= 0)
            emit programProgress(r.percent);
        break;
    case Kind::Unknown:
        // A reply of the right length with a head nobody knows: keep listening
        // for one that settles the run, and let the time-out end it otherwise.
        break;
    }
    Timer1->start(m_f.settings().FlashErrWite);
}

void Programmer::finish(Operation operation, bool ok)
{
    // Replies and time-outs of an ended run are no longer followed: a late
    // reply must not resume it, nor report its end a second time.
    m_phase = Phase::Idle;
    Timer1->stop();
    emit operationEnded(operation, ok);
}

// --- Receiving and time-outs ----------------------------------------------

void Programmer::ZorvComm1ReceiveData(const QByteArray &buffer)
{
    if (m_phase != Phase::Awaiting)
        return;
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
        emit portPassedOver(ZorvComm1->CommName(), PortVerdict::NoAnswer, {});
        ATConnect(++PortIndex);
        break;
    case Awaited::Block:
    case Awaited::Check:
        failedAttempt();
        break;
    case Awaited::Program:
        if (ProgressSeen) {
            endProgramming(outcome(
                ProgrammingOutcome::Kind::Failed)); // progress reported, then silence: nothing is resent
        } else if (++RetryCount < 3) {
            AutoProgram3();
        } else {
            endProgramming(outcome(ProgrammingOutcome::Kind::Failed));
        }
        break;
    }
}
