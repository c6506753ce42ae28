#include "flasher/core/Programmer.h"

#include "common/DataMath.h"
#include "flasher/core/Delay.h"
#include "flasher/core/Flasher.h"
#include "flasher/serial/ComPorts.h"
#include "flasher/serial/ZorvComm.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace FirmwareLayout;

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kConnect = QByteArrayLiteral("AT+Connect\r\n");
const QByteArray kCheck = QByteArrayLiteral("CN+CheckLib\r\n");
const QByteArray kProgramHead = QByteArrayLiteral("AT+ProgramOne");

// Replies are recognised by their exact length for the mode.
constexpr int kReplyLength[] = {26, 15, 16, 14};

bool endsWithCrLf(const QByteArray &reply)
{
    return reply.endsWith(kCrLf);
}

} // namespace

Programmer::Programmer(Flasher &flasher, QObject *parent)
    : QObject(parent), m_f(flasher), ZorvComm1(new TZorvComm(this)), Timer1(new QTimer(this)),
      m_journal(flasher.settings().Journal)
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
    ZorvComm1->setReadIntervalTimeout(10);
    connect(ZorvComm1, &TZorvComm::OnReceiveData, this, &Programmer::ZorvComm1ReceiveData);

    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Programmer::Timer1Timer);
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
    AList << m_f.settings().ExtraPorts;
}

QString Programmer::connectedPort() const
{
    return m_f.DeviceConnected() ? ZorvComm1->CommName() : QString();
}

void Programmer::write(const QByteArray &bytes)
{
    // A failed write is not reported: it shows up as a time-out.
    ZorvComm1->WriteCommData(bytes);
}

void Programmer::setBusy(bool busy)
{
    m_f.m_busy = busy;
    emit m_f.changed();
}

// --- Connection search ----------------------------------------------------

void Programmer::RBB_ConnComClick()
{
    PortList.clear();
    m_f.m_deviceConnected = false;
    emit m_f.changed();
    GetComPortNames(PortList);
    // No port to try: nothing more happens, and an operation that runs on the
    // open port goes on to its own end and message.
    if (PortList.isEmpty())
        return;
    ++m_searchGeneration;
    // The search takes over the link: an operation that was running is no
    // longer followed, so it no longer keeps the flasher busy either.
    Timer1->stop();
    if (m_f.Busy())
        setBusy(false);
    m_following = true;
    PortIndex = 0;
    ATConnect(PortIndex);
}

void Programmer::ATConnect(int Comindex)
{
    const quint64 generation = m_searchGeneration;
    const QPointer<Programmer> alive(this);
    for (;; Comindex = ++PortIndex) {
        ZorvComm1->setPurgeTxAbort(true);
        ZorvComm1->setPurgeRxAbort(true);
        ZorvComm1->setPurgeTxClear(true);
        ZorvComm1->setPurgeRxClear(true);
        ZorvComm1->StopComm();
        if (Comindex >= PortList.size()) {
            m_f.ShowMsg(m_f.texts()[BurnixText::NoFound] + m_f.texts()[BurnixText::Equipment], true);
            m_f.m_deviceConnected = false;
            m_f.ShowButton();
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
            ZorvComm1->setReadIntervalTimeout(quint32(qMax(0, s.RI)));
            m_linkMode = ModeConnect;
            ZorvComm1->StartComm();
        } catch (const ECommsError &e) {
            emit portUnusable(PortList.at(Comindex), e.message(), e.reason());
            continue; // this port cannot be used: try the next one at once
        } catch (const std::exception &e) {
            emit portUnusable(PortList.at(Comindex), QString::fromUtf8(e.what()), {});
            continue;
        }
        Delay(100);
        if (!alive || generation != m_searchGeneration)
            return; // a newer search took over the link meanwhile
        ReceiveBuffer.clear();
        write(kConnect);
        Timer1->start(s.Interval);
        return;
    }
}

void Programmer::connectReply(const QByteArray &reply)
{
    Timer1->stop();
    const QByteArray device = reply.mid(11, 12);
    const bool good = reply.startsWith("ACK+Connect") && endsWithCrLf(reply) &&
                      static_cast<unsigned char>(reply[23]) == DataMath::ByteSum(device);
    if (!good) {
        ATConnect(++PortIndex);
        return;
    }
    m_f.m_deviceConnected = true;
    m_f.ShowButton();
    const BurnixTexts &t = m_f.texts();
    m_f.ShowMsg(ZorvComm1->CommName() + t[BurnixText::ConnTo] + t[BurnixText::Equipment] +
                    QString::fromLatin1(DataMath::BytesToHex(device)),
                false);
    m_f.m_autoProgramEnabled = true;
    m_f.m_write32BEnabled = true;
    emit m_f.changed();
    finish(Operation::Search, true);
}

// --- Download -------------------------------------------------------------

