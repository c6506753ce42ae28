#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

// One running window per user: a second start hands its argument (if any) to the
// running instance and ends. The channel is a local socket that only this user
// can reach, and the running instance checks who connects.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name for a program key, private to the current user.
    static QString serverName(const QString &key);

    // Hands the request to a running instance; true when one took it (then this
    // process should end). Waits up to `timeoutMs` for the instance to answer.
    static bool forward(const QString &key, const std::optional<QString> &argument, int timeoutMs = 3000);

    // Becomes the running instance; false when the channel cannot be opened
    // (the program then runs without forwarding).
    bool listen();

signals:
    // A second start asked this instance to come to the front, with its argument if it had one.
    void activationRequested(const std::optional<QString> &argument);

private:
    void takeConnection();

    QString m_key;
    QLocalServer *m_server = nullptr;
};
