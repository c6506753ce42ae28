#pragma once

#include "flasher/serial/ZorvCommTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zorv {
class SerialPort;
}

// A failure to start the link. The message has two lines: Chinese, "\r", English.
// `reason` is the system's own word on it ("No such file or directory"), when
// the system gave one. `failure` lets a window say it in its own language.
class ECommsError : public std::runtime_error
{
public:
    ECommsError(CommsFailure failure, const QString &port, const QString &reason = {});
    CommsFailure failure() const { return m_failure; }
    QString message() const { return m_message; }
    QString reason() const { return m_reason; }

private:
    CommsFailure m_failure;
    QString m_message;
    QString m_reason;
};

// One serial port with a reader and a writer thread. The owner's thread never
// waits for the line: it starts the link, hands blocks to WriteCommData and
// hears everything the threads produce as signals, emitted on its own thread in
// the order the threads posted them, after the call that caused them returned.
class TZorvComm : public QObject
{
    Q_OBJECT

public:
    // Builds the port object of each StartComm; the system's own by default.
    // Lets another backend (or a test's wrapper around one) take its place.
    using PortFactory = std::function<std::unique_ptr<zorv::SerialPort>()>;

    explicit TZorvComm(QObject *parent = nullptr);
    ~TZorvComm() override;

    void setPortFactory(PortFactory factory);

    bool StartComm();
    void StopComm();
    bool WriteCommData(const char *pDataToWrite, quint16 dwSizeofDataToWrite);
    // The same for a byte string; more than 65535 bytes is refused (false).
    bool WriteCommData(const QByteArray &data);
    quint32 GetModemState();
    // The last received block up to its first zero byte; empties it.
    QByteArray GetInBuffer();

    bool Connected() const;
    bool SendDataEmpty() const;
    QString Version() const;
    // The open port's descriptor (handle on Windows); 0 when closed.
    qintptr Handle() const;

    QString CommName() const { return m_commName; }
    void setCommName(const QString &value) { m_commName = value; }
    quint32 BaudRate() const { return m_baudRate; }
    void setBaudRate(quint32 value) { setLineSetting(m_baudRate, value); }
    quint32 BuffInSize() const { return m_buffInSize; }
    void setBuffInSize(quint32 value) { m_buffInSize = value; }
    quint32 BuffOutSize() const { return m_buffOutSize; }
    void setBuffOutSize(quint32 value) { m_buffOutSize = value; }
    bool PurgeTxAbort() const { return m_purgeTxAbort; }
    void setPurgeTxAbort(bool value) { m_purgeTxAbort = value; }
    bool PurgeRxAbort() const { return m_purgeRxAbort; }
    void setPurgeRxAbort(bool value) { m_purgeRxAbort = value; }
    bool PurgeTxClear() const { return m_purgeTxClear; }
    void setPurgeTxClear(bool value) { m_purgeTxClear = value; }
    bool PurgeRxClear() const { return m_purgeRxClear; }
    void setPurgeRxClear(bool value) { m_purgeRxClear = value; }
    // Written to the port with the next line-settings write.
    TWait_MaskSet Wait_Mask() const { return m_waitMask; }
    void setWait_Mask(TWait_MaskSet value) { m_waitMask = value; }
    bool ParityCheck() const { return m_parityCheck; }
    void setParityCheck(bool value) { setLineSetting(m_parityCheck, value); }
    bool Outx_CtsFlow() const { return m_outxCtsFlow; }
    void setOutx_CtsFlow(bool value) { setLineSetting(m_outxCtsFlow, value); }
    bool Outx_DsrFlow() const { return m_outxDsrFlow; }
    void setOutx_DsrFlow(bool value) { setLineSetting(m_outxDsrFlow, value); }
    TDtrControl DtrControl() const { return m_dtrControl; }
    void setDtrControl(TDtrControl value) { setLineSetting(m_dtrControl, value); }
    bool DsrSensitivity() const { return m_dsrSensitivity; }
    void setDsrSensitivity(bool value) { setLineSetting(m_dsrSensitivity, value); }
    bool TxContinueOnXoff() const { return m_txContinueOnXoff; }
    void setTxContinueOnXoff(bool value) { setLineSetting(m_txContinueOnXoff, value); }
    bool Outx_XonXoffFlow() const { return m_outxXonXoffFlow; }
    void setOutx_XonXoffFlow(bool value) { setLineSetting(m_outxXonXoffFlow, value); }
    bool Inx_XonXoffFlow() const { return m_inxXonXoffFlow; }
    void setInx_XonXoffFlow(bool value) { setLineSetting(m_inxXonXoffFlow, value); }
    bool ReplaceWhenParityError() const { return m_replaceWhenParityError; }
    void setReplaceWhenParityError(bool value) { setLineSetting(m_replaceWhenParityError, value); }
    bool IgnoreNullChar() const { return m_ignoreNullChar; }
    void setIgnoreNullChar(bool value) { setLineSetting(m_ignoreNullChar, value); }
    TRtsControl RtsControl() const { return m_rtsControl; }
    void setRtsControl(TRtsControl value) { setLineSetting(m_rtsControl, value); }
    quint16 XonLimit() const { return m_xonLimit; }
    void setXonLimit(quint16 value) { setLineSetting(m_xonLimit, value); }
    quint16 XoffLimit() const { return m_xoffLimit; }
    void setXoffLimit(quint16 value) { setLineSetting(m_xoffLimit, value); }
    TByteSize ByteSize() const { return m_byteSize; }
    void setByteSize(TByteSize value) { setLineSetting(m_byteSize, value); }
    TParity Parity() const { return m_parity; }
    void setParity(TParity value) { setLineSetting(m_parity, value); }
    TStopBits StopBits() const { return m_stopBits; }
    void setStopBits(TStopBits value) { setLineSetting(m_stopBits, value); }
    char XonChar() const { return m_xonChar; }
    void setXonChar(char value) { setLineSetting(m_xonChar, value); }
    char XoffChar() const { return m_xoffChar; }
    void setXoffChar(char value) { setLineSetting(m_xoffChar, value); }
    char ReplacedChar() const { return m_replacedChar; }
    void setReplacedChar(char value) { setLineSetting(m_replacedChar, value); }
    char EofChar() const { return m_eofChar; }
    void setEofChar(char value) { setLineSetting(m_eofChar, value); }
    char EvtChar() const { return m_evtChar; }
    void setEvtChar(char value) { setLineSetting(m_evtChar, value); }
    quint32 ReadIntervalTimeout() const { return m_readIntervalTimeout; }
    void setReadIntervalTimeout(quint32 value) { setTimeout(m_readIntervalTimeout, value); }
    quint32 ReadTotalTimeoutMultiplier() const { return m_readTotalTimeoutMultiplier; }
    void setReadTotalTimeoutMultiplier(quint32 value) { setTimeout(m_readTotalTimeoutMultiplier, value); }
    quint32 ReadTotalTimeoutConstant() const { return m_readTotalTimeoutConstant; }
    void setReadTotalTimeoutConstant(quint32 value) { setTimeout(m_readTotalTimeoutConstant, value); }
    quint32 WriteTotalTimeoutMultiplier() const { return m_writeTotalTimeoutMultiplier; }
    void setWriteTotalTimeoutMultiplier(quint32 value) { setTimeout(m_writeTotalTimeoutMultiplier, value); }
    quint32 WriteTotalTimeoutConstant() const { return m_writeTotalTimeoutConstant; }
    void setWriteTotalTimeoutConstant(quint32 value) { setTimeout(m_writeTotalTimeoutConstant, value); }
    // Raise or lower the line at once while open, even when unchanged.
    bool DtrEnabled() const { return m_dtrEnabled; }
    void setDtrEnabled(bool value);
    bool RtsEnabled() const { return m_rtsEnabled; }
    void setRtsEnabled(bool value);

signals:
    // buffer.size() is the byte count; a zero byte follows the data.
    void OnReceiveData(const QByteArray &buffer);
    void OnReceiveError(quint32 eventMask);
    void OnModemStateChange(quint32 modemEvent);
    // The running link failed (the port vanished or refused the line): the
    // owner should stop it.
    void OnRequestHangup();
    void OnSendDataEmpty();

protected:
    // The five notices of the link threads (event types 0x0401..0x0405).
    void customEvent(QEvent *event) override;

private:
    struct PostTarget;

