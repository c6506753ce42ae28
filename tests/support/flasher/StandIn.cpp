#include "tests/support/flasher/StandIn.h"

#include <QDeadlineTimer>
#include <QFile>

#ifndef TPMS_DEVICE_PATH
#define TPMS_DEVICE_PATH "" // no stand-in in this build: every port stays empty
#endif

namespace TestSupport {

namespace {

// Generous: the machine may be busy with other builds and tests.
constexpr int kGuardMs = 60000;

} // namespace

StandIn::StandIn(const QString &logPath, const QStringList &options) : m_logPath(logPath)
{
    QStringList args{QStringLiteral("--lifetime"), QStringLiteral("900")};
    if (!logPath.isEmpty())
        args << QStringLiteral("--log") << logPath;
    m_process.setProgram(QStringLiteral(TPMS_DEVICE_PATH));
    m_process.setArguments(args + options);
    // Standard error goes straight to the test's own, which leaves standard output for the port's
    // line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(kGuardMs))
        return;
    const QDeadlineTimer deadline(kGuardMs);
    // Data may arrive without its line end, so the loop waits for a whole line, the process's end
    // or the deadline.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(1000);
    if (m_process.canReadLine())
        m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

StandIn::~StandIn()
{
    kill();
}

QStringList StandIn::logLines() const
{
    QFile file(m_logPath);
    if (m_logPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QList<LoggedCommand> StandIn::commands() const
{
    QList<LoggedCommand> commands;
    for (const QString &line : logLines()) {
        // "AT+Connect 41542B436F6E6E6563740D0A" splits at index 10 into the name and a 12-byte
        // frame. A line with no blank, or with one at its start, is skipped.
        const qsizetype space = line.indexOf(u' ');
        if (space > 0)
            commands.append({line.left(space), QByteArray::fromHex(line.mid(space + 1).toLatin1())});
    }
    return commands;
}

QList<QByteArray> StandIn::frames(const QString &name) const
{
    QList<QByteArray> frames;
    for (const LoggedCommand &command : commands()) {
        if (command.name == name)
            frames << command.frame;
    }
    return frames;
}

void StandIn::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(kGuardMs);
}

bool StandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    // The process gets the full guard time to end by itself before kill() forces it.
    if (m_process.waitForFinished(kGuardMs))
        return true;
    kill();
    return false;
}

} // namespace TestSupport
