/*
 * Runs a serial link for a Qt object: StartComm opens a port from the factory, applies the
 * settings held in the fields and starts a reader and a writer thread. Those threads never touch
 * the component directly; they call a sink that posts events through a mutex-guarded target, and
 * customEvent turns the events into signals on the owner's thread. Writes go the other way, as
 * copied blocks queued to the writer. A non-null m_port is what marks the link as open, and m_link
 * numbers the links so that a late hang-up can be told from a current one.
 */
#include "flasher/serial/ZorvComm.h"

#include "flasher/serial/SerialPort.h"

#include <QCoreApplication>
#include <QEvent>

#include <mutex>

namespace {

// These numbers must equal the zorv::Notice values, because post casts a notice straight to an
// event type and customEvent switches on these constants. They must also stay at or above
// QEvent::User (1000), since Qt passes only such types to customEvent; 0x0401 is 1025.
constexpr int MsgGotData = 0x0401;
constexpr int MsgReceiveError = 0x0402;
constexpr int MsgRequestHangup = 0x0403;
constexpr int MsgModemStateChange = 0x0404;
constexpr int MsgSendDataEmpty = 0x0405;

// One notice of a link thread on its way to the owner's thread.
class NoticeEvent : public QEvent
{
public:
    NoticeEvent(QEvent::Type type, quint64 link, quint32 value, QByteArray data = {})
        : QEvent(type), link(link), value(value), data(std::move(data))
    {
    }
    // The link (one StartComm to its StopComm) that posted it.
    const quint64 link;
    // What the number means depends on the event type; customEvent hands it on for receive errors
    // and modem changes and ignores it otherwise.
    const quint32 value;
    const QByteArray data;
};

const QChar CR = QChar(13);

} // namespace

namespace {

// Builds a Chinese line and an English line joined by a carriage return. The event and thread
// failures do not mention the port.
QString commsMessage(CommsFailure failure, const QString &port)
{
    switch (failure) {
    case CommsFailure::Open:
        return QStringLiteral("打开 ") + port + QStringLiteral(" 端口错误") + CR +
               QStringLiteral("Error opening serial port");
    case CommsFailure::PortName:
        return QStringLiteral("定义端口名 ") + port + QStringLiteral(" 错误") + CR +
               QStringLiteral("File handle is not a comm handle ");
    case CommsFailure::Buffer:
        return QStringLiteral("不能建立 ") + port + QStringLiteral(" 缓冲区") + CR +
               QStringLiteral("Cannot setup comm buffer");
    case CommsFailure::Event:
        return QStringLiteral("不能创建事件") + CR + QStringLiteral("Unable to create event");
    case CommsFailure::ReadThread:
        return QStringLiteral("不能创建读取数据线程") + CR + QStringLiteral("Unable to create read thread");
    case CommsFailure::WriteThread:
        return QStringLiteral("不能创建写数线程") + CR + QStringLiteral("Unable to create write thread");
    }
    return {};
}

} // namespace

// what() gives the message as UTF-8, while m_message keeps it as a QString. The system's reason is
// held separately and is not part of either.
ECommsError::ECommsError(CommsFailure failure, const QString &port, const QString &reason)
    : std::runtime_error(commsMessage(failure, port).toStdString()), m_failure(failure),
      m_message(commsMessage(failure, port)), m_reason(reason)
{
}

// Where the link threads post their notices. Cleared when the component goes,
// so a thread that outlived its stop wait posts nowhere.
struct TZorvComm::PostTarget
{
    // Held across the receiver check and the post, so the destructor cannot clear the receiver
    // between the two.
    std::mutex mutex;
    QObject *receiver = nullptr;

    // Called from the link threads and from requestHangup. Returns false once the receiver is
    // gone. Only GotData reads data and size, so other notices may pass null and 0.
    bool post(quint64 link, zorv::Notice notice, quint32 value, const char *data, std::size_t size)
    {
        // The copy holds the bytes and a zero byte after them.
        QByteArray block;
        if (notice == zorv::Notice::GotData)
            block = QByteArray(data, qsizetype(size));
        std::lock_guard lock(mutex);
        if (!receiver)
            return false;
        // postEvent may be called from any thread and takes ownership of the event, so nothing
        // here deletes it.
        QCoreApplication::postEvent(receiver,
                                    new NoticeEvent(QEvent::Type(notice), link, value, std::move(block)));
        return true;
    }
};

