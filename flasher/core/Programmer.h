#pragma once

#include "flasher/core/DeviceFrames.h"
#include "flasher/serial/ZorvCommTypes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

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

// The programming device on a serial port, as a loader: finding it, downloading
// blocks, the device's check of what it holds, programming one sensor, each
// step with its reply time-out and three attempts. It owns the link, the one
// timer and the retries; every operation gets what it needs as arguments (the
// ports and line settings, the blocks, the check code, the identifier's bytes,
// the time-outs), reports its progress through signals and its end through the
// callback it was started with. Which operations follow one another, and
// everything shown, is its caller's business.
//
// Nothing here waits in place: every wait is a state the single-shot timer
// ends (the pause after a port opens, a reply's time-out), and received bytes
// and clicks arrive in between on the owning thread. A new search or operation
// replaces whatever was waited for: the replaced one never reports its end.
class Programmer : public QObject
{
    Q_OBJECT
public:
    enum class Operation { Search, Download, Check, Program };
    Q_ENUM(Operation)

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

    // The line settings of every port the search tries.
    struct LineSettings
    {
        quint32 baudRate = 115200;
        TStopBits stopBits = TStopBits::_1;
        TByteSize byteSize = TByteSize::_8;
        TParity parity = TParity::None;
    };

    // One block of the image as the block command carries it.
    struct Block
    {
        quint32 address = 0;
        QByteArray data; // 32 bytes
    };

    using Done = std::function<void(bool ok)>;
    using ProgramDone = std::function<void(const ProgrammingOutcome &outcome)>;

    // The pause between opening a port and asking it, so the device is ready to listen.
    static constexpr int kSettleMs = 100;
    // Attempts of one block, of the check and of the program command.
    static constexpr int kAttempts = 3;
    // Sets the link's read time-outs so that received bytes are handed over as
    // soon as the port has them.
    static void readAsBytesArrive(TZorvComm &comm);

    explicit Programmer(QObject *parent = nullptr);
    ~Programmer() override;

    // Forgets the device, then tries `ports` in turn with `line` until one
    // answers the connect command within `replyMs`. With no port at all
    // nothing more happens: an operation running on the open port goes on.
    // `done` says whether a device answered (its port: connectedPort(), its
    // name: deviceName()).
    void search(const QStringList &ports, const LineSettings &line, int replyMs, Done done);
    // Sends `blocks` in order, each acknowledged with its checksum.
    void download(QList<Block> blocks, int replyMs, Done done);
    // Has the device sum what it holds; passes when the sum, as four
    // upper-case hex digits in the order received, is `checkCode`.
    void check(const QByteArray &checkCode, int replyMs, Done done);
    // Programs one sensor with the four `idBytes`: `replyMs` for each attempt's
    // first reply, `progressMs` after each progress report. An attempt that
    // saw progress is not repeated.
    void program(const QByteArray &idBytes, int replyMs, int progressMs, ProgramDone done);

    // A device answered the last search and has not been lost since.
    bool DeviceConnected() const { return m_connected; }
    // The device that answered the last search went away: its port failed
    // (then the port is closed), or a step of an operation went unanswered on
    // every attempt. Only a new search finds the device again.
    bool DeviceLost() const { return m_lost; }
    QString connectedPort() const;
    // The twelve bytes the device gave as its name.
    const QByteArray &deviceName() const { return m_deviceName; }

    Phase phase() const { return m_phase; }
    DeviceFrames::Awaited awaited() const { return m_awaited; }
    TZorvComm &comm() { return *ZorvComm1; }

signals:
    // A search starts: no device counts as connected any more.
    void searchStarted();
    // The connected device was lost (see DeviceLost). An operation that was
    // running ends as failed right after this.
    void deviceLost();
    // The search passed over a port: for one that could not be opened, the
    // component's message, what failed (where the component said) and the
    // system's reason.
    void portPassedOver(const QString &port, Programmer::PortVerdict verdict, const QString &message,
                        std::optional<CommsFailure> failure, const QString &reason);
    // The device took block `blocksDone` - 1.
    void blockAccepted(int blocksDone);
    // The device reported its programming progress (a percentage, 0 to 100).
    void programProgress(int percent);

private:
    void begin(Done done, ProgramDone programDone);
    void ATConnect(int Comindex);
    void sendConnect();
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
    void linkFailed();
    void loseDevice();
    void endProgramming(ProgrammingOutcome ending);
    void finish(bool ok);

    TZorvComm *ZorvComm1;
    QTimer *Timer1;

    Phase m_phase = Phase::Idle;
    // Counts the operations begun, so a listener that starts one is noticed.
    quint64 m_run = 0;
    DeviceFrames::Awaited m_awaited = DeviceFrames::Awaited::Connect;
    bool m_connected = false;
    bool m_lost = false;
    QByteArray m_deviceName;
    // How the running operation reports its end; empty once it has.
    Done m_done;
    ProgramDone m_programDone;

    // What the running operation was given.
    QStringList PortList;
    LineSettings m_line;
    QList<Block> m_blocks;
    QByteArray m_checkCode;
    QByteArray m_idBytes;
    int m_replyMs = 0;
    int m_progressMs = 0;

    int PortIndex = 0;
    // What the device sent since the last command, cut into replies.
    DeviceFrames::ReplyReader m_replies;
    int BlockIndex = 0;
    int RetryCount = 0;
    // The device sent something since the step's first attempt: a step that
    // fails without it failed for silence.
    bool m_heard = false;
    bool ProgressSeen = false;
};
