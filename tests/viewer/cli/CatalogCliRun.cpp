#include "CatalogCliRun.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetWriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace CatalogCliTest {

ToolRun runCatalog(const QStringList &args, const QString &workDir)
{
    return runProgram(QStringLiteral(TPMS_CATALOG_PATH), args, workDir);
}

#ifdef Q_OS_UNIX
ToolRun runCatalogWith(const QStringList &args, const std::function<void()> &inChild)
{
    QProcess process;
    process.setChildProcessModifier(inChild);
    ToolRun run;
    TestSupport::runToEnd(process, QStringLiteral(TPMS_CATALOG_PATH), args, run);
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}
#endif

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
