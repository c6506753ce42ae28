#pragma once

#include "flasher/core/SensorJournal.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

class Flasher;
class QTimer;
class TZorvComm;

// The programming device on a serial port: finding it, downloading the image in
// 176 blocks, the device's check of it and programming one sensor, each step
// with its reply time-out and three attempts. Driven by clicks, received bytes
// and one one-shot timer, all on the owning thread.
class Programmer : public QObject
{
    Q_OBJECT
public:
    enum class Operation { Search, Download, Check, Program };
    Q_ENUM(Operation)

    // Which reply the parser expects.
    enum LinkModes { ModeConnect = 0, ModeBlock = 1, ModeCheck = 2, ModeProgram = 3 };

    explicit Programmer(Flasher &flasher, QObject *parent = nullptr);
    ~Programmer() override;

    // "连接设备": lists the ports and tries each until the device answers.
    void RBB_ConnComClick();
    // "自动刷机" (chain) or "下发" (download only).
    void startDownload(bool chain);
    void startCheck();   // "校库"
    void startProgram(); // "刷机"

    // The machine's serial ports followed by the ExtraPorts setting; tests and
    // the command line put their own list in its place.
    void GetComPortNames(QStringList &AList) const;
    void setPortLister(std::function<QStringList()> lister) { m_portLister = std::move(lister); }

    bool chain() const { return m_chain; }
    int LinkMode() const { return m_linkMode; }
    QString connectedPort() const;
    TZorvComm &comm() { return *ZorvComm1; }

signals:
    // An operation came to its end: the search with a device or none, the
    // others finished/passed or failed.
    void operationEnded(Programmer::Operation operation, bool ok);
    // The search passed over a port that could not be opened: the component's
    // message and the system's reason (the window shows neither).
    void portUnusable(const QString &port, const QString &message, const QString &reason);
    // The device reported its programming progress (a percentage, 0 to 100).
    void programProgress(int percent);
    // A programming run that sent the program command came to its end: the
    // identifier sent (8 hex digits), and "ok" or the failure text shown.
    void sensorProgrammed(const QByteArray &idHex, bool ok, const QString &result);

private:
    void ATConnect(int Comindex);
    void AutoProgram1();
    void AutoProgram2();
    void AutoProgram3();
    void write(const QByteArray &bytes);
    void ZorvComm1ReceiveData(const QByteArray &buffer);
    void AnalyzeComInTxt(const QByteArray &InTxt);
    void Timer1Timer();

    void connectReply(const QByteArray &reply);
    void blockReply(const QByteArray &reply);
    void checkReply(const QByteArray &reply);
    void programReply(const QByteArray &reply);
    void failedAttempt();
    void programmingFailed(const QString &reason = {});
    void endProgramming(bool ok, const QString &message, bool failure);
    bool identifierAccepted();
    void finish(Operation operation, bool ok);
    void setBusy(bool busy);

    Flasher &m_f;
    TZorvComm *ZorvComm1;
    QTimer *Timer1;
    std::function<QStringList()> m_portLister;

    int m_linkMode = ModeConnect;
    QStringList PortList;
    int PortIndex = 0;
    QByteArray ReceiveBuffer;
    int BlockIndex = 0;
    int RetryCount = 0;
    bool ProgressSeen = false;
    bool m_chain = false;
    // An operation or search runs and its replies and time-outs count.
    bool m_following = false;
    // The program command of the running programming went out, with this identifier.
    bool m_commandSent = false;
    QByteArray m_sentId;
    SensorJournal m_journal;
    // Bumped by every search, so a search overtaken during its wait after
    // opening a port stops instead of writing to the newer one.
    quint64 m_searchGeneration = 0;
};
