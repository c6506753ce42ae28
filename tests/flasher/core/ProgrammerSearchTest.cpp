// The connection search over a list of ports, against device stand-ins that
// answer well, badly or not at all, and stand-ins that vanish.

#include "ProgrammerHarness.h"

#include <QDir>

#include <vector>

using namespace progtest;

namespace {

const QString kDeviceHex = QStringLiteral("313233343536373839414243"); // the stand-in's "123456789ABC"
const QString kFound = QStringLiteral("连接到TPMS刷机设备 ");
const QString kNotFound = QStringLiteral("未发现TPMS刷机设备 ");

enum class Port { Good, Silent, BadSum, Noise, Missing };

QStringList faultsOf(Port kind)
{
    switch (kind) {
    case Port::Silent:
        return {QStringLiteral("--silent")};
    case Port::BadSum:
        return {QStringLiteral("--bad-connect-sum")};
    case Port::Noise:
        return {QStringLiteral("--noise"), QStringLiteral("A5")};
    default:
        return {};
    }
}

struct SearchCase
{
    const char *name;
    std::vector<Port> ports;
    int found; // index of the port that must win; -1 none answers
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgrammerSearch : public ::testing::TestWithParam<SearchCase>
{
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(m_dir.isValid());
    }

    QTemporaryDir m_dir;
};

TEST_P(ProgrammerSearch, triesEachPortUntilOneAnswers)
{
    const SearchCase &c = GetParam();
    std::vector<std::unique_ptr<StandIn>> devices(c.ports.size());
    QStringList ports;
    for (size_t i = 0; i < c.ports.size(); ++i) {
        if (c.ports[i] == Port::Missing) {
            ports << m_dir.filePath(QStringLiteral("no-such-port"));
            continue;
        }
        devices[i] =
            std::make_unique<StandIn>(m_dir.path(), QStringLiteral("dev%1").arg(i), faultsOf(c.ports[i]));
        ASSERT_FALSE(devices[i]->port().isEmpty());
        ports << devices[i]->port();
    }

    Flasher flasher(quickSettings());
    flasher.setPortLister([ports] { return ports; });
    const Ending ending = search(flasher);

    ASSERT_TRUE(ending.ended);
    EXPECT_EQ(ending.operation, Flasher::Operation::Search);
    EXPECT_EQ(ending.ok, c.found >= 0);
    if (c.found >= 0) {
        EXPECT_EQ(flasher.lastMessage(), ports.at(c.found) + kFound + kDeviceHex);
        EXPECT_FALSE(flasher.lastMessageIsFailure());
        EXPECT_TRUE(flasher.DeviceConnected());
        // Enabled on a connection even with no firmware loaded.
        EXPECT_TRUE(flasher.autoProgramEnabled());
        EXPECT_TRUE(flasher.write32BEnabled());
        EXPECT_EQ(flasher.connectedPort(), ports.at(c.found));
    } else {
        EXPECT_EQ(flasher.lastMessage(), kNotFound);
        EXPECT_TRUE(flasher.lastMessageIsFailure());
        EXPECT_FALSE(flasher.DeviceConnected());
        EXPECT_FALSE(flasher.autoProgramEnabled());
        EXPECT_FALSE(flasher.write32BEnabled());
    }
    // Every port up to the winner was asked once; none after it.
    const int lastAsked = c.found >= 0 ? c.found : int(c.ports.size()) - 1;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (!devices[i])
            continue;
        const QList<Command> log = devices[i]->commands();
        if (int(i) <= lastAsked) {
            ASSERT_EQ(log.size(), 1) << "port " << i;
            EXPECT_EQ(log[0].frame, connectFrame());
        } else {
            EXPECT_TRUE(log.isEmpty()) << "port " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, ProgrammerSearch,
    ::testing::Values(
        SearchCase{"onlyTheLastAnswersRight", {Port::Silent, Port::BadSum, Port::Missing, Port::Good}, 3},
        // A byte of line noise before the answer does not hide the device.
        SearchCase{"noiseBeforeTheAnswer", {Port::Silent, Port::Noise, Port::Good}, 1},
        SearchCase{"theFirstAnswersAndTheRestAreLeftAlone", {Port::Good, Port::Silent}, 0},
        SearchCase{"noneAnswers", {Port::Silent, Port::Missing, Port::BadSum}, -1},
        SearchCase{"onlyMissingPorts", {Port::Missing}, -1}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

TEST(ProgrammerSearchEmpty, noPortsShowsNoMessage)
{
    app();
    Flasher flasher(quickSettings());
    flasher.setPortLister([] { return QStringList(); });
    int messages = 0;
    int endings = 0;
    QObject::connect(&flasher, &Flasher::message, [&] { ++messages; });
    QObject::connect(&flasher, &Flasher::operationEnded, [&] { ++endings; });
    flasher.RBB_ConnComClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(flasher.lastMessage().isEmpty());
    EXPECT_FALSE(flasher.DeviceConnected());
}

// A device that vanishes while the search waits on it: the search goes on with
// the next port and finds it.
enum class KillMoment { DuringWaitAfterOpen, AfterConnectCommand };

class ProgrammerSearchKill : public ::testing::TestWithParam<KillMoment>
{
};

TEST_P(ProgrammerSearchKill, searchGoesOnToTheNextPort)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StandIn vanishing(dir.path(), QStringLiteral("vanishing"), {QStringLiteral("--silent")});
    StandIn good(dir.path(), QStringLiteral("good"));
    ASSERT_FALSE(vanishing.port().isEmpty());
    ASSERT_FALSE(good.port().isEmpty());

    Flasher flasher(quickSettings());
    const QStringList ports{vanishing.port(), good.port()};
    flasher.setPortLister([ports] { return ports; });

    // The click returns at once and the pause after opening a port passes in
    // the event loop, where this timer fires; the log shows when the command
    // has gone out.
    QTimer poll;
    if (GetParam() == KillMoment::DuringWaitAfterOpen) {
        QTimer::singleShot(20, &poll, [&] { vanishing.kill(); });
    } else {
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!vanishing.commands().isEmpty()) {
                poll.stop();
                vanishing.kill();
            }
        });
        poll.start(5);
    }
    const Ending ending = search(flasher);

