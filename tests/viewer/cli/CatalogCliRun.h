#pragma once

// Running the real tpms-catalog as a script would, and the catalogue folders the
// black-box tests of it write.

#include "tests/support/ToolRun.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace CatalogCliTest {

constexpr int kGuardMs = TestSupport::kToolGuardMs;
using TestSupport::describe;
using TestSupport::outLines;
using TestSupport::runProgram;
using TestSupport::ToolRun;

ToolRun runCatalog(const QStringList &args, const QString &workDir = {});

#ifdef Q_OS_UNIX
// The same with `inChild` run in the tool's process just before it starts: a
// limit, a signal disposition, a terminal as standard error.
ToolRun runCatalogWith(const QStringList &args, const std::function<void()> &inChild);
#endif

// A Carvio folder of its own for each test; sheets are written in GBK, the code
// page the tool reads with when Carvio.ini names none.
class CatalogCli : public ::testing::Test
{
protected:
    void SetUp() override;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }
    // The arguments with --dir naming the folder, right after the command.
    QStringList withDir(QStringList args) const
    {
        args.insert(qMin<qsizetype>(1, args.size()), QStringLiteral("--dir"));
        args.insert(qMin<qsizetype>(2, args.size()), m_dir.path());
        return args;
    }
    // Makes the folders on the way; fails the test when it cannot.
    void write(const QString &name, const QByteArray &bytes) const;
    // A sheet of the writer: the header line of `titles`, then one data line per
    // row (the cells of columns 1 to 6).
    void writeSheet(const QString &name, const QStringList &titles, const QList<QStringList> &rows) const;

    QTemporaryDir m_dir;
};

} // namespace CatalogCliTest
