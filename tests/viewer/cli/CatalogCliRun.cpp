#include "CatalogCliRun.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace CatalogCliTest {

ToolRun runProgram(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    ToolRun run;
    process.start(program, args);
    if (!process.waitForStarted(kGuardMs))
        return run;
    process.closeWriteChannel();
    run.finished = process.waitForFinished(kGuardMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(kGuardMs);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ToolRun runCatalog(const QStringList &args, const QString &workDir)
{
    return runProgram(QStringLiteral(TPMS_CATALOG_PATH), args, workDir);
}

QString describe(const ToolRun &run)
{
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(run.exitCode).arg(run.out, run.err);
}

QStringList outLines(const ToolRun &run)
{
    QString text = run.out;
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void CatalogCli::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    CodePage::setCurrent("GBK");
}

void CatalogCli::write(const QString &name, const QByteArray &bytes) const
{
    const QString file = path(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path())) << file.toStdString();
    ASSERT_TRUE(TestSupport::writeFile(file, bytes)) << file.toStdString();
}

void CatalogCli::writeSheet(const QString &name, const QStringList &titles,
                            const QList<QStringList> &rows) const
{
    QByteArray bytes = SheetFile::headerLine(titles);
    for (const QStringList &row : rows)
        bytes += SheetFile::dataLine(row);
    write(name, bytes);
}

} // namespace CatalogCliTest
