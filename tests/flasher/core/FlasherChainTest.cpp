// Download, check and programming against the device stand-in, with the bytes
// the device received read back from its command log.

#include "ProgrammerHarness.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace progtest;
using Operation = Flasher::Operation;

namespace {

const QString kDownloaded = QStringLiteral("下发固件完成");
const QString kDownloadFailed = QStringLiteral("下发固件失败");
const QString kCheckFailed = QStringLiteral("校验固件失败");
const QString kProgrammed = QStringLiteral("刷机完成");
const QString kProgramFailed = QStringLiteral("刷机失败");
const QString kInvalidId = QStringLiteral("设备ID无效：");
const QString kConnectFirst = QStringLiteral("请先连接TPMS刷机设备后再刷机");
const QString kLost = QStringLiteral("设备已断开，下次操作时重新连接");
const QString kNotFound = QStringLiteral("未发现TPMS刷机设备 ");

// What a failure that lost the device says.
QString lostWith(const QString &failure)
{
    return failure + QStringLiteral(": ") + kLost;
}

// The identifier text as the program command carries it: hex digits padded
// with "0" in front to 8, most significant byte first.
QByteArray idBytesOf(const QString &hexText)
{
    return QByteArray::fromHex(hexText.toLatin1().rightJustified(8, '0'));
}

// A firmware file, a stand-in and a flasher that can connect to it.
class Bench
{
public:
    explicit Bench(const QStringList &faults, bool loadFirmware = true,
                   const std::function<void(BurnixSettings &)> &tweak = {})
    {
        app();
        // Sum bytes that differ, so a swapped check reply can never match.
        for (quint32 seed = 1;; ++seed) {
            m_image = randomImage(seed, 0x1A2B3C4D);
            unsigned sum = 0;
            for (char c : m_image)
                sum += quint8(c);
            if ((sum & 0xFF) != ((sum >> 8) & 0xFF))
                break;
        }
        m_firmwarePath = m_dir.filePath(QStringLiteral("fw.tphe"));
        writeFile(m_firmwarePath, tpheText(m_image));
        device = std::make_unique<StandIn>(m_dir.path(), QStringLiteral("dev"), faults);
        BurnixSettings settings = quickSettings();
        if (tweak)
            tweak(settings);
        flasher = std::make_unique<Flasher>(settings, countingDraw());
        if (loadFirmware)
            flasher->setFirmwareFile(m_firmwarePath);
        const QStringList ports{device->port()};
        flasher->setPortLister([ports] { return ports; });
    }

    bool connectDevice() { return !device->port().isEmpty() && search(*flasher).ok; }

    Ending run(Operation until, const std::function<void()> &start)
    {
        return runUntil(*flasher, until, start);
    }

    // Runs one more operation as a marker: whatever the flasher wrote before
    // it is in the log ahead of the marker's first frame. Gives the log up to there.
    // The chain flag stays as the last download set it, so after an automatic
    // run a lone check goes on to programming: wait for that too.
    QList<Command> logBeforeMarker(Operation marker)
    {
        const bool chained = marker == Operation::Check && flasher->chain();
        const Ending ending = run(chained ? Operation::Program : marker, [&] {
            marker == Operation::Check ? flasher->startCheck() : flasher->startProgram();
        });
        EXPECT_TRUE(ending.ended);
        QList<Command> log = device->commands();
        const auto strip = [&log](const QString &name) {
            qsizetype end = log.size();
            while (end > 0 && log[end - 1].name == name)
                --end;
            const bool found = end < log.size();
            log = log.mid(0, end);
            return found;
        };
        if (chained)
            strip(QStringLiteral("AT+ProgramOne"));
        EXPECT_TRUE(strip(marker == Operation::Check ? QStringLiteral("CN+CheckLib")
                                                     : QStringLiteral("AT+ProgramOne")))
            << "the marker never reached the device";
        return log;
    }

    const QByteArray &image() const { return m_image; }
    const QString &firmwarePath() const { return m_firmwarePath; }

