// tpms-flash against the device stand-in, as a shop runs it: ports that cannot
// be opened, the progress line on a terminal, and the journal of programmed sensors.

#include "FlashCliRun.h"

#include "tests/support/flasher/FirmwareFiles.h"
#include "tests/support/flasher/StandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace FlashCliTest;
using TestSupport::StandIn;
using TestSupport::writeFile;

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// --- ports that cannot be opened ------------------------------------------------

struct PortCase
{
    const char *name;
    const char *command;
    // Makes the port in the folder; gives its path.
    std::function<QString(const QString &folder)> make;
    QString message; // the component's message on one line, "%1" the port
    QString reason;  // the system's reason; empty: not checked
};

void PrintTo(const PortCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliBadPort : public FlashCli, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(FlashCliBadPort, givesTheSystemsReasonThenTheNoDeviceMessage)
{
    const PortCase &c = GetParam();
    const QString port = c.make(m_dir.path());
    QStringList args{QLatin1String(c.command), QStringLiteral("--port"), port};
    if (args.first() == QLatin1String("flash"))
        args << QStringLiteral("--firmware") << writeGoodFirmware();

    const ToolRun run = runFlash(withDir(args));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1) << describe(run).toStdString();
    const QString prefix = port + QStringLiteral(": ") + c.message.arg(port);
    const QStringList err = lines(run.err);
    ASSERT_EQ(err.size(), 1) << run.err.toStdString();
    if (c.reason.isEmpty())
        EXPECT_TRUE(err[0].startsWith(prefix)) << run.err.toStdString();
    else
        EXPECT_EQ(err[0], prefix + QStringLiteral(": ") + c.reason);
    const QStringList out = lines(run.out);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.last(), kNotFound);
}

const QString kCannotOpen = QStringLiteral("打开 %1 端口错误");

INSTANTIATE_TEST_SUITE_P(
    Ports, FlashCliBadPort,
    ::testing::Values(PortCase{"missing", "connect",
                               [](const QString &d) { return d + QStringLiteral("/ttyUSB3"); }, kCannotOpen,
                               QStringLiteral("No such file or directory")},
                      PortCase{"folder", "connect",
                               [](const QString &d) {
                                   QDir(d).mkdir(QStringLiteral("port"));
                                   return d + QStringLiteral("/port");
                               },
                               kCannotOpen, QStringLiteral("Is a directory")},
                      PortCase{"plainFile", "connect",
                               [](const QString &d) { return d + QStringLiteral("/Burnix.ini"); },
                               QStringLiteral("定义端口名 %1 错误"), QString()},
                      PortCase{"missingWhenFlashing", "flash",
                               [](const QString &d) { return d + QStringLiteral("/ttyUSB3"); }, kCannotOpen,
                               QStringLiteral("No such file or directory")}),
    [](const ::testing::TestParamInfo<PortCase> &info) { return std::string(info.param.name); });

// --- progress on a terminal -----------------------------------------------------

struct Progress
{
    int download;
    int program;
};