    template <typename T> void setLineSetting(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        // A line that refused the change (above all a baud rate) runs on
        // with settings the owner did not ask for: the link has failed.
        if (Connected() && !ApplyCommState())
            requestHangup();
    }
    template <typename T> void setTimeout(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        if (Connected())
            ApplyCommTimeouts();
    }

    // False when the port did not take the line settings.
    bool ApplyCommState();
    void ApplyCommTimeouts();
    void StopReadThread();
    void StopWriteThread();
    void requestHangup();
    [[noreturn]] void failStart(CommsFailure failure, const std::string &reason);

    PortFactory m_portFactory;
    std::unique_ptr<zorv::SerialPort> m_port; // set while the link runs
    quint64 m_link = 0;                       // counts the links started
    std::shared_ptr<PostTarget> m_postTarget;
    std::shared_ptr<std::atomic<bool>> m_sendDataEmpty;
    QByteArray m_finBuffer;

    QString m_commName = QStringLiteral("COM2");
    quint32 m_baudRate = 9600;
    quint32 m_buffInSize = 4096;
    quint32 m_buffOutSize = 4096;
    bool m_purgeTxAbort = true;
    bool m_purgeRxAbort = true;
    bool m_purgeTxClear = true;
    bool m_purgeRxClear = true;
    TWait_MaskSet m_waitMask{TWait_Mask::mEV_RLSD, TWait_Mask::mEV_ERR, TWait_Mask::mEV_RING};
    bool m_parityCheck = false;
    bool m_outxCtsFlow = false;
    bool m_outxDsrFlow = false;
    TDtrControl m_dtrControl = TDtrControl::DtrEnable;
    bool m_dsrSensitivity = false;
    bool m_txContinueOnXoff = true;
    bool m_outxXonXoffFlow = true;
    bool m_inxXonXoffFlow = true;
    bool m_replaceWhenParityError = false;
    bool m_ignoreNullChar = false;
    TRtsControl m_rtsControl = TRtsControl::RtsEnable;
    quint16 m_xonLimit = 500;
    quint16 m_xoffLimit = 500;
    TByteSize m_byteSize = TByteSize::_8;
    TParity m_parity = TParity::None;
    TStopBits m_stopBits = TStopBits::_1;
    char m_xonChar = 0x11;
    char m_xoffChar = 0x13;
    char m_replacedChar = 0;
    char m_eofChar = 0;
    char m_evtChar = 0;
    quint32 m_readIntervalTimeout = 100;
    quint32 m_readTotalTimeoutMultiplier = 0;
    quint32 m_readTotalTimeoutConstant = 0;
    quint32 m_writeTotalTimeoutMultiplier = 0;
    quint32 m_writeTotalTimeoutConstant = 0;
    bool m_dtrEnabled = true;
    bool m_rtsEnabled = true;
};
