#include "viewer/core/BurnixLauncher.h"

#include "viewer/core/CarvioTexts.h"
#include "viewer/core/FlasherHandOff.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Watches one start for the launcher: reports its outcome once, then lets the
// process be.
class StartWatch : public QObject
{
public:
    StartWatch(BurnixLauncher *launcher, QProcess *process, const QString &firmware, int watchMs)
        : QObject(launcher), m_launcher(launcher), m_process(process), m_firmware(firmware)
    {
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fail({HandOffFailure::Kind::NotStarted, 0, m_process->errorString()});
        });
        connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            if (status == QProcess::CrashExit)
                fail({HandOffFailure::Kind::Crashed, exitCode, m_process->errorString()});
            else if (exitCode != 0)
                fail({HandOffFailure::Kind::ExitStatus, exitCode, QString()});
            else
                succeed();
        });
        // The watch runs from the moment the system ran Burnix, however long
        // that took on a busy machine.
        connect(process, &QProcess::started, this,
                [this, watchMs] { QTimer::singleShot(watchMs, this, [this] { succeed(); }); });
    }

private:
    // The outcome is told once the process's own signal is over, so that what
    // it brings up (an error box) runs outside it.
    void fail(const HandOffFailure &failure)
    {
        if (!finish())
            return;
        QMetaObject::invokeMethod(
            m_launcher,
            [launcher = m_launcher, program = m_process->program(), firmware = m_firmware, failure] {
                emit launcher->handOffFailed(program, firmware, failure);
            },
            Qt::QueuedConnection);
    }
    void succeed()
    {
        if (!finish())
            return;
        QMetaObject::invokeMethod(
            m_launcher,
            [launcher = m_launcher, program = m_process->program(), firmware = m_firmware] {
                emit launcher->handedOver(program, firmware);
            },
            Qt::QueuedConnection);
    }
    // True the first time: the outcome is known, the watch ends.
    bool finish()
    {
        if (m_done)
            return false;
        m_done = true;
        disconnect(m_process, nullptr, this, nullptr);
        deleteLater();
        return true;
    }

    bool m_done = false;
    BurnixLauncher *m_launcher;
    QProcess *m_process;
    QString m_firmware;
};

} // namespace

QString handOffMessage(const CarvioTexts &texts, const QString &program, const QString &firmware,
                       const HandOffFailure &failure)
{
    QString reason;
    switch (failure.kind) {
    case HandOffFailure::Kind::NotStarted:
        reason = failure.reason;
        break;
    case HandOffFailure::Kind::ExitStatus:
        reason = texts.format(CarvioText::HandOffExitTxt, QString::number(failure.exitCode));
        break;
    case HandOffFailure::Kind::Crashed:
        reason = texts[CarvioText::HandOffCrashTxt];
        break;
    }
    return texts.format(CarvioText::HandOffFailTxt, {firmware, QDir::toNativeSeparators(program), reason});
}

BurnixLauncher::BurnixLauncher(QObject *parent) : QObject(parent) {}

bool BurnixLauncher::LoadBurnix(const QString &ExePathFileName, const QString &FirmwareFilename,
                                const QString &vehicle)
{
    if (ExePathFileName.isEmpty())
        return false;
    const QString folder = QDir::toNativeSeparators(QFileInfo(ExePathFileName).absolutePath());
    const QStringList arguments = FlasherHandOff::commandLine(FirmwareFilename, vehicle);
    if (const FlasherHandOff::Starter &replaced = FlasherHandOff::starter())
        return replaced(ExePathFileName, arguments, folder);

    // The process object has no parent and goes away only once Burnix has
    // ended: deleting it while Burnix runs would stop Burnix. When Carvio ends
    // first, the object is simply left, and Burnix runs on.
    auto *process = new QProcess;
    process->setProgram(ExePathFileName);
    process->setArguments(arguments);
    process->setWorkingDirectory(folder);
    // Burnix writes where Carvio writes: no pipe that would break when Carvio ends.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef Q_OS_UNIX
    process->setChildProcessModifier([] { ::setsid(); });
#endif
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    new StartWatch(this, process, FirmwareFilename, m_watchMs);
    process->start();
    return true;
}