TZorvComm::TZorvComm(QObject *parent)
    : QObject(parent), m_portFactory(&zorv::createSerialPort), m_postTarget(std::make_shared<PostTarget>()),
      m_sendDataEmpty(std::make_shared<std::atomic<bool>>(true))
{
    m_postTarget->receiver = this;
}

TZorvComm::~TZorvComm()
{
    // The link is stopped while the receiver is still set; clearing it afterwards turns away posts
    // from a thread that did not end in time. Taking the lock also waits for a post already under
    // way.
    if (m_port)
        StopComm();
    std::lock_guard lock(m_postTarget->mutex);
    m_postTarget->receiver = nullptr;
}

void TZorvComm::setPortFactory(PortFactory factory)
{
    // An empty factory restores the default one. A port that is already open is unaffected; the
    // next StartComm uses the new factory.
    m_portFactory = factory ? std::move(factory) : PortFactory(&zorv::createSerialPort);
}

void TZorvComm::failStart(CommsFailure failure, const std::string &reason)
{
    // Always throws, and StartComm relies on that: it has no return after the call, so coming back
    // would let it go on with a null or closed port.
    throw ECommsError(failure, m_commName, QString::fromStdString(reason));
}

void TZorvComm::requestHangup()
{
    // Takes the same queued path as a thread's notice, so OnRequestHangup is emitted later from
    // the event loop, not inside this call.
    m_postTarget->post(m_link, zorv::Notice::RequestHangup, 0, nullptr, 0);
}

bool TZorvComm::StartComm()
{
    // An open link is left as it is, without applying changed settings. Failures are thrown, so
    // the function never returns false.
    if (m_port)
        return true;

    std::unique_ptr<zorv::SerialPort> port = m_portFactory();
    if (!port)
        failStart(CommsFailure::Open, {});
    const auto opened = port->open(m_commName.toStdString());
    if (opened == zorv::SerialPort::OpenResult::CannotOpen)
        failStart(CommsFailure::Open, port->lastError());
    if (opened == zorv::SerialPort::OpenResult::NotACommPort) {
        // The reason is copied before close, which may itself change the port's last error.
        const std::string reason = port->lastError();
        port->close();
        failStart(CommsFailure::PortName, reason);
    }
    if (!port->setQueueSizes(m_buffInSize, m_buffOutSize)) {
        const std::string reason = port->lastError();
        port->close();
        failStart(CommsFailure::Buffer, reason);
    }

    // Up to here the port was a local, so an earlier failure left m_port null. From here on a
    // failure must go through closeAndFail, or Connected would report a link that never started.
    m_port = std::move(port);
    ++m_link;
    quint32 purgeFlags = 0;
    if (m_purgeTxAbort)
        purgeFlags |= zorv::purge::TxAbort;
    if (m_purgeRxAbort)
        purgeFlags |= zorv::purge::RxAbort;
    if (m_purgeTxClear)
        purgeFlags |= zorv::purge::TxClear;
    if (m_purgeRxClear)
        purgeFlags |= zorv::purge::RxClear;
    m_port->purge(purgeFlags);
    *m_sendDataEmpty = true;

    // Does not return, as failStart throws. m_port is reset first, so a later StartComm begins
    // afresh instead of finding a port and returning true.
    auto closeAndFail = [this](CommsFailure failure) {
        const std::string reason = m_port->lastError();
        m_port->destroyCloseSignal();
        m_port->close();
        m_port.reset();
        failStart(failure, reason);
    };
    ApplyCommTimeouts();
    // A port that will not run at the rate asked for cannot be opened as
    // asked: better refused than talking at a rate nobody chose.
    if (!ApplyCommState())
        closeAndFail(CommsFailure::Open);
    if (!m_port->createCloseSignal())
        closeAndFail(CommsFailure::Event);

    // The sink captures the shared target and the link number by value, not this, because a thread
    // may outlive both its stop wait and the component.
    std::shared_ptr<PostTarget> target = m_postTarget;
    zorv::NoticeSink sink = [target, link = m_link](zorv::Notice notice, uint32_t value, const char *data,
                                                    std::size_t size) {
        return target->post(link, notice, value, data, size);
    };
    if (!m_port->startReader(sink))
        closeAndFail(CommsFailure::ReadThread);
    // The reader is already running here, so it has to be stopped before the close signal and the
    // port are taken away.
    if (!m_port->startWriter(sink, m_sendDataEmpty)) {
        StopReadThread();
        closeAndFail(CommsFailure::WriteThread);
    }
    return true;
}

