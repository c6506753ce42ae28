// tpms-flash as a script sees it: exit status, printed messages and --json
// fields, run as a real process against the real device stand-in.

#include "FlashCliRun.h"

#include "common/CodePage.h"
#include "flasher/core/Firmware.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "tests/support/flasher/StandIn.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using namespace FlashCliTest;
using FirmwareWriter::hexRecord;
using TestSupport::joinLines;
using TestSupport::StandIn;
using TestSupport::tpheLines;
using TestSupport::writeFile;

// --- inspect: good and bad lines ------------------------------------------------

struct InspectCase
{
    // Also becomes the last part of the test's name, so it must be unique within the list and hold
    // no spaces or punctuation, which googletest refuses there.
    const char *name;
    // Turns the good file's lines into the case's file.
    std::function<QByteArray(QList<QByteArray> lines)> file;
    // Picks three expectations at once: exit status 0 or 1, the stream the plain message is read
    // from, and the JSON "ok" value.
    bool ok;
    QString message; // the whole message (good file) or the start of it
    // For a bad line this is the number of that line, where reading stopped. For a good or
    // incomplete file it is the number of lines read, so taking one away from the 353 gives 352.
    int lines;       // --json "lines"; -1 not checked
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the case type. Without it a failure would show the struct's raw bytes instead of the case's
// name.
void PrintTo(const InspectCase &c, std::ostream *os)
{
    *os << c.name;
}

// FlashCli is a googletest fixture already, so only the parameter interface is added; deriving
// from TestWithParam as well would bring in a second Test base.
class FlashCliInspect : public FlashCli, public ::testing::WithParamInterface<InspectCase>
{
};

// Line numbers count from 1, as in the tool's messages, and the new text may be empty. The list is
// a copy, so the caller's lines stay as they were. The number must lie within the list, as it is
// used as an index unchecked.
QByteArray replaced(QList<QByteArray> lines, int lineNumber, const QByteArray &line)
{
    lines[lineNumber - 1] = line;
    return joinLines(lines);
}

// Sixteen bytes, the data length of a normal line. count15 pairs them with a count of 15, while
// the other cases pass 16 so that only the record type or the address is out of order.
const QByteArray kData16 = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
const QString kLine3 = QStringLiteral("第 3 行数据格式不正确");

// Inspects one file twice, as plain text and with --json, and holds both runs to the same case.
// The two forms must agree on the exit status and on the start of the message.
TEST_P(FlashCliInspect, reportsTheFileAsTheWindowWould)
{
    const InspectCase &c = GetParam();
    const QString file = path(QStringLiteral("fw.tphe"));
    // Each case edits the lines of an image that loads, so a bad file differs from a good one only
    // in what the case changes.
    ASSERT_TRUE(writeFile(file, c.file(tpheLines(makeImage()))));

    const ToolRun plain = runFlash(withDir({QStringLiteral("inspect"), file}));
    ASSERT_TRUE(plain.finished);
    EXPECT_FALSE(plain.crashed);
    EXPECT_EQ(plain.exitCode, c.ok ? 0 : 1);
    // A good result is looked for on standard output and a failure on standard error; both streams
    // are shown when the check fails, since the text may have gone to the other one.
    EXPECT_TRUE((c.ok ? plain.out : plain.err).startsWith(c.message))
        << "out: " << plain.out.toStdString() << "\nerr: " << plain.err.toStdString();

    const ToolRun json = runFlash(withDir({QStringLiteral("inspect"), QStringLiteral("--json"), file}));
    ASSERT_TRUE(json.finished);
    // Asking for JSON does not change the exit status: a bad file still ends with 1, and its JSON
    // is still read from standard output.
    EXPECT_EQ(json.exitCode, c.ok ? 0 : 1);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    // This has to stop the test before any field is read. Output that does not parse gives an
    // empty object, whose missing "ok" reads as false, just what the failing cases expect.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("ok")).toBool(), c.ok);
    EXPECT_TRUE(o.value(QStringLiteral("message")).toString().startsWith(c.message))
        << o.value(QStringLiteral("message")).toString().toStdString();
    if (c.lines >= 0) {
        EXPECT_EQ(o.value(QStringLiteral("lines")).toInt(), c.lines);
    }
    if (c.ok) {
        // The image is 352 data lines of 16 bytes, 5632 bytes in all, which makes 176 blocks of 32
        // bytes.
        EXPECT_EQ(o.value(QStringLiteral("blocks")).toInt(), 176);
        EXPECT_EQ(o.value(QStringLiteral("check_code")).toString(), checkCode(makeImage()));
    }
}

// The line count takes in the end line: 352 data lines and 1 more. The check code is worked out
// from the image, so the text follows when makeImage changes.
const QString kGoodMessage = QStringLiteral("数据读取完成，共 353 行数据;检验码:") + checkCode(makeImage());

INSTANTIATE_TEST_SUITE_P(
    Files, FlashCliInspect,
    ::testing::Values(
        InspectCase{"goodCrLf", [](QList<QByteArray> l) { return joinLines(l, "\r\n"); }, true, kGoodMessage,
                    353},
        InspectCase{"goodLf", [](QList<QByteArray> l) { return joinLines(l, "\n"); }, true, kGoodMessage,
                    353},
        InspectCase{"lowerCaseDigitsOutsideTheChecksum",
                    [](QList<QByteArray> l) {
                        const QByteArray line = l[2];
                        // A line is a colon, count (2 digits), address (4), type (2), data (32)
                        // and checksum (2), 43 characters in all. So left(9) ends after the type,
                        // mid(9, 32) is the data, and right(2) keeps the checksum in upper case.
                        return replaced(l, 3,
                                        line.left(9).toLower() + line.mid(9, 32).toLower() + line.right(2));
                    },
                    true, kGoodMessage, 353},
        // Count 10, address 0020, type 00, data 00..00 25: the checksum is AB.
        InspectCase{"lowerCaseChecksum",
                    [](QList<QByteArray> l) {
                        // The bytes that are not zero add up to 10 + 20 + 25 = 55 in hex, and 100
                        // - 55 = AB. The value is therefore right, and only the case of its two
                        // letters makes the line bad.
                        return replaced(l, 3, ":10002000" + QByteArray(30, '0') + "25" + "ab");
                    },
                    false, kLine3, 3},
        InspectCase{"blankLine", [](QList<QByteArray> l) { return replaced(l, 3, ""); }, false, kLine3, 3},
        InspectCase{"trailingBlank", [](QList<QByteArray> l) { return replaced(l, 3, l[2] + ' '); }, false,
                    kLine3, 3},
        InspectCase{"count15",
                    [](QList<QByteArray> l) { return replaced(l, 3, hexRecord(15, 0x20, 0, kData16)); },
                    false, kLine3, 3},
        InspectCase{"recordType4",
                    [](QList<QByteArray> l) { return replaced(l, 3, hexRecord(16, 0x20, 4, kData16)); },
                    false, kLine3, 3},
        InspectCase{"endLineWithCount1",
                    [](QList<QByteArray> l) { return replaced(l, 353, hexRecord(1, 0, 1, {})); }, false,
                    QStringLiteral("第 353 行数据格式不正确"), 353},
        InspectCase{"lineReachingPastTheImage",
                    [](QList<QByteArray> l) { return replaced(l, 352, hexRecord(16, 0x15F2, 0, kData16)); },
                    false, QStringLiteral("第 352 行数据格式不正确"), 352},
        InspectCase{"nonHexData",
                    [](QList<QByteArray> l) {
                        QByteArray line = l[2];
                        // Position 20 lies inside the data, which runs from 9 to 40. Two
                        // characters replace two, so the line keeps its length and the bad digits
                        // are what is wrong with its form.
                        line.replace(20, 2, "ZZ");
                        return replaced(l, 3, line);
                    },
                    false, kLine3, 3},
        // Lines that are good one by one but leave the image incomplete.
        InspectCase{"withoutEndLine",
                    [](QList<QByteArray> l) {
                        // The end line is the last of the 353, so all the data is still there and
                        // only the end is missing.
                        l.removeLast();
                        return joinLines(l);
                    },
                    false, QStringLiteral("固件不完整："), 352},
        InspectCase{"dataNotCoveringTheImage",
                    [](QList<QByteArray> l) {
                        l.removeAt(99);
                        return joinLines(l);
                    },
                    false, QStringLiteral("固件不完整："), 352},
        InspectCase{"nonHexCount",
                    [](QList<QByteArray> l) {
                        QByteArray line = l[2];
                        // Positions 1 and 2 are the count. Bad digits here, or in the type, give
                        // the message about illegal characters, which does not start with a line
                        // number as the one for bad data digits does.
                        line.replace(1, 2, "G0");
                        return replaced(l, 3, line);
                    },
                    false, QStringLiteral("十六进制字符串中有非法字符"), -1},
        InspectCase{"nonHexType",
                    [](QList<QByteArray> l) {
                        QByteArray line = l[2];
                        // Positions 7 and 8 are the record type. X is no hex digit, so "0X" does
                        // not pass as a prefix or as a zero.
                        line.replace(7, 2, "0X");
                        return replaced(l, 3, line);
                    },
                    false, QStringLiteral("十六进制字符串中有非法字符"), -1}),
    [](const ::testing::TestParamInfo<InspectCase> &info) { return std::string(info.param.name); });

// A code page the system does not know is said once on standard error; the
// rest goes on as usual.
TEST_F(FlashCli, anUnknownCodePageIsSaid)
{
    // The file must be in place before the tool starts, because the setting is read from the
    // folder handed over by withDir.
    ASSERT_TRUE(writeFile(path(QStringLiteral("Burnix.ini")), "[System]\r\nCodePage=XYZ\r\n"));
    const QString file = path(QStringLiteral("fw.tphe"));
    ASSERT_TRUE(writeFile(file, joinLines(tpheLines(makeImage()))));
    const ToolRun run = runFlash(withDir({QStringLiteral("inspect"), file}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole of standard error is compared, so a second copy of the warning or any other text
    // there fails the test. The exit status above stays 0: the warning alone does not make the run
    // a failure.
    EXPECT_EQ(run.err, QStringLiteral("设置 CodePage=XYZ 不是可识别的代码页，已改用 %1。\n")
                           .arg(QString::fromLatin1(CodePage::defaultName())));
}

// --- inspect: files that are no firmware at all ---------------------------------------

struct OddFileCase
{
    const char *name;
    // Makes the thing to inspect in the folder; gives its path, or "" to skip the case.
    std::function<QString(const QString &folder)> make;
    // Also picks the stream that must hold the message: standard output for 0, standard error for
    // anything else.
    int exitCode;
    QString message; // start of the printed message; any message when empty
};

void PrintTo(const OddFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliOddFile : public FlashCli, public ::testing::WithParamInterface<OddFileCase>
{
};

// Checks for each odd target that the tool ends by itself, does not crash and prints a reason. A
// hang shows up as a run that did not finish, which is why that is asserted before the rest.
TEST_P(FlashCliOddFile, endsWithAMessageAndNeverHangs)
{
    const OddFileCase &c = GetParam();
    const QString target = c.make(m_dir.path());
    // An empty path means the case cannot be set up on this system. The skip leaves the test at
    // once, so the tool is not run with an empty name.
    if (target.isEmpty())
        GTEST_SKIP() << "not possible here";
    const ToolRun run = runFlash(withDir({QStringLiteral("inspect"), target}));
    ASSERT_TRUE(run.finished) << "tpms-flash hung";
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const QString printed = (c.exitCode == 0 ? run.out : run.err).trimmed();
    // Needed besides the next check: every text starts with an empty message, so the cases without
    // an expected text would otherwise pass on no output at all.
    EXPECT_FALSE(printed.isEmpty()) << "no reason given";
    EXPECT_TRUE(printed.startsWith(c.message)) << printed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, FlashCliOddFile,
    ::testing::Values(OddFileCase{"missingFile",
                                  [](const QString &d) { return d + QStringLiteral("/missing.tphe"); }, 1,
                                  QStringLiteral("固件未发现：")},
                      // The name is echoed as a journal field is printed: never a raw control.
                      OddFileCase{"controlsInTheName",
                                  [](const QString &) { return QStringLiteral("\x1b[2Jx\nrm"); }, 1,
                                  QStringLiteral("固件未发现：\\x1b[2Jx\\nrm")},
                      OddFileCase{"folder",
                                  [](const QString &d) {
                                      // The folder carries the firmware extension, so it is its
                                      // being a folder, not its name, that has to be noticed.
                                      QDir(d).mkdir(QStringLiteral("folder.tphe"));
                                      return d + QStringLiteral("/folder.tphe");
                                  },
                                  1, QString()},
                      OddFileCase{"binaryFile",
                                  [](const QString &d) {
                                      QByteArray bytes;
                                      for (int i = 0; i < 4096; ++i)
                                          bytes += char((i * 7919) & 0xFF);
                                      writeFile(d + QStringLiteral("/binary.tphe"), bytes);
                                      return d + QStringLiteral("/binary.tphe");
                                  },
                                  1, QStringLiteral("第 1 行数据格式不正确")},
                      OddFileCase{"tenMegabytesOnOneLine",
                                  [](const QString &d) {
                                      writeFile(d + QStringLiteral("/huge.tphe"), QByteArray(10 << 20, 'A'));
                                      return d + QStringLiteral("/huge.tphe");
                                  },
                                  1, QStringLiteral("第 1 行数据格式不正确")},
                      // Repeated addresses are allowed: ten megabytes of good lines load.
                      OddFileCase{"tenMegabytesOfGoodLines",
                                  [](const QString &d) {
                                      const QList<QByteArray> lines = tpheLines(makeImage());
                                      QByteArray text;
                                      // Adds the 352 data lines again and again and leaves the end
                                      // line out, since it may come only once, after all the data.
                                      // One pass adds at least 352 * 43 = 15136 bytes, so the loop
                                      // ends within 700 passes. The expected message stops before
                                      // the line count for this reason.
                                      while (text.size() < (10 << 20))
                                          text += joinLines(lines.mid(0, 352));
                                      text += lines.last() + "\r\n";
                                      writeFile(d + QStringLiteral("/long.tphe"), text);
                                      return d + QStringLiteral("/long.tphe");
                                  },
                                  0, QStringLiteral("数据读取完成，共 ")},
                      OddFileCase{"unreadableFile",
                                  [](const QString &d) {
                                      if (geteuid() == 0)
                                          return QString(); // root reads it anyway
                                      const QString p = d + QStringLiteral("/locked.tphe");
                                      writeFile(p, FirmwareWriter::tpheText(makeImage()));
                                      // Takes away all permission bits, the owner's too. The file
                                      // has to be written first, because afterwards it could not
                                      // be opened for writing either.
                                      QFile::setPermissions(p, QFileDevice::Permissions());
                                      return p;
                                  },
                                  1, QString()}),
    [](const ::testing::TestParamInfo<OddFileCase> &info) { return std::string(info.param.name); });

// --- connect ------------------------------------------------------------------------

struct ConnectCase
{
    const char *name;
    bool english;
    bool device;
    int exitCode;
    // The whole line when no device answers. With a device it is only the middle, between the port
    // name and the device's hex text, hence the leading space in the English one.
    QString message; // the port name goes in front when a device answers
};

void PrintTo(const ConnectCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliConnect : public FlashCli, public ::testing::WithParamInterface<ConnectCase>
{
};

TEST_P(FlashCliConnect, findsTheDeviceOrSaysSo)
{
    const ConnectCase &c = GetParam();
    if (c.english) {
        ASSERT_TRUE(writeFile(path(QStringLiteral("Carvio.ini")), "[System]\r\nLanguage=English\r\n"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TPMS_ENGLISH_LNG), path(QStringLiteral("English.lng"))));
    }
    std::unique_ptr<StandIn> device;
    // A path in the test's own folder where nothing is created, so opening it fails with "No such
    // file or directory" on any machine.
    QString port = path(QStringLiteral("no-such-port"));
    if (c.device) {
        device = std::make_unique<StandIn>(path(QStringLiteral("device.log")), QStringList());
        ASSERT_FALSE(device->port().isEmpty());
        port = device->port();
    }
    const ToolRun run = runFlash(withDir({QStringLiteral("connect"), QStringLiteral("--port"), port}));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode);
    const QString expected = c.device ? port + c.message + kDeviceHex : c.message;
    // Compares whole lines but allows others around them. The line saying that no device was found
    // is also expected on standard output, although the exit status is 1.
    EXPECT_TRUE(run.out.split(QLatin1Char('\n')).contains(expected))
        << "out: " << run.out.toStdString() << "\nerr: " << run.err.toStdString();
    // The port that could not be opened is named in the same language.
    if (!c.device && c.english) {
        // The port stands here twice: once as the prefix of the line and once inside the message
        // itself.
        EXPECT_EQ(run.err, port + QStringLiteral(": Error opening serial port ") + port +
                               QStringLiteral(": No such file or directory\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, FlashCliConnect,
    ::testing::Values(
        ConnectCase{"device", false, true, 0, QStringLiteral("连接到TPMS刷机设备 ")},
        ConnectCase{"noDevice", false, false, 1, kNotFound},
        ConnectCase{"englishDevice", true, true, 0, QStringLiteral(" connected to TPMS programmer ")},
        ConnectCase{"englishNoDevice", true, false, 1, QStringLiteral("Cannot find TPMS programmer ")}),
    [](const ::testing::TestParamInfo<ConnectCase> &info) { return std::string(info.param.name); });

// --- flash ------------------------------------------------------------------------

struct FlashCase
{
    const char *name;
    // Added after the firmware and port options that each case shares.
    QStringList args;
    QStringList faults;
    int exitCode;
    int finished;       // "刷机完成" lines
    int programFrames;  // program commands the device received
    // Repeats count too: a block sent three times adds 3.
    int blockFrames;    // block commands the device received
    QByteArray firstId; // identifier bytes of the first program command; empty: not checked
    // The sensor lines, each with "%1" for the identifier the device received.
    QStringList sensorLines;
    QString summary; // the last line
};

void PrintTo(const FlashCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlashCliFlash : public FlashCli, public ::testing::WithParamInterface<FlashCase>
{
};

// One line per sensor names the identifier the device received, and a summary
// ends the run; the first failure ends it.
TEST_P(FlashCliFlash, programsSensorsThroughTheStandIn)
{
    const FlashCase &c = GetParam();
    const QString firmware = writeGoodFirmware();
    ASSERT_FALSE(firmware.isEmpty());
    // Must outlive the run, as its record of received frames is read after the tool has ended.
    StandIn device(path(QStringLiteral("device.log")), c.faults);
    ASSERT_FALSE(device.port().isEmpty());

    QStringList args;
    args << QStringLiteral("flash") << QStringLiteral("--firmware") << firmware << QStringLiteral("--port")
         << device.port() << c.args;
    const ToolRun run = runFlash(withDir(args));
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode) << describe(run).toStdString();
    // Skipping empty parts drops the piece after the final line feed, so the last entry is the
    // last printed line, the summary.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.count(QStringLiteral("刷机完成")), c.finished);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), c.summary);

    const QList<QByteArray> programs = device.frames(QStringLiteral("AT+ProgramOne"));
    // Has to stop the test on a wrong count, because the checks below take the first and second
    // frame by index.
    ASSERT_EQ(programs.size(), c.programFrames);
    EXPECT_EQ(device.frames(QStringLiteral("CN+Write32B")).size(), c.blockFrames);
    if (!c.firstId.isEmpty()) {
        // The identifier is the four bytes from offset 15 of the program frame. Hex text is
        // compared so that a failure can be read.
        EXPECT_EQ(programs.first().mid(15, 4).toHex().toUpper(), c.firstId.toHex().toUpper());
    }
    // With automatic generation, each sensor gets the next identifier.
    if (programs.size() == 2) {
        EXPECT_NE(programs[0].mid(15, 4).toHex(), programs[1].mid(15, 4).toHex());
    }

    QStringList expected;
    // Pairs sensor line i with program frame i and stops at the shorter list. The identifier comes
    // from what the device received, so a generated one needs no fixed value in the case; a line
    // without "%1" stays as it is.
    for (qsizetype i = 0; i < c.sensorLines.size() && i < programs.size(); ++i)
        expected << c.sensorLines[i].arg(QString::fromLatin1(programs[i].mid(15, 4).toHex().toUpper()));
    QStringList printed;
    for (const QString &line : lines) {
        // The space after "sensor" matters: it keeps out the summary, which starts with "sensors".
        if (line.startsWith(QLatin1String("sensor ")))
            printed << line;
    }
    EXPECT_EQ(printed, expected) << run.out.toStdString();
}

// Commands the stand-in takes for one sensor: 176 blocks, the check and the
// program command; the connect command comes first.
constexpr int kCommandsPerSensor = 176 + 2;

// In silentDuringTheSecondSensor the connect command is number 1, the first sensor takes 2 to 179,
// and the second sensor's block 0 is 180. Silence from 1 + 178 + 21 = 200 thus starts at block 20,
// giving 176 + 20 + 3 block frames. The fault 00000102 is hex and is reported in decimal, 1 * 256
// + 2 = 258. The decimal identifier -1 is sent as its 32-bit two's complement, FFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Runs, FlashCliFlash,
    ::testing::Values(
        FlashCase{"twoSensors",
                  {"--count", "2"},
                  {},
                  0,
                  2,
                  2,
                  352,
                  {},
                  {QStringLiteral("sensor 1: ID %1 ok"), QStringLiteral("sensor 2: ID %1 ok")},
                  QStringLiteral("sensors programmed: 2 of 2")},
        FlashCase{"hexId",
                  {"--id", "ABC"},
                  {},
                  0,
                  1,
                  1,
                  176,
                  QByteArray::fromHex("00000ABC"),
                  {QStringLiteral("sensor 1: ID 00000ABC ok")},
                  QStringLiteral("sensors programmed: 1 of 1")},
        FlashCase{"decimalId",
                  {"--decimal", "--id", "-1"},
                  {},
                  0,
                  1,
                  1,
                  176,
                  QByteArray::fromHex("FFFFFFFF"),
                  {QStringLiteral("sensor 1: ID FFFFFFFF (-1) ok")},
                  QStringLiteral("sensors programmed: 1 of 1")},
        // Blocks 0 to 2 once, block 3 three times; no identifier was sent.
        FlashCase{"downloadRefused",
                  {"--count", "2"},
                  {"--refuse-block", "3:3"},
                  1,
                  0,
                  0,
                  6,
                  {},
                  {},
                  QStringLiteral("sensors programmed: 0 of 2; sensor 1 failed: 下发固件失败")},
        // The first sensor's fault ends the run: no second download.
        FlashCase{"faultStopsTheRun",
                  {"--count", "2"},
                  {"--progress", "none", "--fault", "00000102"},
                  1,
                  0,
                  1,
                  176,
                  {},
                  {QStringLiteral("sensor 1: ID %1 failed: 刷机故障！故障代码：258")},
                  QStringLiteral("sensors programmed: 0 of 2; sensor 1 failed: 刷机故障！故障代码：258")},
        FlashCase{"uncomplete",
                  {},
                  {"--uncomplete"},
                  1,
                  0,
                  1,
                  176,
                  {},
                  {QStringLiteral("sensor 1: ID %1 failed: 刷机失败")},
                  QStringLiteral("sensors programmed: 0 of 1; sensor 1 failed: 刷机失败")},
        // The device falls silent during the second sensor's download, at its
        // block 20 (sent three times): it counts as lost, and the third sensor
        // is never started.
        FlashCase{"silentDuringTheSecondSensor",
                  {"--count", "3"},
                  {"--silent-from", QString::number(1 + kCommandsPerSensor + 21)},
                  1,
                  1,
                  1,
                  176 + 20 + 3,
                  {},
                  {QStringLiteral("sensor 1: ID %1 ok")},
                  QStringLiteral("sensors programmed: 1 of 3; sensor 2 failed: 下发固件失败: "
                                 "设备已断开，下次操作时重新连接")}),
    [](const ::testing::TestParamInfo<FlashCase> &info) { return std::string(info.param.name); });

} // namespace
