#include "SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Request layout: a flag byte (1 = an argument follows) and the argument as
// UTF-16 text; the running instance answers with one byte once it took it.
QByteArray encodeRequest(const std::optional<QString> &argument)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << quint8(argument ? 1 : 0) << (argument ? *argument : QString());
    return data;
}

bool peerIsThisUser(QLocalSocket *socket)
{
#if defined(Q_OS_LINUX)
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#else
    Q_UNUSED(socket);
    return true; // the server's access option already limits it to this user
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &key)
{
#ifdef Q_OS_UNIX
    // The runtime folder is the user's own; fall back to a per-user name in /tmp.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(key + QStringLiteral(".instance"));
    return QDir::temp().filePath(QStringLiteral("%1-%2.instance").arg(key).arg(getuid()));
#else
    return key + QStringLiteral("-") + qEnvironmentVariable("USERNAME");
#endif
}

bool SingleInstance::forward(const QString &key, const std::optional<QString> &argument, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(key));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray request = encodeRequest(argument);
    QByteArray framed;
    QDataStream(&framed, QIODevice::WriteOnly) << quint32(request.size());
    socket.write(framed + request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once the argument is in its field.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1";
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(m_key);
    if (!m_server->listen(name)) {
        // A socket left behind by a crashed instance: nobody answers on it.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
    return true;
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() < 4)
                return;
            quint32 size = 0;
            QDataStream(socket->peek(4)) >> size;
            if (size > 1u << 20) { // far beyond any path: not one of ours
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < qint64(4 + size))
                return;
            socket->read(4);
            QDataStream in(socket->read(size));
            quint8 hasArgument = 0;
            QString argument;
            in >> hasArgument >> argument;
            if (in.status() != QDataStream::Ok) {
                socket->abort();
                return;
            }
            emit activationRequested(hasArgument ? std::optional<QString>(argument) : std::nullopt);
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}