    // Runs the event loop until `done` holds or the guard fires.
    static bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < kGuardMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<StandIn> device;
    std::unique_ptr<Flasher> flasher;

private:
    QByteArray m_image;
    QString m_firmwarePath;
};

// Empty when the log holds exactly the expected frames; otherwise where and how it differs.
std::string differences(const QList<Command> &log, const QList<QByteArray> &expected)
{
    const auto show = [](const QByteArray &frame) { return frame.toHex(' ').toUpper().toStdString(); };
    for (qsizetype i = 0; i < qMax(log.size(), expected.size()); ++i) {
        if (i >= log.size())
            return "frame " + std::to_string(i) + " missing: " + show(expected[i]);
        if (i >= expected.size())
            return "frame " + std::to_string(i) + " not expected: " + log[i].name.toStdString() + " " +
                   show(log[i].frame);
        if (log[i].frame != expected[i])
            return "frame " + std::to_string(i) + " is " + show(log[i].frame) + "\n   expected " +
                   show(expected[i]);
    }
    return {};
}

// --- The automatic chain, case by case --------------------------------------------

struct ChainCase
{
    const char *name;
    QStringList faults;
    int lastBlock;                    // the last block sent
    std::map<int, int> blockAttempts; // blocks sent more than once
    int checks;                       // check commands sent
    int programs;                     // program commands sent
    Operation endsAt;                 // the operation that ends the chain
    bool ok;
    QString message;
    bool red;
    bool deviceStays = true; // false: the device left or fell silent, no marker can follow
};

void PrintTo(const ChainCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlasherChain : public ::testing::TestWithParam<ChainCase>
{
};

TEST_P(FlasherChain, sendsTheRightBytesAndEndsWithItsMessage)
{
    const ChainCase &c = GetParam();
    Bench bench(c.faults);
    ASSERT_TRUE(bench.flasher->FirmwareLoaded());
    ASSERT_TRUE(bench.connectDevice());
    Flasher &f = *bench.flasher;
    const QString idBefore = f.uidText();
    QList<Operation> endings;
    QObject::connect(bench.flasher.get(), &Flasher::operationEnded,
                     [&](Operation op, bool) { endings.append(op); });

    const Ending ending = bench.run(Operation::Program, [&] { bench.flasher->startDownload(true); });

    ASSERT_TRUE(ending.ended) << "the chain never ended";
    EXPECT_EQ(ending.operation, c.endsAt);
    EXPECT_EQ(ending.ok, c.ok);
    EXPECT_EQ(f.lastMessage(), c.message);
    EXPECT_EQ(f.lastMessageIsFailure(), c.red);
    EXPECT_FALSE(f.Busy());
    // Only a device that went silent or away is lost; the next run looks for it.
    const bool lost = c.message.endsWith(kLost);
    EXPECT_EQ(f.DeviceLost(), lost);
    EXPECT_EQ(f.DeviceConnected(), !lost);
    // A programming that did not finish never shows as done.
    if (c.endsAt == Operation::Program) {
        EXPECT_EQ(f.programFailed(), !c.ok);
    }
    // Each stage starts only after the one before succeeded.
    const QList<Operation> stages{Operation::Download, Operation::Check, Operation::Program};
    EXPECT_EQ(endings, stages.mid(0, stages.indexOf(c.endsAt) + 1));

    // The next sensor's identifier is ready only after a finished programming.
    if (c.ok)
        EXPECT_NE(f.uidText(), idBefore);
    else
        EXPECT_EQ(f.uidText(), idBefore);

    QList<QByteArray> expected{connectFrame()};
    for (int block = 0; block <= c.lastBlock; ++block) {
        const auto extra = c.blockAttempts.find(block);
        const int attempts = extra == c.blockAttempts.end() ? 1 : extra->second;
        for (int i = 0; i < attempts; ++i)
            expected << blockFrame(bench.image(), block);
    }
    for (int i = 0; i < c.checks; ++i)
        expected << checkFrame();
    for (int i = 0; i < c.programs; ++i)
        expected << programFrame(idBytesOf(idBefore));

    const QList<Command> log =
        c.deviceStays
            ? bench.logBeforeMarker(c.endsAt == Operation::Program ? Operation::Check : Operation::Program)
            : bench.device->commands();
    EXPECT_EQ(differences(log, expected), "");

    if (c.ok) {
        EXPECT_EQ(f.programPercent(), 100);
        EXPECT_EQ(bench.device->stopAndReadImage(), bench.image()) << "the device does not hold the image";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FlasherChain,
    ::testing::Values(
        ChainCase{"complete", {}, 175, {}, 1, 1, Operation::Program, true, kProgrammed, false},
        // Replies that reach the host together, in pieces, or a byte at a time
        // are read alike: each command goes out once.
        ChainCase{"programRepliesTogether",
                  {"--progress-gap", "0"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"finalReplyGluedToTheLastProgress",
                  {"--glue-final"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"repliesByteByByte",
                  {"--trickle", "1", "--progress-gap", "0"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"repliesInTwoPieces",
                  {"--split", "7:30"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        // A stray byte before one kind of reply, as line noise or an adapter's
        // power-up byte puts it there: the reply behind it counts, nothing is sent again.
        ChainCase{"strayByteBeforeConnect",
                  {"--noise", "A5", "--noise-before", "connect"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"strayByteBeforeBlock",
                  {"--noise", "A5", "--noise-before", "block"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"strayByteBeforeCheck",
                  {"--noise", "A5", "--noise-before", "check"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"strayByteBeforeFirstProgramReply",
                  {"--noise", "A5", "--noise-before", "program"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"strayByteBeforeLaterProgress",
                  {"--noise", "A5", "--noise-before", "progress"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"strayByteBeforeFinal",
                  {"--noise", "A5", "--noise-before", "final"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        // Noise before every reply, the first letters of a head among it.
        ChainCase{"noiseBeforeEveryReply",
                  {"--noise", "0D0A414E"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        // Block 6 is refused twice right after block 5 was: each block has three attempts of its own.
        ChainCase{"blocksTakenOnTheirThirdAttempt",
                  {"--refuse-block", "5:2", "--refuse-block", "6:2"},
                  175,
                  {{5, 3}, {6, 3}},
                  1,
                  1,
                  Operation::Program,
                  true,
                  kProgrammed,
                  false},
        ChainCase{"blockRefusedThreeTimes",
                  {"--refuse-block", "5:3"},
                  5,
                  {{5, 3}},
                  0,
                  0,
                  Operation::Download,
                  false,
                  kDownloadFailed,
                  true},
        ChainCase{"checkReplySwapped",
                  {"--swap-check"},
                  175,
                  {},
                  3,
                  0,
                  Operation::Check,
                  false,
                  kCheckFailed,
                  true},
        ChainCase{"progressThenSilence",
                  {"--progress", "50", "--progress-then-silence"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  false,
                  kProgramFailed,
                  true},
        ChainCase{"faultCode",
                  {"--fault", "00000102"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  false,
                  QStringLiteral("刷机故障！故障代码：258"),
                  true},
        // A fault report behind noise is a fault report.
        ChainCase{"faultCodeBehindNoise",
                  {"--fault", "00000102", "--progress", "none", "--noise", "A5"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  false,
                  QStringLiteral("刷机故障！故障代码：258"),
                  true},
        ChainCase{"negativeFaultCode",
                  {"--fault", "FFFFFFFE", "--progress", "none"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  false,
                  QStringLiteral("刷机故障！故障代码：-2"),
                  true},
        ChainCase{
            "unComplete", {"--uncomplete"}, 175, {}, 1, 1, Operation::Program, false, kProgramFailed, true},
        ChainCase{"unknownReplyHead",
                  {"--unknown-head"},
                  175,
                  {},
                  1,
                  1,
                  Operation::Program,
                  false,
                  kProgramFailed,
                  true},
        // 1 connect + 176 blocks + 1 check: the program command is the 179th.
        ChainCase{"programNeverAnswered",
                  {"--silent-from", "179"},
                  175,
                  {},
                  1,
                  3,
                  Operation::Program,
                  false,
                  lostWith(kProgramFailed),
                  true,
                  false},
        ChainCase{"firstBlockNeverAnswered",
                  {"--silent-from", "2"},
                  0,
                  {{0, 3}},
                  0,
                  0,
                  Operation::Download,
                  false,
                  lostWith(kDownloadFailed),
                  true,
                  false},
        // 1 connect + 39 blocks, then the device is gone.
        ChainCase{"deviceGoneMidDownload",
                  {"--exit-after", "40"},
                  38,
                  {},
                  0,
                  0,
                  Operation::Download,
                  false,
                  lostWith(kDownloadFailed),
                  true,
                  false}),
    [](const ::testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

// The programming bar holds 50 % before the first run and keeps its last
// percentage from one run to the next until the device reports one.
TEST(FlasherProgress, theBarKeepsItsLastPercentageUntilTheDeviceReportsOne)
{
    Bench bench({"--progress", "none"});
    Flasher &f = *bench.flasher;
    EXPECT_EQ(f.programPercent(), 50);
    ASSERT_TRUE(bench.connectDevice());
    const Ending ending = bench.run(Operation::Program, [&] { f.startDownload(true); });
    ASSERT_TRUE(ending.ended);
    EXPECT_TRUE(ending.ok);
    EXPECT_TRUE(f.programBarVisible());
    EXPECT_EQ(f.programPercent(), 50);
}

TEST(FlasherProgress, lastProgressStaysWhenTheDeviceFallsSilent)
{
    Bench bench({"--progress", "50", "--progress-then-silence"});
    ASSERT_TRUE(bench.connectDevice());
    const Ending ending = bench.run(Operation::Program, [&] { bench.flasher->startProgram(); });
    ASSERT_TRUE(ending.ended);
    EXPECT_FALSE(ending.ok);
    EXPECT_EQ(bench.flasher->programPercent(), 50);
    EXPECT_TRUE(bench.flasher->programBarVisible());
}

// --- Not connected ---------------------------------------------------------------

TEST(FlasherNotConnected, downloadAsksToConnectFirst)
{
    Bench bench({});
    ASSERT_TRUE(bench.flasher->FirmwareLoaded());
    for (bool chain : {true, false}) {
        bench.flasher->ShowMsg(QString(), false);
        bench.flasher->startDownload(chain);
        QCoreApplication::processEvents();
        EXPECT_EQ(bench.flasher->lastMessage(), kConnectFirst) << "chain " << chain;
        EXPECT_TRUE(bench.flasher->lastMessageIsFailure());
        EXPECT_FALSE(bench.flasher->Busy());
    }
    EXPECT_TRUE(bench.device->commands().isEmpty());
}

// --- A search during a run ----------------------------------------------------------

TEST(FlasherTakeOver, aSearchDuringADownloadEndsItAndFreesTheFirmwareChoice)
{
    // A device that takes blocks without answering: the download waits on its
    // first block while the search starts.
    Bench bench({"--connect-only"});
    ASSERT_TRUE(bench.connectDevice());
    bench.flasher->startDownload(true);
    ASSERT_TRUE(bench.flasher->Busy());
    QElapsedTimer waited;
    waited.start();
    while (bench.device->frames(QStringLiteral("CN+Write32B")).isEmpty() && waited.elapsed() < kGuardMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(bench.device->frames(QStringLiteral("CN+Write32B")).size(), 1);
    const Ending ending = search(*bench.flasher);
    ASSERT_TRUE(ending.ended);
    EXPECT_TRUE(ending.ok);
    EXPECT_FALSE(bench.flasher->Busy());
    EXPECT_TRUE(bench.flasher->DeviceConnected());
    // A firmware can be chosen again instead of being refused as "programming in progress".
    bench.flasher->setFirmwareFile(QStringLiteral("no-such-firmware"));
    EXPECT_TRUE(bench.flasher->lastMessage().startsWith(QStringLiteral("固件未发现：")));
}

TEST(FlasherTakeOver, aSearchWithNoPortLeavesTheRunningDownloadAlone)
{
    Bench bench({});
    ASSERT_TRUE(bench.connectDevice());
    bench.flasher->setPortLister([] { return QStringList(); });
    const Ending ending = bench.run(Operation::Download, [&] {
        bench.flasher->startDownload(false);
        bench.flasher->RBB_ConnComClick(); // nothing listed: nothing more happens
    });
    ASSERT_TRUE(ending.ended);
    EXPECT_TRUE(ending.ok);
    EXPECT_EQ(bench.flasher->lastMessage(), kDownloaded);
    EXPECT_EQ(bench.flasher->downloadPercent(), 100);
    EXPECT_FALSE(bench.flasher->Busy());
}

// --- The single steps ----------------------------------------------------------------

// "校库" and "刷机" leave the result line and the download bar as they are until
// their own result; "刷机" shows its bar with the percentage it had.
TEST(FlasherSingleSteps, leaveTheResultLineAndTheDownloadBarAsTheyAre)
{
    Bench bench({"--progress", "30,60", "--progress-then-silence"});
    Flasher &f = *bench.flasher;
    ASSERT_TRUE(bench.connectDevice());
    Ending ending = bench.run(Operation::Download, [&] { f.startDownload(false); });
    ASSERT_TRUE(ending.ok);
    ASSERT_EQ(f.lastMessage(), kDownloaded);

    ending = bench.run(Operation::Check, [&] {
        f.startCheck();
        EXPECT_TRUE(f.Busy());
        EXPECT_EQ(f.lastMessage(), kDownloaded);
    });
    ASSERT_TRUE(ending.ok);
    EXPECT_EQ(f.lastMessage(), QStringLiteral("校验固件成功"));
    EXPECT_TRUE(f.downloadBarVisible());
    EXPECT_EQ(f.downloadPercent(), 100);

    // Progress, then silence: the programming fails with the bar at 60 %.
    ending = bench.run(Operation::Program, [&] {
        f.startProgram();
        EXPECT_EQ(f.lastMessage(), QStringLiteral("校验固件成功"));
        EXPECT_TRUE(f.programBarVisible());
        EXPECT_EQ(f.programPercent(), 50);
    });
    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(f.lastMessage(), kProgramFailed);
    EXPECT_TRUE(f.programFailed());
    EXPECT_EQ(f.programPercent(), 60);
    EXPECT_TRUE(f.downloadBarVisible());
    EXPECT_EQ(f.downloadPercent(), 100);

    // Again: the bar is no longer a failure and starts from 60 %.
    ending = bench.run(Operation::Program, [&] {
        f.startProgram();
        EXPECT_EQ(f.lastMessage(), kProgramFailed);
        EXPECT_FALSE(f.programFailed());
        EXPECT_EQ(f.programPercent(), 60);
    });
    ASSERT_TRUE(ending.ended);
}

// --- A device that goes away ----------------------------------------------------------

// The stand-in stopped mid-day, as a pulled adapter, and started again behind
// the same name (a link, as ExtraPorts names a port): the loss is said at
// once, and each run looks for the device first until it answers again.
TEST(FlasherLostDevice, aDeviceStoppedAndStartedAgainIsFoundByTheNextRun)
{
    Bench bench({});
    Flasher &f = *bench.flasher;
    const QString link = bench.m_dir.filePath(QStringLiteral("ttyTPMS"));
    // Each with a log of its own.
    const auto startDevice = [&](const QString &name) {
        bench.device =
            std::make_unique<StandIn>(bench.m_dir.path(), name, QStringList{QStringLiteral("--link"), link});
        return !bench.device->port().isEmpty();
    };
    ASSERT_TRUE(startDevice(QStringLiteral("before")));
    f.setPortLister([link] { return QStringList{link}; });
    ASSERT_TRUE(bench.connectDevice());

    bench.device->kill();
    ASSERT_TRUE(Bench::waitFor([&] { return f.DeviceLost(); }));
    EXPECT_FALSE(f.DeviceConnected());
    EXPECT_EQ(f.lastMessage(), kLost);
    EXPECT_TRUE(f.lastMessageIsFailure());
    EXPECT_EQ(f.lampHint(), kLost);
    EXPECT_TRUE(f.autoProgramEnabled());

    // Still away: the run's search finds nothing, and the run does not start.
    QList<Operation> endings;
    const auto connection =
        QObject::connect(&f, &Flasher::operationEnded, [&](Operation op, bool) { endings.append(op); });
    Ending ending = bench.run(Operation::Program, [&] { f.startDownload(true); });
    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.operation, Operation::Search);
    EXPECT_EQ(endings, (QList<Operation>{Operation::Search, Operation::Download}));
    QObject::disconnect(connection);
    EXPECT_EQ(f.lastMessage(), kNotFound);
    EXPECT_FALSE(f.downloadBarVisible());
    EXPECT_TRUE(f.DeviceLost());
    EXPECT_TRUE(f.autoProgramEnabled());

    // Back: the next run finds it and programs a sensor.
    ASSERT_TRUE(startDevice(QStringLiteral("after")));
    ending = bench.run(Operation::Program, [&] { f.startDownload(true); });
    ASSERT_TRUE(ending.ended);
    EXPECT_TRUE(ending.ok);
    EXPECT_EQ(f.lastMessage(), kProgrammed);
    EXPECT_TRUE(f.DeviceConnected());
    EXPECT_FALSE(f.DeviceLost());
    EXPECT_EQ(f.lampHint(), link);
    const QList<QByteArray> connects = bench.device->frames(QStringLiteral("AT+Connect"));
    EXPECT_EQ(connects.size(), 1);
    EXPECT_EQ(bench.device->frames(QStringLiteral("CN+Write32B")).size(), kBlocks);
    EXPECT_EQ(bench.device->frames(QStringLiteral("AT+ProgramOne")).size(), 1);
}

// --- The sensor programmed last --------------------------------------------------------

struct LastSensorCase
{
    const char *name;
    bool otherFirmware;
    QString vehicle; // of the hand-off that follows the programmed sensor
    bool stays;
};

void PrintTo(const LastSensorCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlasherLastSensor : public ::testing::TestWithParam<LastSensorCase>
{
};

TEST_P(FlasherLastSensor, goesWithAHandOffOfAnotherVehicleOrFirmware)
{
    const LastSensorCase &c = GetParam();
    Bench bench({});
    Flasher &f = *bench.flasher;
    const QString other = bench.m_dir.filePath(QStringLiteral("other.tphe"));
    writeFile(other, tpheText(randomImage(7, 0x0012ABCD)));
    f.handOff(bench.firmwarePath(), QStringLiteral("Europe / Audi / Q5"));
    ASSERT_TRUE(bench.connectDevice());
    const Ending ending = bench.run(Operation::Program, [&] { f.startDownload(true); });
    ASSERT_TRUE(ending.ok);
    ASSERT_FALSE(f.lastSensorText().isEmpty());

    f.handOff(c.otherFirmware ? other : bench.firmwarePath(), c.vehicle);
    EXPECT_EQ(f.lastSensorText().isEmpty(), !c.stays) << f.lastSensorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HandOffs, FlasherLastSensor,
    ::testing::Values(LastSensorCase{"sameVehicleAndFirmware", false, "Europe / Audi / Q5", true},
                      LastSensorCase{"anotherVehicle", false, QStringLiteral("中国 / 长城 / 哈弗H6"), false},
                      LastSensorCase{"anotherFirmware", true, "Europe / Audi / Q5", false}),
    [](const ::testing::TestParamInfo<LastSensorCase> &info) { return std::string(info.param.name); });

// --- Replies that come after the run has failed ------------------------------------

struct LateCase
{
    const char *name;
    Operation operation;
    QString failure;
    const char *command; // what the device log holds three times
};

void PrintTo(const LateCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlasherLateReply : public ::testing::TestWithParam<LateCase>
{
};

// Three attempts time out long before the slow device answers them; its right
// answers must neither resume the failed run nor report its end again.
TEST_P(FlasherLateReply, changesNothingAfterTheFailure)
{
    const LateCase &c = GetParam();
    Bench bench({"--delay", "500", "--delay-from", "2", "--progress", "none"}, true, [](BurnixSettings &s) {
        s.Interval = 50;
        s.FlashInterval = 50;
    });
    ASSERT_TRUE(bench.connectDevice());
    int endings = 0;
    QObject::connect(bench.flasher.get(), &Flasher::operationEnded, [&] { ++endings; });
    const Ending ending = bench.run(c.operation, [&] {
        switch (c.operation) {
        case Operation::Download:
            bench.flasher->startDownload(true);
            break;
        case Operation::Check:
            bench.flasher->startCheck();
            break;
        default:
            bench.flasher->startProgram();
            break;
        }
    });
    ASSERT_TRUE(ending.ended);
    EXPECT_FALSE(ending.ok);
    EXPECT_EQ(bench.flasher->lastMessage(), c.failure);

    // The three late answers arrive 0.5 s apart.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1800)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(bench.flasher->lastMessage(), c.failure);
    EXPECT_FALSE(bench.flasher->Busy());
    EXPECT_EQ(bench.device->frames(QString::fromLatin1(c.command)).size(), 3);
    EXPECT_EQ(bench.device->commands().size(), 4) << "a late answer led to another command";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FlasherLateReply,
    // Every attempt went unanswered in its time: the device counts as lost.
    ::testing::Values(LateCase{"download", Operation::Download, lostWith(kDownloadFailed), "CN+Write32B"},
                      LateCase{"check", Operation::Check, lostWith(kCheckFailed), "CN+CheckLib"},
                      LateCase{"programming", Operation::Program, lostWith(kProgramFailed), "AT+ProgramOne"}),
    [](const ::testing::TestParamInfo<LateCase> &info) { return std::string(info.param.name); });

// --- The journal of programmed sensors -----------------------------------------------

struct JournalCase
{
    const char *name;
    QStringList faults;
    QString idText; // typed into the new-ID field (hex)
    bool writable;  // the journal's folder exists
    bool ok;        // the programming's outcome
    QString result; // the journal line's last field; empty: no line at all
};

void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlasherJournal : public ::testing::TestWithParam<JournalCase>
{
};

TEST_P(FlasherJournal, recordsEachSensorThatTheCommandReached)
{
    const JournalCase &c = GetParam();
    QTemporaryDir folder;
    const QString journal = c.writable ? folder.filePath(QStringLiteral("journal.csv"))
                                       : folder.filePath(QStringLiteral("gone/j.csv"));
    Bench bench(c.faults, true, [&](BurnixSettings &s) { s.Journal = journal; });
    ASSERT_TRUE(bench.connectDevice());
    bench.flasher->setAutoGen(false);
    bench.flasher->setUidText(c.idText);
    QByteArray sentId;
    QObject::connect(bench.flasher.get(), &Flasher::sensorProgrammed,
                     [&](const QByteArray &id, bool, const QString &) { sentId = id; });

    const Ending ending = bench.run(Operation::Program, [&] { bench.flasher->startDownload(true); });
    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.ok, c.ok) << "the journal never changes the outcome";

    QFile file(journal);
    if (c.result.isEmpty()) {
        EXPECT_FALSE(file.exists());
        EXPECT_TRUE(sentId.isEmpty());
        return;
    }
    EXPECT_EQ(sentId, c.idText.toLatin1().rightJustified(8, '0'));
    if (!c.writable) {
        // Said in red beside the result, which keeps its own colour.
        EXPECT_TRUE(bench.flasher->messageNote().startsWith(QStringLiteral("刷机记录无法写入：")))
            << bench.flasher->messageNote().toStdString();
        EXPECT_EQ(bench.flasher->lastMessageIsFailure(), !c.ok);
        EXPECT_TRUE(bench.flasher->shownMessage().contains(QStringLiteral("刷机记录无法写入：")));
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // header, one line, and the last line's end
    EXPECT_EQ(lines[0], "time,firmware,check_code,id,result,vehicle,position");
    const QList<QByteArray> fields = lines[1].split(',');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODate).isValid());
    EXPECT_EQ(fields[1], "fw.tphe");
    EXPECT_EQ(fields[2], bench.flasher->firmware().LibCheckCode());
    EXPECT_EQ(fields[3], sentId);
    EXPECT_EQ(QString::fromUtf8(fields[4]), c.result);
    EXPECT_EQ(fields[5], "");   // no vehicle was handed over
    EXPECT_EQ(fields[6], "FL"); // the first wheel of a car
    // A programmed sensor moves on to the next wheel; a failed one is tried again.
    EXPECT_EQ(bench.flasher->wheel(), c.ok ? Wheel::FrontRight : Wheel::FrontLeft);
}

// The wheel walks round the car with each programmed sensor, keeps its place
// after a failure, and starts again at the front left for another car (not for
// the same car handed over again, nor for a firmware chosen by hand).
TEST(FlasherWheel, walksRoundTheCarAndStartsAgainForAnother)
{
    QTemporaryDir folder;
    const QString journal = folder.filePath(QStringLiteral("journal.csv"));
    Bench bench({}, true, [&](BurnixSettings &s) { s.Journal = journal; });
    ASSERT_TRUE(bench.connectDevice());
    bench.flasher->setVehicle(QStringLiteral("Europe / Audi / Q5"));
    bench.flasher->setWheel(Wheel::RearRight);
    for (int i = 0; i < 3; ++i) {
        const Ending ending = bench.run(Operation::Program, [&] { bench.flasher->startDownload(true); });
        ASSERT_TRUE(ending.ended && ending.ok);
    }
    EXPECT_EQ(bench.flasher->wheel(), Wheel::None);
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList wheels;
    for (const QByteArray &line : file.readAll().split('\n').mid(1)) {
        if (!line.isEmpty())
            wheels << QString::fromUtf8(line.split(',').constLast());
    }
    EXPECT_EQ(wheels, (QStringList{"RR", "RL", "SP"}));
    // The car's job card holds each sensor by its wheel.
    const JobCard card = bench.flasher->jobCard();
    ASSERT_EQ(card.sensors.size(), 3u);
    EXPECT_EQ(card.vehicle, QStringLiteral("Europe / Audi / Q5"));
    EXPECT_EQ(card.sensors.front().wheel, Wheel::RearRight);
    EXPECT_EQ(card.sensors.back().wheel, Wheel::Spare);

    bench.flasher->setWheel(Wheel::FrontRight);
    bench.flasher->setVehicle(QStringLiteral("Europe / Audi / Q5"));
    EXPECT_EQ(bench.flasher->wheel(), Wheel::FrontRight);
    bench.flasher->chooseFirmware(bench.flasher->firmwareFile());
    EXPECT_EQ(bench.flasher->wheel(), Wheel::FrontRight);
    bench.flasher->setVehicle(QStringLiteral("Europe / BMW / X5"));
    EXPECT_EQ(bench.flasher->wheel(), Wheel::FrontLeft);
    EXPECT_FALSE(bench.flasher->hasJobCard());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FlasherJournal,
    ::testing::Values(JournalCase{"programmed", {}, "1A2B3C4D", true, true, "ok"},
                      JournalCase{"notComplete", {"--uncomplete"}, "ABC", true, false, kProgramFailed},
                      JournalCase{"fault",
                                  {"--fault", "00000102"},
                                  "12345678",
                                  true,
                                  false,
                                  QStringLiteral("刷机故障！故障代码：258")},
                      JournalCase{"identifierRefused", {}, "XYZ", true, false, {}},
                      JournalCase{"downloadFailed", {"--refuse-block", "3:3"}, "1A2B3C4D", true, false, {}},
                      JournalCase{"journalCannotBeWritten", {}, "1A2B3C4D", false, true, "ok"}),
    [](const ::testing::TestParamInfo<JournalCase> &info) { return std::string(info.param.name); });

// --- A new download after a failed one ----------------------------------------------

TEST(FlasherRetry, newDownloadStartsWithThreeAttemptsForItsFirstBlock)
{
    // Five refusals: three end the first download; the second takes block 0 on its
    // third attempt only if its count started again from nothing.
    Bench bench({"--refuse-block", "0:5"});
    ASSERT_TRUE(bench.connectDevice());
    const auto download = [&] { bench.flasher->startDownload(false); };

    Ending ending = bench.run(Operation::Download, download);
    ASSERT_TRUE(ending.ended);
    EXPECT_FALSE(ending.ok);
    EXPECT_EQ(bench.flasher->lastMessage(), kDownloadFailed);
    EXPECT_FALSE(bench.flasher->Busy());
    EXPECT_FALSE(bench.flasher->checkLibEnabled());

    ending = bench.run(Operation::Download, download);
    ASSERT_TRUE(ending.ended);
    EXPECT_TRUE(ending.ok);
    EXPECT_EQ(bench.flasher->lastMessage(), kDownloaded);
    EXPECT_FALSE(bench.flasher->lastMessageIsFailure());
    EXPECT_EQ(bench.flasher->downloadPercent(), 100);
    EXPECT_TRUE(bench.flasher->checkLibEnabled());

    // Without the chain flag nothing follows the download: the marker comes next.
    QList<QByteArray> expected{connectFrame()};
    for (int i = 0; i < 6; ++i)
        expected << blockFrame(bench.image(), 0);
    for (int block = 1; block < kBlocks; ++block)
        expected << blockFrame(bench.image(), block);
    EXPECT_EQ(differences(bench.logBeforeMarker(Operation::Program), expected), "");
}

// --- The identifier in the program command ------------------------------------------

struct IdCase
{
    const char *name;
    bool hex;
    QString text;
    QByteArray bytes; // empty: the text does not convert
    QString shownAfter;
};

void PrintTo(const IdCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlasherIdentifier : public ::testing::TestWithParam<IdCase>
{
};

TEST_P(FlasherIdentifier, programCommandCarriesTheTypedIdentifier)
{
    const IdCase &c = GetParam();
    // A text that cannot be sent is refused before the first byte, by "刷机" and
    // by "自动刷机" alike: the chain must not download and check for nothing.
    for (const bool chain : {false, true}) {
        if (chain && !c.bytes.isEmpty())
            continue;
        SCOPED_TRACE(chain ? "自动刷机" : "刷机");
        Bench bench({});
        ASSERT_TRUE(bench.connectDevice());
        Flasher &f = *bench.flasher;
        f.setAutoGen(false);
        f.setUidHex(c.hex);
        f.setUidText(c.text);

        const Ending ending = bench.run(Operation::Program, [&] {
            chain ? bench.flasher->startDownload(true) : bench.flasher->startProgram();
        });
        ASSERT_TRUE(ending.ended);
        EXPECT_EQ(ending.operation, chain ? Operation::Download : Operation::Program);
        EXPECT_FALSE(f.Busy());

        QList<QByteArray> expected{connectFrame()};
        if (!c.bytes.isEmpty()) {
            EXPECT_TRUE(ending.ok);
            EXPECT_EQ(f.lastMessage(), kProgrammed);
            // Without automatic generation the field shows the identifier just sent.
            EXPECT_EQ(f.uidText(), c.shownAfter);
            // The sensor programmed last is named as the device received it.
            EXPECT_TRUE(f.lastSensorText().startsWith(QStringLiteral("已刷入 ID：") +
                                                      QString::fromLatin1(c.bytes.toHex().toUpper()) + u'（'))
                << f.lastSensorText().toStdString();
            expected << programFrame(c.bytes);
        } else {
            EXPECT_FALSE(ending.ok);
            EXPECT_TRUE(f.lastMessage().startsWith(kInvalidId)) << f.lastMessage().toStdString();
            EXPECT_GT(f.lastMessage().size(), kInvalidId.size()) << "the refusal names no reason";
            EXPECT_TRUE(f.lastMessageIsFailure());
            EXPECT_FALSE(f.programBarVisible());
            EXPECT_FALSE(f.downloadBarVisible());
        }
        EXPECT_EQ(differences(bench.logBeforeMarker(Operation::Check), expected), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlasherIdentifier,
    ::testing::Values(
        IdCase{"hexShortText", true, "ABC", QByteArray::fromHex("00000ABC"), "ABC"},
        IdCase{"hexEmptyText", true, "", QByteArray::fromHex("00000000"), ""},
        IdCase{"decimalMinusOne", false, "-1", QByteArray::fromHex("FFFFFFFF"), "-1"},
        IdCase{"decimalLargest", false, "2147483647", QByteArray::fromHex("7FFFFFFF"), "2147483647"},
        IdCase{"hexNotHex", true, "12G4", {}, {}}, IdCase{"hexNineDigits", true, "1A2B3C4D5", {}, {}},
        IdCase{"hexWithBlank", true, "1A2B 3C4", {}, {}}, IdCase{"decimalWithBlanks", false, " 12 ", {}, {}},
        IdCase{"decimalNotANumber", false, "12a", {}, {}},
        IdCase{"decimalTooLarge", false, "2147483648", {}, {}}),
    [](const ::testing::TestParamInfo<IdCase> &info) { return std::string(info.param.name); });

} // namespace
