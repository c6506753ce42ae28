#pragma once

#include "flasher/core/DeviceFrames.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

class Flasher;
class QTimer;
class TZorvComm;

// What a programming run came to, as Programmer reports it.
struct ProgrammingOutcome
{
    enum class Kind {
        Finished, // the device said the sensor is programmed
        Failed,   // refused, unanswered, or an identifier that does not convert (`reason`)
        Fault,    // the device reported `faultCode`
    };
    Kind kind = Kind::Failed;
    QString reason;
    qint32 faultCode = 0;
    // The program command went out, with this identifier (8 hex digits).
    bool sent = false;
    QByteArray idHex;

    bool ok() const { return kind == Kind::Finished; }
};

// The programming device on a serial port: finding it, downloading the image in
// 176 blocks, the device's check of it and programming one sensor, each step
// with its reply time-out and three attempts. It runs the protocol and reports
// what happened through its signals; the Flasher it is made for listens to
// them and keeps every piece of state the window shows. It only reads the
// flasher (settings, firmware, identifier field).
//
// Nothing here waits in place: every wait is a state the one single-shot timer
// ends (the pause after a port opens, a reply's time-out), and received bytes
// and clicks arrive in between on the owning thread. A new search or operation
// simply replaces whatever was waited for.
class Programmer : public QObject
{
    Q_OBJECT
public:
    enum class Operation { Search, Download, Check, Program };
    Q_ENUM(Operation)

    // Why an operation did not start.
    enum class Refusal { NotConnected, NoFirmware, InvalidIdentifier };
    Q_ENUM(Refusal)

    // What the link does now.
    enum class Phase {
        Idle,     // nothing followed: received bytes are dropped
        Settling, // a port just opened: the connect command goes out when the pause ends
        Awaiting, // a command went out: its reply or its time-out comes next
    };
    Q_ENUM(Phase)

    // Why the search passed over a port.
    enum class PortVerdict {
        Unusable,    // it could not be opened (absent, busy, refused a setting)
        NoAnswer,    // nothing came back in time
        WrongAnswer, // something came back that is not the device's answer
    };
    Q_ENUM(PortVerdict)

    // The pause between opening a port and asking it, so the device is ready to listen.
    static constexpr int kSettleMs = 100;
    // Sets the link's read time-outs so that received bytes are handed over as
    // soon as the port has them.
    static void readAsBytesArrive(TZorvComm &comm);

    // Made for `flasher`, which follows its signals from here on.
    explicit Programmer(Flasher &flasher, QObject *parent = nullptr);
    ~Programmer() override;

    // "连接设备": lists the ports and tries each until the device answers.
    void RBB_ConnComClick();
    // "自动刷机" (chain) or "下发" (download only).
    void startDownload(bool chain);
    void startCheck();   // "校库"
    void startProgram(); // "刷机"

    // The machine's serial ports followed by the ports the ExtraPorts setting
    // names (ExtraPort::path); tests and the command line put their own list in
    // its place.
    void GetComPortNames(QStringList &AList) const;
    void setPortLister(std::function<QStringList()> lister) { m_portLister = std::move(lister); }

    bool chain() const { return m_chain; }
    Phase phase() const { return m_phase; }
    DeviceFrames::Awaited awaited() const { return m_awaited; }
    QString connectedPort() const;
    TZorvComm &comm() { return *ZorvComm1; }

signals:
    // --- What the flasher follows ---
    // A search starts: no device counts as connected any more.
    void searchStarted();
    // The search took the link over from a running operation, which is no
    // longer followed and will not report its end.
    void runAbandoned();
    // A click started an operation (the chain's later steps start none).
    void runStarted();
    void deviceFound(const QString &port, const QByteArray &deviceName);
    void noDeviceFound();
    void refused(Programmer::Refusal refusal, const QString &reason);
    void downloadStarted();
    void blockAccepted(int blocksDone);
    void downloadEnded(bool ok);
    void checkStarted();
    void checkEnded(bool ok);
    void programmingStarted();
    // The program command goes out with this identifier, as the field's text
    // converted for the device (hex digits, not padded).
    void programCommandSent(const QByteArray &idDigits);
    // The device reported its programming progress (a percentage, 0 to 100).
    void programProgress(int percent);
    void programmingEnded(const ProgrammingOutcome &outcome);

    // --- For everyone, after the flasher has taken in the news ---
    // An operation came to its end: the search with a device or none, the
    // others finished/passed or failed.
    void operationEnded(Programmer::Operation operation, bool ok);
    // The search passed over a port that could not be opened: the component's
    // message and the system's reason (the window shows neither).
    void portUnusable(const QString &port, const QString &message, const QString &reason);
    // The search passed over a port, with the system's reason for an unusable one.
    void portPassedOver(const QString &port, Programmer::PortVerdict verdict, const QString &reason);

private:
    void ATConnect(int Comindex);
    void passOver(const QString &port, const QString &message, const QString &reason);
    void sendConnect();
    void beginCheck();
    void beginProgram();
    void AutoProgram1();
    void AutoProgram2();
    void AutoProgram3();
    void send(DeviceFrames::Awaited awaited, const QList<QByteArray> &writes, int timeoutMs);
    void ZorvComm1ReceiveData(const QByteArray &buffer);
    void AnalyzeComInTxt(const QByteArray &InTxt);
    void Timer1Timer();

    void connectReply(const QByteArray &reply);
    void blockReply(const QByteArray &reply);
    void checkReply(const QByteArray &reply);
    void programReply(const QByteArray &reply);
    void failedAttempt();
    void endProgramming(ProgrammingOutcome ending);
    bool identifierAccepted();
    void finish(Operation operation, bool ok);

    const Flasher &m_f;
    TZorvComm *ZorvComm1;
    QTimer *Timer1;
    std::function<QStringList()> m_portLister;

    Phase m_phase = Phase::Idle;
    DeviceFrames::Awaited m_awaited = DeviceFrames::Awaited::Connect;
    QStringList PortList;
    int PortIndex = 0;
    // What the device sent since the last command, cut into replies.
    DeviceFrames::ReplyReader m_replies;
    int BlockIndex = 0;
    int RetryCount = 0;
    bool ProgressSeen = false;
    bool m_chain = false;
    // The program command of the running programming went out, with this identifier.
    bool m_commandSent = false;
    QByteArray m_sentId;
};