void TZorvComm::StopReadThread()
{
    // Needs an open port. The signal comes before the purge, so a reader whose pending read is
    // aborted can already find the close request; the wait comes last because it depends on both.
    m_port->signalClose();
    m_port->purge(zorv::purge::RxAbort | zorv::purge::RxClear);
    m_port->finishReader(std::chrono::milliseconds(zorv::ThreadStopWaitMs));
}

void TZorvComm::StopWriteThread()
{
    m_port->signalClose();
    m_port->purge(zorv::purge::TxAbort | zorv::purge::TxClear);
    *m_sendDataEmpty = true;
    m_port->finishWriter(std::chrono::milliseconds(zorv::ThreadStopWaitMs));
}

void TZorvComm::StopComm()
{
    if (!m_port)
        return;
    // Both threads are asked to end before the signal and the port they use are destroyed. The two
    // waits run one after the other, so a stop can take up to twice ThreadStopWaitMs if neither
    // thread ends.
    StopReadThread();
    StopWriteThread();
    m_port->destroyCloseSignal();
    m_port->close();
    m_port.reset();
}

// True means the block was queued, not that it was sent. The bytes are copied, so the caller may
// reuse its buffer at once. A failed allocation is reported as false, not thrown.
bool TZorvComm::WriteCommData(const char *pDataToWrite, quint16 dwSizeofDataToWrite)
{
    if (!m_port || !m_port->hasWriter() || dwSizeofDataToWrite == 0 || !pDataToWrite)
        return false;
    std::vector<char> block;
    try {
        block.assign(pDataToWrite, pDataToWrite + dwSizeofDataToWrite);
    } catch (const std::bad_alloc &) {
        return false;
    }
    *m_sendDataEmpty = false;
    if (m_port->queueWrite(std::move(block)))
        return true;
    // Nothing was queued: the hint must not claim a pending block.
    *m_sendDataEmpty = true;
    return false;
}

bool TZorvComm::WriteCommData(const QByteArray &data)
{
    // The size must fit the 16-bit parameter: without this check 65537 bytes would be cut to 1 by
    // the cast. Empty data is refused by the other overload.
    if (data.size() > 0xFFFF)
        return false;
    return WriteCommData(data.constData(), quint16(data.size()));
}

quint32 TZorvComm::GetModemState()
{
    // 0 is returned for a closed port and for a failed query too, so it does not prove that the
    // modem lines are off.
    quint32 bits = 0;
    if (!m_port || !m_port->modemStatus(bits))
        return 0;
    return bits;
}

QByteArray TZorvComm::GetInBuffer()
{
    // Reading empties the buffer, so a second call returns nothing until another block has
    // arrived.
    QByteArray text = m_finBuffer;
    m_finBuffer.clear();
    return text;
}

bool TZorvComm::Connected() const
{
    return m_port != nullptr;
}

bool TZorvComm::SendDataEmpty() const
{
    return *m_sendDataEmpty;
}

QString TZorvComm::Version() const
{
    return QStringLiteral("v3.10 2020.6.16");
}

qintptr TZorvComm::Handle() const
{
    return m_port ? qintptr(m_port->nativeHandle()) : 0;
}

void TZorvComm::setDtrEnabled(bool value)
{
    m_dtrEnabled = value;
    if (m_port)
        m_port->escapeFunction(value ? zorv::escape::SetDtr : zorv::escape::ClrDtr);
}

void TZorvComm::setRtsEnabled(bool value)
{
    m_rtsEnabled = value;
    if (m_port)
        m_port->escapeFunction(value ? zorv::escape::SetRts : zorv::escape::ClrRts);
}