// The progress segments of a stretch of terminal output, in order.
QList<Progress> progressIn(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("^下发固件 +(\\d+)%  刷机 +(\\d+)%$"));
    QList<Progress> shown;
    for (const QString &segment :
         text.split(QRegularExpression(QStringLiteral("[\\r\\n]")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(segment);
        if (m.hasMatch())
            shown.append({m.captured(1).toInt(), m.captured(2).toInt()});
    }
    return shown;
}

// Each sensor's programming percentage starts at 0 and takes only the values the
// device reports (here 7 and 64, never the 100 it does not report, nor the 50
// the flasher starts with); nothing of the progress line comes back after a
// sensor's final message.
TEST_F(FlashCli, showsEachSensorsProgressFromZeroOnATerminal)
{
    const QString firmware = writeGoodFirmware();
    ASSERT_FALSE(firmware.isEmpty());
    StandIn device({}, {QStringLiteral("--progress"), QStringLiteral("7,64")});
    ASSERT_FALSE(device.port().isEmpty());
    const ToolRun run = runFlashOnTerminal(
        withDir({QStringLiteral("flash"), QStringLiteral("--firmware"), firmware, QStringLiteral("--port"),
                 device.port(), QStringLiteral("--count"), QStringLiteral("2")}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    // Each redraw erases what a longer line left after it; the rest is what shows.
    const QString erase = QStringLiteral("\x1b[K");
    EXPECT_TRUE(run.out.contains(QStringLiteral("刷机   0%") + erase)) << run.out.toStdString();
    const QString shown = QString(run.out).remove(erase);

    // Each sensor's stretch ends with its final message.
    const QString finished = QStringLiteral("\n刷机完成\n");
    QStringList stretches;
    qsizetype from = 0;
    for (qsizetype at; (at = shown.indexOf(finished, from)) >= 0; from = at + finished.size())
        stretches << shown.mid(from, at - from);
    ASSERT_EQ(stretches.size(), 2) << shown.toStdString();
    EXPECT_TRUE(progressIn(shown.mid(from)).isEmpty()) << "after the last sensor:\n" << shown.toStdString();

    for (qsizetype s = 0; s < stretches.size(); ++s) {
        SCOPED_TRACE(s + 1);
        const QList<Progress> shown = progressIn(stretches[s]);
        ASSERT_FALSE(shown.isEmpty()) << stretches[s].toStdString();
        EXPECT_EQ(shown.first().download, 0);
        EXPECT_EQ(shown.first().program, 0);
        EXPECT_EQ(shown.last().download, 100);
        EXPECT_EQ(shown.last().program, 64);
        QList<int> programValues;
        for (const Progress &p : shown) {
            if (programValues.isEmpty() || programValues.last() != p.program)
                programValues << p.program;
        }
        EXPECT_EQ(programValues, (QList<int>{0, 7, 64}));
        // The last block's percentage stands before the download's final message.
        EXPECT_TRUE(stretches[s].contains(QStringLiteral("下发固件 100%  刷机   0%\n下发固件完成\n")))
            << stretches[s].toStdString();
    }
}

// The device's first report repeats the percentage the line last showed (0):
// the line comes back with it under the check's message all the same, before
// the next report moves it on.
TEST_F(FlashCli, eachProgrammingReportBringsTheLineBack)
{
    const QString firmware = writeGoodFirmware();
    ASSERT_FALSE(firmware.isEmpty());
    StandIn device({}, {QStringLiteral("--progress"), QStringLiteral("0,50")});
    ASSERT_FALSE(device.port().isEmpty());
    const ToolRun run = runFlashOnTerminal(withDir({QStringLiteral("flash"), QStringLiteral("--firmware"),
                                                    firmware, QStringLiteral("--port"), device.port()}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    const QString shown = QString(run.out).remove(QStringLiteral("\x1b[K"));
    EXPECT_TRUE(shown.contains(
        QStringLiteral("校验固件成功\n\r下发固件 100%  刷机   0%\r下发固件 100%  刷机  50%\n刷机完成\n")))
        << shown.toStdString();
}

// --- the journal ------------------------------------------------------------------

struct JournalCase
{
    const char *name;
    std::optional<QString> option; // --journal; nullopt: not given
    int count;
    QString journal;         // where the lines land, relative to the Burnix folder; empty: nowhere
    bool unwritable = false; // a red message, and the run goes on
    QString vehicle = {};    // --vehicle; empty: not given
    QString position = {};   // --position; empty: not given
    QStringList wheels = {}; // each line's position; empty: none on every line
};

void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliJournal : public FlashCli, public ::testing::WithParamInterface<JournalCase>
{
};

// The run is started in the folder "work" beside Burnix.ini, whose Journal
// setting names "setting.csv" in Burnix's folder.
TEST_P(FlashCliJournal, recordsEachSensorWhereTheOptionSays)
{
    const JournalCase &c = GetParam();
    ASSERT_TRUE(
        writeFile(path(QStringLiteral("Burnix.ini")), "[System]\r\nInterval=500\r\nJournal=setting.csv\r\n"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("work/logs")));
    ASSERT_TRUE(writeFile(path(QStringLiteral("work/blocker")), "a file, not a folder"));
    const QString firmware = writeGoodFirmware();
    ASSERT_FALSE(firmware.isEmpty());
    StandIn device(path(QStringLiteral("device.log")));
    ASSERT_FALSE(device.port().isEmpty());
    QStringList args{QStringLiteral("flash"),
                     QStringLiteral("--firmware"),
                     firmware,
                     QStringLiteral("--port"),
                     device.port(),
                     QStringLiteral("--count"),
                     QString::number(c.count)};
    if (c.option)
        args << QStringLiteral("--journal") << *c.option;
    if (!c.vehicle.isEmpty())
        args << QStringLiteral("--vehicle") << c.vehicle;
    if (!c.position.isEmpty())
        args << QStringLiteral("--position") << c.position;

    const ToolRun run = runFlash(withDir(args), path(QStringLiteral("work")));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    // A journal that cannot be written never fails the run.
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    const QStringList out = lines(run.out);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.last(), QStringLiteral("sensors programmed: %1 of %1").arg(c.count));
    const bool reported = run.out.contains(QStringLiteral("刷机记录无法写入："));
    EXPECT_EQ(reported, c.unwritable) << run.out.toStdString();

    for (const QString &candidate : {QStringLiteral("setting.csv"), QStringLiteral("work/journal.csv"),
                                     QStringLiteral("work/logs/journal.csv")}) {
        if (candidate != c.journal) {
            EXPECT_FALSE(QFile::exists(path(candidate))) << candidate.toStdString();
        }
    }
    if (c.journal.isEmpty())
        return;
    QFile file(path(c.journal));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.journal.toStdString();
    EXPECT_TRUE(file.readLine().startsWith("time,firmware,check_code,id,result,vehicle,position\n"));
    const QList<QByteArray> programs = device.frames(QStringLiteral("AT+ProgramOne"));
    ASSERT_EQ(programs.size(), c.count);
    // Read back as a script reads it.
    const ToolRun read = runFlash(withDir(
        {QStringLiteral("journal"), QStringLiteral("--journal"), path(c.journal), QStringLiteral("--json")}));
    ASSERT_TRUE(read.finished);
    EXPECT_EQ(read.exitCode, 0) << describe(read).toStdString();
    const QJsonArray journal = QJsonDocument::fromJson(read.out.toUtf8()).array();
    ASSERT_EQ(journal.size(), c.count) << read.out.toStdString();
    for (int i = 0; i < c.count; ++i) {
        const QJsonObject line = journal[i].toObject();
        EXPECT_EQ(line.value("firmware").toString(), QFileInfo(firmware).fileName());
        EXPECT_EQ(line.value("check_code").toString(), checkCode(makeImage()));
        EXPECT_EQ(line.value("id").toString(), QString::fromLatin1(programs[i].mid(15, 4).toHex().toUpper()));
        EXPECT_EQ(line.value("result").toString(), QStringLiteral("ok"));
        EXPECT_EQ(line.value("vehicle").toString(), c.vehicle);
        const QString wheel = c.wheels.isEmpty() ? QString() : c.wheels.at(i);
        EXPECT_EQ(line.value("position").toString(), wheel);
        // The report names the wheel after the sensor's number.
        const QString report = wheel.isEmpty() ? QStringLiteral("sensor %1: ID ").arg(i + 1)
                                               : QStringLiteral("sensor %1 %2: ID ").arg(i + 1).arg(wheel);
        EXPECT_TRUE(run.out.contains(report)) << run.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FlashCliJournal,
    ::testing::Values(JournalCase{"optionRelativeToTheCurrentFolder", QStringLiteral("journal.csv"), 2,
                                  QStringLiteral("work/journal.csv")},
                      // The vehicle goes into every line, commas and quotes kept.
                      JournalCase{"vehicle", QStringLiteral("journal.csv"), 2,
                                  QStringLiteral("work/journal.csv"), false,
                                  QStringLiteral("中国 / 比亚迪 / 唐, \"DM\" / 2018-2023 433MHz")},
                      // Each sensor for the next wheel round the car.
                      JournalCase{"wheels", QStringLiteral("journal.csv"), 4,
                                  QStringLiteral("work/journal.csv"), false,
                                  QStringLiteral("Europe / Audi / Q5"), QStringLiteral("fl"),
                                  QStringList{"FL", "FR", "RR", "RL"}},
                      JournalCase{"optionIntoASubfolder", QStringLiteral("logs/journal.csv"), 1,
                                  QStringLiteral("work/logs/journal.csv")},
                      JournalCase{"settingWithoutTheOption", std::nullopt, 1, QStringLiteral("setting.csv")},
                      JournalCase{"emptyOptionTurnsItOff", QString(), 1, QString()},
                      JournalCase{"unwritable", QStringLiteral("blocker/journal.csv"), 1, QString(), true}),
    [](const ::testing::TestParamInfo<JournalCase> &info) { return std::string(info.param.name); });

// --- a journal at the file-size limit ---------------------------------------------

constexpr rlim_t kSizeLimit = 4096;

struct SizeLimitCase
{
    const char *name;
    qint64 journalBytes; // the journal's size before the run
};

void PrintTo(const SizeLimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliSizeLimit : public FlashCli, public ::testing::WithParamInterface<SizeLimitCase>
{
};

// The limit is the child's own, set between fork and exec, with the signal
// back at its default action: only the program's own choice keeps it alive.
// The sensor was programmed, so it is reported; the journal says why it has no
// line, and keeps no part of one.
TEST_P(FlashCliSizeLimit, theSensorIsReportedAndTheJournalSaysWhy)
{
    const SizeLimitCase &c = GetParam();

    const QString journal = path(QStringLiteral("journal.csv"));
    QByteArray before = "time,firmware,check_code,id,result,vehicle,position\n";
    while (before.size() < c.journalBytes)
        before += QByteArray(qMin<qint64>(63, c.journalBytes - before.size() - 1), 'x') + '\n';
    ASSERT_TRUE(writeFile(journal, before));
    const QString firmware = writeGoodFirmware();
    ASSERT_FALSE(firmware.isEmpty());
    StandIn device(path(QStringLiteral("device.log")));
    ASSERT_FALSE(device.port().isEmpty());

    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit{kSizeLimit, kSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    ToolRun run;
    TestSupport::runToEnd(
        process, QStringLiteral(TPMS_FLASH_PATH),
        withDir({QStringLiteral("flash"), QStringLiteral("--firmware"), firmware, QStringLiteral("--port"),
                 device.port(), QStringLiteral("--journal"), journal}),
        run);
    run.out = TestSupport::outputText(process.readAllStandardOutput());
    ASSERT_TRUE(run.finished);
    ASSERT_FALSE(run.crashed) << describe(run).toStdString();
    EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
    const QList<QByteArray> programs = device.frames(QStringLiteral("AT+ProgramOne"));
    ASSERT_EQ(programs.size(), 1);
    const QStringList out = lines(run.out);
    EXPECT_TRUE(out.contains(QStringLiteral("sensor 1: ID %1 ok")
                                 .arg(QString::fromLatin1(programs[0].mid(15, 4).toHex().toUpper()))))
        << run.out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("刷机完成  刷机记录无法写入：%1: File too large").arg(journal)))
        << describe(run).toStdString();
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.last(), QStringLiteral("sensors programmed: 1 of 1"));
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QString::fromUtf8(before));
}

INSTANTIATE_TEST_SUITE_P(Limits, FlashCliSizeLimit,
                         ::testing::Values(SizeLimitCase{"alreadyAtTheLimit", kSizeLimit},
                                           // The line would cross it: part of it is taken, then taken back.
                                           SizeLimitCase{"theLineCrossesIt", kSizeLimit - 20}),
                         [](const ::testing::TestParamInfo<SizeLimitCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
