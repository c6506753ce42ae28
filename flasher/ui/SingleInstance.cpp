#include "flasher/ui/SingleInstance.h"

#include "flasher/ui/InstanceClaim.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Request layout: a 32-bit size, then a flag byte (1 = an argument follows),
// the argument as UTF-16 text and, when there is one, the vehicle as UTF-16
// text; the running instance answers with one byte. An instance that knows no
// vehicle reads the argument and leaves the rest, and a request without the
// vehicle has none.
constexpr quint32 kMaxRequest = 1u << 20; // far beyond any path
constexpr int kRequestTimeoutMs = 5000;   // a peer that says nothing is dropped
constexpr int kWatchIntervalMs = 1000;
// Where no claim can be had, how long a start asks whether an instance runs.
constexpr int kUnclaimedForwardMs = 3000;
// A start that waits for the holder's channel looks for it this often.
constexpr int kChannelPollMs = 50;

QByteArray encodeRequest(const std::optional<QString> &argument, const QString &vehicle)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << quint8(argument ? 1 : 0) << (argument ? *argument : QString());
    if (argument && !vehicle.isEmpty())
        out << vehicle;
    QByteArray framed;
    QDataStream(&framed, QIODevice::WriteOnly) << quint32(data.size());
    return framed + data;
}

// The other end of a connected local socket runs as this user.
bool peerIsThisUser(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX)
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#else
    Q_UNUSED(socket);
    return true; // the pipe's access rights already limit it to this user
#endif
}

#ifdef Q_OS_UNIX
// A folder, not a link to one, owned by this user and closed to everyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st
    {
    };
    return !path.isEmpty() && lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == getuid() && (st.st_mode & 077) == 0;
}
#endif

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent), m_key(key),
#ifdef Q_OS_UNIX
      m_claim(std::make_unique<InstanceClaim>(key.toStdString(),
                                              QFile::encodeName(channelFolder()).toStdString()))
#else
      m_claim(std::make_unique<InstanceClaim>(key.toStdString(), std::string()))
#endif
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::channelFolder()
{
#ifdef Q_OS_UNIX
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    // A shell without the variable (su, a remote shell) still finds the
    // instance that a desktop session started.
    const QByteArray session = "/run/user/" + QByteArray::number(getuid());
    if (isPrivateFolder(session))
        return QFile::decodeName(session);
    const QByteArray own = "/tmp/tpms-tools-" + QByteArray::number(getuid());
    mkdir(own.constData(), 0700); // fails harmlessly when it exists; checked below
    if (isPrivateFolder(own))
        return QFile::decodeName(own);
    return {}; // someone else holds that name: no channel rather than a shared one
#else
    return {};
#endif
}

QString SingleInstance::serverName(const QString &key)
{
#ifdef Q_OS_UNIX
    const QString folder = channelFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(key + QStringLiteral(".instance"));
#else
    return key + QStringLiteral("-") + qEnvironmentVariable("USERNAME");
#endif
}

bool SingleInstance::forward(const QString &key, const std::optional<QString> &argument, int timeoutMs)
{
    return forward(key, argument, QString(), timeoutMs);
}

bool SingleInstance::forward(const QString &key, const std::optional<QString> &argument,
                             const QString &vehicle, int timeoutMs)
{
    return exchange(key, argument, vehicle, QDeadlineTimer(timeoutMs)) == Exchange::Taken;
}

SingleInstance::Exchange SingleInstance::exchange(const QString &key, const std::optional<QString> &argument,
                                                  const QString &vehicle, const QDeadlineTimer &deadline)
{
    const QString name = serverName(key);
    if (name.isEmpty())
        return Exchange::NoChannel;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return deadline.hasExpired() ? Exchange::Unanswered : Exchange::NoChannel;
    // Only an instance of this user gets the argument.
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return Exchange::NoChannel;
    }
    // Once written, the request stays with the instance: a busy one reads it
    // when its event loop runs again, even after this start stopped waiting.
    socket.write(encodeRequest(argument, vehicle));
    if (socket.waitForBytesWritten(int(deadline.remainingTime())) &&
        socket.waitForReadyRead(int(deadline.remainingTime())))
        return socket.read(1) == "1" ? Exchange::Taken : Exchange::NoChannel;
    // The instance went away before answering, or refused the request.
    return deadline.hasExpired() ? Exchange::Unanswered : Exchange::NoChannel;
}

SingleInstance::Start SingleInstance::start(const std::optional<QString> &argument, const QString &vehicle,
                                            int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        switch (m_claim->tryTake()) {
        case InstanceClaim::Result::Taken:
            listen();
            return Start::Running;
        case InstanceClaim::Result::Unavailable:
            if (forward(m_key, argument, vehicle, kUnclaimedForwardMs))
                return Start::HandedOver;
            listen();
            return Start::Running;
        case InstanceClaim::Result::HeldElsewhere:
            break;
        }
        // The holder may still be starting (no channel yet), busy (the request
        // waits for its event loop), or ending (its claim is free next time).
        switch (exchange(m_key, argument, vehicle, deadline)) {
        case Exchange::Taken:
            return Start::HandedOver;
        case Exchange::Unanswered:
            return Start::NoAnswer;
        case Exchange::NoChannel:
            break;
        }
        if (deadline.hasExpired())
            return Start::NoAnswer;
        QThread::msleep(kChannelPollMs);
    }
}

bool SingleInstance::listen()
{
    if (!openChannel())
        return false;
    if (!m_watch) {
        m_watch = new QTimer(this);
        m_watch->setInterval(kWatchIntervalMs);
        connect(m_watch, &QTimer::timeout, this, [this] {
            if (!m_server->isListening())
                openChannel();
        });
        m_watch->start();
    }
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::openChannel()
{
    const QString name = serverName(m_key);
    if (name.isEmpty())
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
    }
    if (m_server->listen(name))
        return true;
    // A socket left behind by a crashed instance: nobody answers on it.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    quint32 size = 0;
    QDataStream(socket->peek(4)) >> size;
    if (size > kMaxRequest) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + size))
        return;
    socket->read(4);
    QDataStream in(socket->read(size));
    quint8 hasArgument = 0;
    QString argument;
    QString vehicle;
    in >> hasArgument >> argument;
    if (!in.atEnd())
        in >> vehicle;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    // Answer first: the second start ends now, whatever taking the request
    // brings up here (an error box, a load).
    socket->write("1");
    socket->flush();
    socket->disconnectFromServer();
    const std::optional<QString> request = hasArgument ? std::optional<QString>(argument) : std::nullopt;
    if (!request)
        vehicle.clear();
    QMetaObject::invokeMethod(
        this, [this, request, vehicle] { emit activationRequested(request, vehicle); }, Qt::QueuedConnection);
}
