#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class InstanceClaim;
class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QTimer;

// One running window per user: a second start hands its argument (if any) to the
// running instance and ends. The channel is a local socket in a folder that only
// this user can reach, and each side checks that the other is the same user.
//
// Which start is the running instance is settled by a claim that only one
// process can hold (InstanceClaim), never by who managed to listen: only the
// holder listens, and every other start waits for the holder's channel, while
// the holder is still starting or while its event loop is busy.
//
// The running instance answers a request as soon as it has read it, and acts on
// it afterwards: whatever the window is doing (a message box, a file dialog, a
// load that fails), the second start is answered at once.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // How a start goes on.
    enum class Start {
        Running,    // this process is the running instance (listening, when the channel opened)
        HandedOver, // the running instance took the request: this process ends
        NoAnswer,   // an instance runs but did not take the request in time: this process ends
    };

    // How long a start waits for the running instance to take its request.
    static constexpr int kHandOverWaitMs = 60000;

    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The folder that holds the channel: the user's runtime folder when it is
    // set and private, else /run/user/<uid>, else a private folder in /tmp made
    // for this (mode 0700, owned by the user). Empty when none is usable.
    static QString channelFolder();
    // The socket name for a program key, private to the current user.
    static QString serverName(const QString &key);

    // Hands the request to a running instance; true when one took it (then this
    // process should end). Waits up to `timeoutMs` for the instance to answer.
    static bool forward(const QString &key, const std::optional<QString> &argument, int timeoutMs = 3000);
    // The same with the vehicle that came with the argument (sent only with an
    // argument, and only when not empty).
    static bool forward(const QString &key, const std::optional<QString> &argument, const QString &vehicle,
                        int timeoutMs = 3000);

    // Becomes the running instance, or hands the request to the one that
    // runs. A start that finds the claim held waits up to `waitMs` for the
    // holder's channel and its answer, and becomes the running instance itself
    // when the holder ends meanwhile. Where the system offers no claim, the
    // channel decides as it can: a forward first, then listening. Once
    // listening, it keeps listening: a channel that closed (say, when an
    // accept failed for want of file descriptors) is opened again.
    Start start(const std::optional<QString> &argument, const QString &vehicle = {},
                int waitMs = kHandOverWaitMs);
    bool isListening() const;

signals:
    // A second start asked this instance to come to the front, with its
    // argument if it had one and the vehicle that came with it (empty: none).
    void activationRequested(const std::optional<QString> &argument, const QString &vehicle);

private:
    enum class Exchange { Taken, NoChannel, Unanswered };
    static Exchange exchange(const QString &key, const std::optional<QString> &argument,
                             const QString &vehicle, const QDeadlineTimer &deadline);
    bool listen();
    bool openChannel();
    void takeConnection();
    void readRequest(QLocalSocket *socket);

    QString m_key;
    std::unique_ptr<InstanceClaim> m_claim;
    QLocalServer *m_server = nullptr;
    QTimer *m_watch = nullptr;
};
