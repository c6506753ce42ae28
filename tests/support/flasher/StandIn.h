#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// One line of the stand-in's command log: the command's name and its whole frame.
struct LoggedCommand
{
    QString name;
    QByteArray frame;
};

// tpms-device as a child process, killed when the object goes. The constructor
// waits for the first line the stand-in prints: the path of its port.
class StandIn
{
public:
    // `logPath` empty: no command log. `options` follow a safety-net lifetime
    // (against an orphan if the test dies), which a later --lifetime overrides.
    explicit StandIn(const QString &logPath = {}, const QStringList &options = {});
    ~StandIn();

    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    // Empty when the stand-in did not start or printed no port.
    const QString &port() const { return m_port; }

    // The command log as written so far: "NAME HEX-OF-THE-FRAME" a line.
    QStringList logLines() const;
    QList<LoggedCommand> commands() const;
    // The frames of the commands called `name`, in the order received.
    QList<QByteArray> frames(const QString &name) const;

    // Gone at once, as a pulled cable: the port vanishes with it.
    void kill();
    // Stopped the polite way, so it writes out what it holds; false when it did
    // not end in time (then it is killed).
    bool stop();

private:
    QString m_logPath;
    QString m_port;
    QProcess m_process;
};

} // namespace TestSupport
