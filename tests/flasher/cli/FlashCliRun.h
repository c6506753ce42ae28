#pragma once

// Running the real tpms-flash as a script or a shop's terminal would, and what
// the black-box tests of it share.

#include "tests/support/ToolRun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace FlashCliTest {

constexpr int kGuardMs = TestSupport::kToolGuardMs;
using TestSupport::describe;
using TestSupport::ToolRun;

// Runs tpms-flash with its standard output on a pipe, in `workDir` when given.
// Standard input is empty, and the C locale's texts make the system's reasons
// the same on every machine.
ToolRun runFlash(const QStringList &args, const QString &workDir = {});
// The same with its standard output on a pseudo-terminal in raw mode, as in a
// shop's terminal window; standard input stays a pipe, so it never waits for Enter.
ToolRun runFlashOnTerminal(const QStringList &args);

// The image of the firmware files the tests write.
QByteArray makeImage();
// The check code: the 16-bit sum of the image, low byte first.
QString checkCode(const QByteArray &image);

extern const QString kNotFound;  // the no-device message
extern const QString kDeviceHex; // the stand-in's device bytes as the connected message shows them

// A Burnix folder of its own for each test, with quick reply time-outs that
// still leave a busy machine room.
class FlashCli : public ::testing::Test
{
protected:
    void SetUp() override;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The arguments with --dir naming the folder, right after the command.
    QStringList withDir(QStringList args) const
    {
        args.insert(qMin<qsizetype>(1, args.size()), QStringLiteral("--dir"));
        args.insert(qMin<qsizetype>(2, args.size()), m_dir.path());
        return args;
    }
    // Writes a valid firmware file into the folder; its path.
    QString writeGoodFirmware() const;

    QTemporaryDir m_dir;
};

} // namespace FlashCliTest
