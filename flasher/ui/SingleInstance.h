#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

// One running window per user: a second start hands its argument (if any) to the
// running instance and ends. The channel is a local socket in a folder that only
// this user can reach, and each side checks that the other is the same user.
//
// The running instance answers a request as soon as it has read it, and acts on
// it afterwards: whatever the window is doing (a message box, a file dialog, a
// load that fails), the second start is answered at once.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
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

    // Becomes the running instance; false when the channel cannot be opened
    // (the program then runs without forwarding). Once listening, it keeps
    // listening: a channel that closed (say, when an accept failed for want of
    // file descriptors) is opened again.
    bool listen();
    bool isListening() const;

signals:
    // A second start asked this instance to come to the front, with its
    // argument if it had one and the vehicle that came with it (empty: none).
    void activationRequested(const std::optional<QString> &argument, const QString &vehicle);

private:
    bool openChannel();
    void takeConnection();
    void readRequest(QLocalSocket *socket);

    QString m_key;
    QLocalServer *m_server = nullptr;
    QTimer *m_watch = nullptr;
};