    ASSERT_TRUE(ending.ended);
    EXPECT_TRUE(ending.ok);
    EXPECT_EQ(flasher.lastMessage(), good.port() + kFound + kDeviceHex);
    EXPECT_TRUE(flasher.DeviceConnected());
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgrammerSearchKill,
                         ::testing::Values(KillMoment::DuringWaitAfterOpen, KillMoment::AfterConnectCommand),
                         [](const ::testing::TestParamInfo<KillMoment> &info) {
                             return info.param == KillMoment::DuringWaitAfterOpen
                                        ? std::string("duringWaitAfterOpen")
                                        : std::string("afterConnectCommand");
                         });

// A device that vanishes after the connection: the run in progress fails
// saying so, each later operation looks for the device first and finds
// nothing, and a search by hand that finds nothing ends the looking.
TEST(ProgrammerDeviceGone, operationsLookForTheDeviceFirst)
{
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString firmwarePath = dir.filePath(QStringLiteral("fw.tphe"));
    ASSERT_TRUE(writeFile(firmwarePath, tpheText(randomImage(7, 0x1A2B3C4D))));
    StandIn device(dir.path(), QStringLiteral("dev"));
    ASSERT_FALSE(device.port().isEmpty());

    Flasher flasher(quickSettings());
    flasher.setFirmwareFile(firmwarePath);
    ASSERT_TRUE(flasher.FirmwareLoaded());
    const QStringList ports{device.port()};
    flasher.setPortLister([ports] { return ports; });
    ASSERT_TRUE(search(flasher).ok);

    device.kill();

    using Operation = Flasher::Operation;
    struct Step
    {
        Operation operation;
        std::function<void()> start;
        Operation endsAt;
        QString message;
        bool lookAgain; // the next operation looks for the device first
    };
    const Step steps[] = {
        {Operation::Download, [&] { flasher.startDownload(true); }, Operation::Download,
         QStringLiteral("下发固件失败: 设备已断开，下次操作时重新连接"), true},
        {Operation::Check, [&] { flasher.startCheck(); }, Operation::Search, kNotFound, true},
        {Operation::Program, [&] { flasher.startProgram(); }, Operation::Search, kNotFound, true},
        {Operation::Search, [&] { flasher.RBB_ConnComClick(); }, Operation::Search, kNotFound, false},
    };
    for (const Step &step : steps) {
        const Ending ending = runUntil(flasher, step.operation, step.start);
        ASSERT_TRUE(ending.ended) << step.message.toStdString();
        EXPECT_EQ(ending.operation, step.endsAt);
        EXPECT_FALSE(ending.ok);
        EXPECT_EQ(flasher.lastMessage(), step.message);
        EXPECT_TRUE(flasher.lastMessageIsFailure());
        EXPECT_FALSE(flasher.Busy());
        EXPECT_FALSE(flasher.DeviceConnected());
        EXPECT_EQ(flasher.DeviceLost(), step.lookAgain);
        EXPECT_EQ(flasher.autoProgramEnabled(), step.lookAgain);
    }
    EXPECT_TRUE(flasher.lampHint().isEmpty());
}

} // namespace