void Programmer::startDownload(bool chain)
{
    if (!m_f.DeviceConnected()) {
        m_f.ShowMsg(m_f.texts()[BurnixText::ConnDevBef], true);
        emit operationEnded(Operation::Download, false);
        return;
    }
    // Nothing loaded since the program started: there is no image to send.
    if (m_f.firmware().builtBlocks() == 0) {
        m_f.ShowMsg(m_f.texts()[BurnixText::NoFoundFirmware] + m_f.firmwareFile(), true);
        emit operationEnded(Operation::Download, false);
        return;
    }
    // The chain ends by programming a sensor: an identifier that cannot be sent
    // stops it before the first block rather than after the whole download.
    if (chain && !identifierAccepted()) {
        emit operationEnded(Operation::Download, false);
        return;
    }
    m_following = true;
    BlockIndex = 0;
    RetryCount = 0;
    m_chain = chain;
    m_linkMode = ModeBlock;
    m_f.m_downloadBarVisible = true;
    m_f.m_downloadPercent = 0;
    setBusy(true);
    AutoProgram1();
}

void Programmer::AutoProgram1()
{
    ReceiveBuffer.clear();
    // Five writes that form the 50-byte block command on the line.
    for (const QByteArray &part : m_f.firmware().blockCommandParts(BlockIndex))
        write(part);
    Timer1->start(m_f.settings().Interval);
}

void Programmer::blockReply(const QByteArray &reply)
{
    Timer1->stop();
    if (!reply.startsWith("ACK+Write32B") || !endsWithCrLf(reply) ||
        DataMath::BytesToHex(reply.mid(12, 1)) != m_f.firmware().block(BlockIndex).CrcHex) {
        failedAttempt();
        return;
    }
    ++BlockIndex;
    m_f.m_downloadPercent = FirmwareText::roundHalfEven(BlockIndex * 100.0 / kBlockCount);
    RetryCount = 0;
    if (BlockIndex < kBlockCount) {
        emit m_f.changed();
        AutoProgram1();
        return;
    }
    const BurnixTexts &t = m_f.texts();
    m_f.ShowMsg(t[BurnixText::TranFirmware] + t[BurnixText::FinishTxt], false);
    m_f.m_checkLibEnabled = true;
    setBusy(false);
    finish(Operation::Download, true);
    if (m_chain)
        startCheck();
}

void Programmer::failedAttempt()
{
    ++RetryCount;
    if (RetryCount < 3) {
        if (m_linkMode == ModeBlock)
            AutoProgram1();
        else
            AutoProgram2();
        return;
    }
    const BurnixTexts &t = m_f.texts();
    const bool download = m_linkMode == ModeBlock;
    m_f.ShowMsg(t[download ? BurnixText::TranFirmware : BurnixText::CheckFirmware] + t[BurnixText::FailTxt],
                true);
    setBusy(false);
    finish(download ? Operation::Download : Operation::Check, false);
}

// --- Check ----------------------------------------------------------------

void Programmer::startCheck()
{
    m_following = true;
    m_linkMode = ModeCheck;
    RetryCount = 0;
    setBusy(true);
    AutoProgram2();
}

void Programmer::AutoProgram2()
{
    ReceiveBuffer.clear();
    write(kCheck);
    Timer1->start(m_f.settings().Interval);
}

void Programmer::checkReply(const QByteArray &reply)
{
    Timer1->stop();
    if (!reply.startsWith("ACK+CheckLib") || !endsWithCrLf(reply) ||
        DataMath::BytesToHex(reply.mid(12, 2)) != m_f.firmware().LibCheckCode()) {
        failedAttempt();
        return;
    }
    const BurnixTexts &t = m_f.texts();
    m_f.ShowMsg(t[BurnixText::CheckFirmware] + t[BurnixText::SuccessTxt], false);
    m_f.m_programEnabled = true;
    setBusy(false);
    finish(Operation::Check, true);
    if (m_chain)
        startProgram();
}

// --- Programming ----------------------------------------------------------

void Programmer::startProgram()
{
    if (!identifierAccepted()) {
        emit operationEnded(Operation::Program, false);
        return;
    }
    m_following = true;
    m_linkMode = ModeProgram;
    RetryCount = 0;
    m_commandSent = false;
    m_f.m_programBarVisible = true;
    setBusy(true);
    AutoProgram3();
}

bool Programmer::identifierAccepted()
{
    const QString reason = DeviceIdentifier::checkText(m_f.uidText(), m_f.uidHex());
    if (reason.isEmpty())
        return true;
    m_f.ShowMsg(m_f.texts()[BurnixText::InvalidID] + reason, true);
    return false;
}

