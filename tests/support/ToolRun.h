#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

class QProcess;

// Readable texts in test failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Running a command-line tool of the bundle as a script would: the black-box
// tests of both programs' tools share it.
namespace TestSupport {

// Generous: the machine may be busy with other builds and tests.
constexpr int kToolGuardMs = 120000;

struct ToolRun
{
    bool finished = false; // false: killed by the guard
    bool crashed = false;
    int exitCode = -1;
    QString out; // read with outputText()
    QString err;
};

// A tool's output as text: UTF-8, with the system's line end read as "\n"
// (Windows's C runtime writes "\r\n" for it on a text stream).
QString outputText(const QByteArray &bytes);

// Starts `program` on `process` with standard input empty and the C locale's
// texts (so the system's reasons read the same on every machine), and waits for
// its end, killing it when the guard runs out. Fills everything but `out`,
// which the caller reads where it sent standard output.
void runToEnd(QProcess &process, const QString &program, const QStringList &args, ToolRun &run);

// The same with standard output on a pipe, in `workDir` when given.
ToolRun runProgram(const QString &program, const QStringList &args, const QString &workDir = {});

QString describe(const ToolRun &run);

// The standard output's lines without the last line end.
QStringList outLines(const ToolRun &run);

} // namespace TestSupport
