#pragma once

#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <QStringList>

// The usage errors of both command-line tools, as their black-box tests check them.
namespace TestSupport {

// One usage mistake of a tool: its arguments ("%D" standing for the test's
// folder) and the reason its first line on standard error must give.
struct UsageCase
{
    const char *name;
    QStringList args;
    QString reason;
};

inline void PrintTo(const UsageCase &c, std::ostream *os)
{
    *os << c.name;
}

// `args` with "%D" replaced by `folder`.
inline QStringList expanded(const QStringList &args, const QString &folder)
{
    QStringList out;
    for (const QString &a : args)
        out << QString(a).replace(QLatin1String("%D"), folder);
    return out;
}

// A usage error as both tools report it: exit 2, nothing on standard output,
// "<tool>: " and the reason on the first line of standard error, the command's
// usage after it.
inline void expectUsageError(const ToolRun &run, const char *tool, const QString &reason)
{
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 2) << describe(run).toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    const QStringList lines = run.err.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String(tool) + QLatin1String(": "))) << run.err.toStdString();
    EXPECT_TRUE(lines[0].contains(reason)) << run.err.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("usage: ") + QLatin1String(tool) + u' '))
        << run.err.toStdString();
}

} // namespace TestSupport
