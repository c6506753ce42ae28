// The programmer's waits are states its timer ends, not loops run in place: a
// click returns at once, and the wait ends later by a reply, by its time-out,
// or by a newer command that takes its place.

#include "ProgrammerHarness.h"

#include <QSignalSpy>
#include <QTest>

using namespace progtest;

namespace {

class ProgrammerWait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(m_dir.isValid());
    }

    // A flasher for `ports`, its programmer, and a spy on its ends.
    void make(const QStringList &ports)
    {
        flasher = std::make_unique<Flasher>(quickSettings());
        flasher->setPortLister([ports] { return ports; });
        programmer = &flasher->programmer();
        ended = std::make_unique<QSignalSpy>(flasher.get(), &Flasher::operationEnded);
    }

    bool waitForEnd()
    {
        return QTest::qWaitFor([&] { return !ended->isEmpty(); }, kGuardMs);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Flasher> flasher;
    Programmer *programmer = nullptr;
    std::unique_ptr<QSignalSpy> ended;
};

TEST_F(ProgrammerWait, aClickReturnsAtOnceAndTheReplyEndsTheWait)
{
    StandIn good(m_dir.path(), QStringLiteral("good"));
    ASSERT_FALSE(good.port().isEmpty());
    make({good.port()});

    // Nothing queued before the click may run inside it.
    bool ranInside = false;
    QTimer::singleShot(0, [&] { ranInside = true; });
    flasher->RBB_ConnComClick();
    EXPECT_FALSE(ranInside);
    EXPECT_EQ(programmer->phase(), Programmer::Phase::Settling);
    EXPECT_TRUE(ended->isEmpty());

    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(ended->size(), 1);
    EXPECT_EQ(ended->at(0).at(1).toBool(), true);
    EXPECT_EQ(programmer->phase(), Programmer::Phase::Idle);
    EXPECT_TRUE(flasher->DeviceConnected());
    EXPECT_EQ(good.frames(QStringLiteral("AT+Connect")).size(), 1);
}

TEST_F(ProgrammerWait, aSilentDeviceEndsTheWaitByItsTimeOut)
{
    StandIn silent(m_dir.path(), QStringLiteral("silent"), {QStringLiteral("--silent")});
    ASSERT_FALSE(silent.port().isEmpty());
    make({silent.port()});

    flasher->RBB_ConnComClick();
    // The connect command goes out when the pause after opening ends; then the
    // programmer waits for the reply that never comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.commands().isEmpty(); }, kGuardMs));
    EXPECT_EQ(programmer->awaited(), DeviceFrames::Awaited::Connect);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(ended->size(), 1);
    EXPECT_EQ(ended->at(0).at(1).toBool(), false);
    EXPECT_EQ(flasher->lastMessage(), QStringLiteral("未发现TPMS刷机设备 "));
    EXPECT_EQ(silent.frames(QStringLiteral("AT+Connect")).size(), 1);
}

// A second search while the first waits replaces it: only the second reports
// its end, once, whether the first was in its pause or waiting for a reply.
TEST_F(ProgrammerWait, aSecondSearchTakesThePlaceOfAWaitingOne)
{
    StandIn silent(m_dir.path(), QStringLiteral("silent"), {QStringLiteral("--silent")});
    StandIn good(m_dir.path(), QStringLiteral("good"));
    ASSERT_FALSE(silent.port().isEmpty());
    ASSERT_FALSE(good.port().isEmpty());
    make({silent.port(), good.port()});

    flasher->RBB_ConnComClick();
    ASSERT_EQ(programmer->phase(), Programmer::Phase::Settling);
    flasher->RBB_ConnComClick(); // during the pause: the first connect never goes out
    ASSERT_TRUE(QTest::qWaitFor([&] { return !silent.commands().isEmpty(); }, kGuardMs));
    ASSERT_EQ(programmer->phase(), Programmer::Phase::Awaiting);
    flasher->RBB_ConnComClick(); // while the silent port is asked: it is asked again
    ASSERT_TRUE(waitForEnd());
    // Whatever was still pending of the replaced searches would show up by now.
    QTest::qWait(quickSettings().Interval);
    ASSERT_EQ(ended->size(), 1);
    EXPECT_EQ(ended->at(0).at(1).toBool(), true);
    EXPECT_EQ(flasher->lastMessage().left(good.port().size()), good.port());
    EXPECT_EQ(silent.frames(QStringLiteral("AT+Connect")).size(), 2);
    EXPECT_EQ(good.frames(QStringLiteral("AT+Connect")).size(), 1);
}

} // namespace