void Programmer::AutoProgram3()
{
    QByteArray id;
    try {
        id = m_f.identifier().identifierBytes(m_f.uidText(), m_f.uidHex());
    } catch (const EConvertError &e) {
        // An identifier that does not convert ends this attempt as a failure.
        programmingFailed(e.message());
        return;
    }
    QByteArray payload = QByteArray(2, '\0') + id;
    const QByteArray command = kProgramHead + payload + char(DataMath::ByteSum(payload)) + kCrLf;
    ReceiveBuffer.clear();
    ProgressSeen = false;
    m_commandSent = true;
    m_sentId = DataMath::BytesToHex(id);
    write(command);
    Timer1->start(m_f.settings().FlashInterval);
}

void Programmer::programmingFailed(const QString &reason)
{
    const BurnixTexts &t = m_f.texts();
    QString msg = t[BurnixText::Flashtxt] + t[BurnixText::FailTxt];
    if (!reason.isEmpty())
        msg += QStringLiteral(": ") + reason;
    endProgramming(false, msg, true);
}

void Programmer::endProgramming(bool ok, const QString &message, bool failure)
{
    ProgressSeen = false;
    setBusy(false);
    QString shown = message;
    bool red = failure;
    if (m_commandSent) {
        m_commandSent = false;
        emit sensorProgrammed(m_sentId, ok, ok ? QStringLiteral("ok") : message);
        // The journal never changes the outcome: a line that cannot be written
        // is only said beside it.
        QString error;
        const SensorJournal::Entry entry{QDateTime::currentDateTime(), QFileInfo(m_f.loadedPath()).fileName(),
                                         m_f.firmware().LibCheckCode(), m_sentId,
                                         ok ? QStringLiteral("ok") : message};
        if (!m_journal.append(entry, &error)) {
            shown += QStringLiteral("  ") + m_f.texts()[BurnixText::JournalFail] + error;
            red = true;
        }
    }
    if (ok) {
        if (m_f.autoGen())
            m_f.identifier().GenGenerateUID();
        m_f.ShowUID();
    }
    m_f.ShowMsg(shown, red);
    finish(Operation::Program, ok);
}

void Programmer::programReply(const QByteArray &reply)
{
    Timer1->stop();
    ReceiveBuffer.clear();
    ProgressSeen = true;
    const BurnixTexts &t = m_f.texts();
    if (reply.startsWith("NAK+UnComple") || !endsWithCrLf(reply)) {
        programmingFailed();
    } else if (reply.startsWith("ACK+Complete")) {
        endProgramming(true, t[BurnixText::Flashtxt] + t[BurnixText::FinishTxt], false);
    } else if (reply.startsWith("NAK+PP=")) {
        const auto code =
            static_cast<qint32>((quint32(quint8(reply[7])) << 24) | (quint32(quint8(reply[8])) << 16) |
                                (quint32(quint8(reply[9])) << 8) | quint32(quint8(reply[10])));
        endProgramming(false, t[BurnixText::FlashFail] + QString::number(code), false);
    } else if (reply.startsWith("ACK+PP=")) {
        bool ok = false;
        const int percent = reply.mid(7, 3).toInt(&ok);
        if (ok && reply.mid(7, 3).trimmed().size() == 3) {
            m_f.m_programPercent = qBound(0, percent, 100);
            emit programProgress(m_f.m_programPercent);
            emit m_f.changed();
        }
        Timer1->start(m_f.settings().FlashErrWite);
    } else {
        // A reply of the right length with a head nobody knows: keep listening
        // for one that settles the run, and let the time-out end it otherwise.
        Timer1->start(m_f.settings().FlashErrWite);
    }
}

void Programmer::finish(Operation operation, bool ok)
{
    // Replies and time-outs of an ended run are no longer followed: a late
    // reply must not resume it, nor report its end a second time.
    m_following = false;
    Timer1->stop();
    emit operationEnded(operation, ok);
}

// --- Receiving and time-outs ----------------------------------------------

void Programmer::ZorvComm1ReceiveData(const QByteArray &buffer)
{
    if (!m_following)
        return;
    ReceiveBuffer += buffer;
    AnalyzeComInTxt(ReceiveBuffer);
}

void Programmer::AnalyzeComInTxt(const QByteArray &InTxt)
{
    if (InTxt.size() != kReplyLength[m_linkMode])
        return; // a piece of a reply, or more than one: the time-out decides
    const QByteArray reply = InTxt;
    switch (m_linkMode) {
    case ModeConnect:
        connectReply(reply);
        break;
    case ModeBlock:
        blockReply(reply);
        break;
    case ModeCheck:
        checkReply(reply);
        break;
    case ModeProgram:
        programReply(reply);
        break;
    }
}

void Programmer::Timer1Timer()
{
    Timer1->stop();
    if (!m_following)
        return;
    switch (m_linkMode) {
    case ModeConnect:
        ATConnect(++PortIndex);
        break;
    case ModeBlock:
    case ModeCheck:
        failedAttempt();
        break;
    case ModeProgram:
        if (ProgressSeen) {
            programmingFailed(); // progress reported, then silence: nothing is resent
        } else if (++RetryCount < 3) {
            AutoProgram3();
        } else {
            programmingFailed();
        }
        break;
    }
}
