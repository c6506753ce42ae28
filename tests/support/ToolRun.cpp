/*
 * Runs a command-line program to its end and turns the outcome into a ToolRun. runProgram owns the
 * process and passes it to runToEnd, which records status and standard error; runProgram then adds
 * standard output.
 */
#include "tests/support/ToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace TestSupport {

QString outputText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    return text;
}

void runToEnd(QProcess &process, const QString &program, const QStringList &args, ToolRun &run)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // gettext can prefer LANGUAGE to LC_ALL when it picks a translation, so it has to go too.
    env.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    // After a failed start `run` keeps its defaults: not finished, exit code -1.
    if (!process.waitForStarted(kToolGuardMs))
        return;
    // The program sees end of file on standard input instead of waiting for it.
    process.closeWriteChannel();
    run.finished = process.waitForFinished(kToolGuardMs);
    if (!run.finished) {
        process.kill();
        // The exit status is settled only once the killed process has ended.
        process.waitForFinished(kToolGuardMs);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.err = outputText(process.readAllStandardError());
}

ToolRun runProgram(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    ToolRun run;
    runToEnd(process, program, args, run);
    run.out = outputText(process.readAllStandardOutput());
    return run;
}

QString describe(const ToolRun &run)
{
    // Both texts go into one arg() call, so a "%3" inside the output is not taken for a
    // placeholder.
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(run.exitCode).arg(run.out, run.err);
}

QStringList outLines(const ToolRun &run)
{
    QString text = run.out;
    // Only one line end goes: "a\n\n" gives "a" and an empty line, while "\n" gives no lines.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace TestSupport