// Needs an open port, as m_port is used unchecked. Returns whether the port took the line
// settings; the result of setting the event mask is not reported.
bool TZorvComm::ApplyCommState()
{
    namespace lf = zorv::lineflag;
    zorv::LineSettings s;
    s.baudRate = m_baudRate;
    quint32 flags = lf::Binary;
    if (m_parityCheck)
        flags |= lf::Parity;
    if (m_outxCtsFlow)
        flags |= lf::OutxCtsFlow;
    if (m_outxDsrFlow)
        flags |= lf::OutxDsrFlow;
    switch (m_dtrControl) {
    case TDtrControl::DtrEnable:
        flags |= lf::DtrControlEnable;
        break;
    // Disabled is expressed by setting no DTR flag at all; RtsDisable below works the same way.
    case TDtrControl::DtrDisable:
        break;
    case TDtrControl::DtrHandshake:
        flags |= lf::DtrControlHandshake;
        break;
    }
    if (m_dsrSensitivity)
        flags |= lf::DsrSensitivity;
    if (m_txContinueOnXoff)
        flags |= lf::TxContinueOnXoff;
    if (m_outxXonXoffFlow)
        flags |= lf::OutX;
    if (m_inxXonXoffFlow)
        flags |= lf::InX;
    if (m_replaceWhenParityError)
        flags |= lf::ErrorChar;
    if (m_ignoreNullChar)
        flags |= lf::Null;
    switch (m_rtsControl) {
    case TRtsControl::RtsEnable:
        flags |= lf::RtsControlEnable;
        break;
    case TRtsControl::RtsDisable:
        break;
    case TRtsControl::RtsHandshake:
        flags |= lf::RtsControlHandshake;
        break;
    case TRtsControl::RtsTransmissionAvailable:
        flags |= lf::RtsControlToggle;
        break;
    }
    s.flags = flags;
    s.xonLimit = m_xonLimit;
    s.xoffLimit = m_xoffLimit;
    // The enum counts from five data bits: a value of 0 gives 5 and a value of 3 gives 8.
    s.byteSize = uint8_t(int(m_byteSize) + 5);
    s.parity = uint8_t(m_parity);
    s.stopBits = uint8_t(m_stopBits);
    s.xonChar = m_xonChar;
    s.xoffChar = m_xoffChar;
    s.errorChar = m_replacedChar;
    s.eofChar = m_eofChar;
    s.evtChar = m_evtChar;
    // The event mask goes with the settings even when the port refused some
    // of them; only the refusal is reported, by the caller.
    const bool taken = m_port->setLineSettings(s);
    m_port->setEventMask(m_waitMask.bits());
    return taken;
}

void TZorvComm::ApplyCommTimeouts()
{
    zorv::Timeouts t;
    t.readInterval = m_readIntervalTimeout;
    t.readTotalMultiplier = m_readTotalTimeoutMultiplier;
    t.readTotalConstant = m_readTotalTimeoutConstant;
    t.writeTotalMultiplier = m_writeTotalTimeoutMultiplier;
    t.writeTotalConstant = m_writeTotalTimeoutConstant;
    // The result is ignored, so refused timeouts do not stop StartComm.
    m_port->setTimeouts(t);
}

void TZorvComm::customEvent(QEvent *event)
{
    // Custom events of other classes go to the base class. Of the notices, only the hang-up is
    // checked against the current link, so data posted before a stop is still delivered after it.
    const auto *notice = dynamic_cast<const NoticeEvent *>(event);
    if (!notice)
        return QObject::customEvent(event);
    switch (int(notice->type())) {
    case MsgGotData: {
        // Keep a copy: a handler may stop the link or read GetInBuffer.
        const QByteArray data = notice->data;
        emit OnReceiveData(data);
        // The signal carries the whole block, but the buffer keeps only what precedes the first
        // zero byte: for the bytes A, B, 0, C it holds AB. Each block replaces the text before it,
        // so unread text is not accumulated.
        const qsizetype zero = data.indexOf('\0');
        m_finBuffer = zero < 0 ? data : data.left(zero);
        break;
    }
    case MsgReceiveError:
        emit OnReceiveError(notice->value);
        break;
    case MsgRequestHangup:
        // A hang-up asks the owner to stop the link that failed: one from a
        // link stopped since (and perhaps started again on another port) says
        // nothing about the link that runs now.
        if (m_port && notice->link == m_link)
            emit OnRequestHangup();
        break;
    case MsgModemStateChange:
        emit OnModemStateChange(notice->value);
        break;
    case MsgSendDataEmpty:
        emit OnSendDataEmpty();
        break;
    default:
        break;
    }
}
