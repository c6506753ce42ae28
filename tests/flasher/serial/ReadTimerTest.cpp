/*
 * Checks when a serial read ends under a given set of time-outs, without threads or real waiting.
 * Each case lists arrivals by millisecond; completionMs feeds them to a ReadTimer on a made-up
 * clock and returns the first instant at which it calls the read complete. The arrivals must stand
 * in ascending time order, since the walk never looks back.
 */
#include "flasher/serial/ReadTimer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace std::chrono;
using zorv::MaxDword;
using zorv::ReadTimer;
using zorv::Timeouts;

namespace {

struct ByteAt
{
    int ms;
    std::size_t count; // bytes held after this arrival
};

struct ReadCase
{
    const char *name;
    Timeouts timeouts;
    std::size_t requested;
    std::vector<ByteAt> arrivals;
    int completesAtMs; // -1: not within the horizon
};

// Walks a millisecond clock over the arrivals; the first instant the read is
// complete is its completion time.
int completionMs(const ReadCase &c, int horizonMs)
{
    const auto t0 = ReadTimer::Clock::time_point() + hours(1);
    ReadTimer timer(c.timeouts, c.requested, t0);
    std::size_t next = 0;
    for (int ms = 0; ms <= horizonMs; ++ms) {
        const auto now = t0 + milliseconds(ms);
        // Arrivals due in this millisecond go in before the completion check. In
        // IntervalRestartsWithEachByte the bytes at 108 move the end from 110 to 118, while in
        // GapLongerThanIntervalSplits the read is over at 110 and those of 111 are not fed in.
        while (next < c.arrivals.size() && c.arrivals[next].ms == ms)
            timer.gotBytes(c.arrivals[next++].count, now);
        if (timer.complete(now))
            return ms;
        // The wait the reader would poll for never sleeps past the completion.
        const int wait = timer.waitMs(now);
        // A negative wait sets no limit to check. Any other must last until the read is complete,
        // unless arrivals still to come could change the end.
        if (wait >= 0) {
            EXPECT_TRUE(timer.complete(now + milliseconds(wait)) || next < c.arrivals.size())
                << c.name << " at " << ms;
        }
    }
    return -1;
}

class ReadTimerRules : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadTimerRules, CompletesAsTheWindowsTimeoutsSay)
{
    // The total limit runs from the start of the read: in TotalLimitCountsRequestedBytes 1 ms
    // times 100 bytes plus 20 ms gives 120, though bytes came at 10.
    EXPECT_EQ(completionMs(GetParam(), 5000), GetParam().completesAtMs);
}

// Timeouts: interval, total multiplier, total constant, (write ones unused).
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTimerRules,
    ::testing::Values(
        ReadCase{"IntervalWaitsForFirstByteWithoutLimit", {10, 0, 0, 0, 0}, 4096, {}, -1},
        ReadCase{"IntervalEndsAfterQuietLine", {10, 0, 0, 0, 0}, 4096, {{100, 15}}, 110},
        ReadCase{"IntervalRestartsWithEachByte", {10, 0, 0, 0, 0}, 4096, {{100, 7}, {108, 15}}, 118},
        ReadCase{"GapLongerThanIntervalSplits", {10, 0, 0, 0, 0}, 4096, {{100, 7}, {111, 15}}, 110},
        ReadCase{"FullBufferEndsAtOnce", {10, 0, 0, 0, 0}, 4096, {{100, 4096}}, 100},
        ReadCase{"NoTimeoutsWaitForAllBytes", {0, 0, 0, 0, 0}, 4096, {{100, 15}}, -1},
        ReadCase{"ImmediateReturnsWithNothing", {MaxDword, 0, 0, 0, 0}, 4096, {}, 0},
        ReadCase{"TotalLimitEndsEmptyRead", {0, 0, 250, 0, 0}, 4096, {}, 250},
        ReadCase{"TotalLimitCountsRequestedBytes", {0, 1, 20, 0, 0}, 100, {{10, 5}}, 120},
        ReadCase{"IntervalBeforeTotal", {10, 0, 250, 0, 0}, 4096, {{100, 3}}, 110},
        ReadCase{"TotalBeforeInterval", {100, 0, 150, 0, 0}, 4096, {{100, 3}}, 150},
        ReadCase{"AnyByteEndsWaitingRead", {MaxDword, MaxDword, 200, 0, 0}, 4096, {{30, 2}}, 30},
        ReadCase{"AnyByteReadTimesOutEmpty", {MaxDword, MaxDword, 200, 0, 0}, 4096, {}, 200}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
