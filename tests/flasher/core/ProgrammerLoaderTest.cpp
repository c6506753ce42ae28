// The programmer as a loader, with no flasher behind it: each operation runs on
// what it is given (ports and line settings, blocks, check code, identifier
// bytes, time-outs) and reports its end once, to the callback it was started
// with, against the device stand-in.

#include "ProgrammerHarness.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace progtest;

namespace {

constexpr int kReplyMs = 500;

// The stand-in's image starts as zeros: after `blocks` its sum is theirs.
QByteArray checkCodeOf(const QList<Programmer::Block> &blocks)
{
    unsigned sum = 0;
    for (const Programmer::Block &block : blocks)
        for (char c : block.data)
            sum += quint8(c);
    QByteArray bytes;
    bytes.append(char(sum & 0xFF)).append(char((sum >> 8) & 0xFF));
    return bytes.toHex().toUpper();
}

// The end a callback was given, once; a second call is a fault.
template <typename T> struct EndSeen
{
    std::optional<T> value;
    int calls = 0;
    auto callback()
    {
        return [this](const T &v) {
            ++calls;
            value = v;
        };
    }
    bool wait()
    {
        return QTest::qWaitFor([this] { return calls > 0; }, kGuardMs);
    }
};

class ProgrammerLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(m_dir.isValid());
    }

    // The first three blocks of a random image, sent as given.
    static QList<Programmer::Block> threeBlocks(const QByteArray &image)
    {
        QList<Programmer::Block> blocks;
        for (int i = 0; i < 3; ++i)
            blocks.append({quint32(i * 32), image.mid(i * 32, 32)});
        return blocks;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProgrammerLoader, runsEachOperationOnWhatItIsGiven)
{
    StandIn device(m_dir.path(), QStringLiteral("dev"));
    ASSERT_FALSE(device.port().isEmpty());
    Programmer programmer;
    QSignalSpy passedOver(&programmer, &Programmer::portPassedOver);
    QSignalSpy accepted(&programmer, &Programmer::blockAccepted);
    QSignalSpy progress(&programmer, &Programmer::programProgress);

    // The search: a port that cannot be opened, then the device.
    const QString missing = m_dir.filePath(QStringLiteral("no-such-port"));
    EndSeen<bool> found;
    programmer.search({missing, device.port()}, Programmer::LineSettings{}, kReplyMs, found.callback());
    ASSERT_TRUE(found.wait());
    EXPECT_EQ(found.value, true);
    EXPECT_TRUE(programmer.DeviceConnected());
    EXPECT_EQ(programmer.connectedPort(), device.port());
    EXPECT_EQ(programmer.deviceName(), QByteArray("123456789ABC"));
    ASSERT_EQ(passedOver.size(), 1);
    EXPECT_EQ(passedOver.at(0).at(0).toString(), missing);
    EXPECT_EQ(passedOver.at(0).at(1).value<Programmer::PortVerdict>(), Programmer::PortVerdict::Unusable);
    EXPECT_FALSE(passedOver.at(0).at(2).toString().isEmpty()) << "the component's message";

    // A download of three blocks: the loader knows no firmware size.
    const QByteArray image = randomImage(3, 0x1A2B3C4D);
    const QList<Programmer::Block> blocks = threeBlocks(image);
    EndSeen<bool> downloaded;
    programmer.download(blocks, kReplyMs, downloaded.callback());
    ASSERT_TRUE(downloaded.wait());
    EXPECT_EQ(downloaded.value, true);
    ASSERT_EQ(accepted.size(), 3);
    EXPECT_EQ(accepted.last().at(0).toInt(), 3);

    // The check passes on the code of what the device holds, and fails on
    // another after three attempts.
    EndSeen<bool> passed;
    programmer.check(checkCodeOf(blocks), kReplyMs, passed.callback());
    ASSERT_TRUE(passed.wait());
    EXPECT_EQ(passed.value, true);
    EndSeen<bool> refused;
    programmer.check(QByteArrayLiteral("0000"), kReplyMs, refused.callback());
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.value, false);

    // The identifier's bytes go out as given.
    const QByteArray id = QByteArray::fromHex("12345678");
    EndSeen<ProgrammingOutcome> programmed;
    programmer.program(id, kReplyMs, kReplyMs, programmed.callback());
    ASSERT_TRUE(programmed.wait());
    ASSERT_TRUE(programmed.value.has_value());
    EXPECT_EQ(programmed.value->kind, ProgrammingOutcome::Kind::Finished);
    EXPECT_TRUE(programmed.value->sent);
    EXPECT_EQ(programmed.value->idHex, QByteArray("12345678"));
    QList<int> percents;
    for (const QList<QVariant> &args : progress)
        percents << args.at(0).toInt();
    EXPECT_EQ(percents, (QList<int>{0, 50, 100}));

    // Each callback heard of its end once, and the device got exactly this.
    QTest::qWait(2 * kReplyMs);
    for (int calls : {found.calls, downloaded.calls, passed.calls, refused.calls, programmed.calls})
        EXPECT_EQ(calls, 1);
    QList<QByteArray> expected{connectFrame()};
    for (int i = 0; i < 3; ++i)
        expected << blockFrame(image, i);
    expected << checkFrame() << checkFrame() << checkFrame() << checkFrame() << programFrame(id);
    QList<QByteArray> log;
    for (const Command &c : device.commands())
        log << c.frame;
    EXPECT_EQ(log, expected);
}

// An operation that another takes the link from is not followed any more: its
// callback never hears of an end, and only the newer one reports.
TEST_F(ProgrammerLoader, aReplacedOperationNeverReportsItsEnd)
{
    StandIn device(m_dir.path(), QStringLiteral("dev"), {QStringLiteral("--connect-only")});
    ASSERT_FALSE(device.port().isEmpty());
    Programmer programmer;
    EndSeen<bool> found;
    programmer.search({device.port()}, Programmer::LineSettings{}, kReplyMs, found.callback());
    ASSERT_TRUE(found.wait());
    ASSERT_EQ(found.value, true);

    EndSeen<bool> downloaded;
    programmer.download(threeBlocks(randomImage(4, 0)), kReplyMs, downloaded.callback());
    ASSERT_EQ(programmer.phase(), Programmer::Phase::Awaiting);
    EndSeen<bool> checked;
    programmer.check(QByteArrayLiteral("0000"), kReplyMs, checked.callback());
    ASSERT_TRUE(checked.wait());
    EXPECT_EQ(checked.value, false);

    EndSeen<bool> searched;
    programmer.download(threeBlocks(randomImage(5, 0)), kReplyMs, downloaded.callback());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return device.frames(QStringLiteral("CN+Write32B")).size() == 2; }, kGuardMs));
    programmer.search({device.port()}, Programmer::LineSettings{}, kReplyMs, searched.callback());
    ASSERT_TRUE(searched.wait());
    EXPECT_EQ(searched.value, true);

    // Whatever the replaced downloads had pending would show up by now.
    QTest::qWait(4 * kReplyMs);
    EXPECT_EQ(downloaded.calls, 0);
    EXPECT_EQ(checked.calls, 1);
    EXPECT_EQ(searched.calls, 1);
    EXPECT_EQ(device.frames(QStringLiteral("CN+Write32B")).size(), 2);
    EXPECT_EQ(device.frames(QStringLiteral("CN+CheckLib")).size(), 3);
}

} // namespace
