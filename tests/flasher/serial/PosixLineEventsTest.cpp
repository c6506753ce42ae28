#include "flasher/serial/PosixLineEvents.h"
#include "flasher/serial/SerialDefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ev = zorv::event;
namespace le = zorv::lineerror;
using zorv::posix::LineCounts;

namespace {

// One step: the counters that move, the events reported, and the error flags
// an error event clears (checked only when the step reports one).
struct Step
{
    std::function<void(LineCounts &)> move;
    uint32_t events;
    uint32_t errors;
};

struct EventsCase
{
    const char *name;
    std::vector<Step> steps;
};

class LineEventsLikeWindows : public ::testing::TestWithParam<EventsCase>
{
};

TEST_P(LineEventsLikeWindows, EventsAndGatheredErrors)
{
    LineCounts counts;
    counts.rx = 1000; // counts of a port in use, not from zero
    counts.brk = 3;
    zorv::posix::LineEventTracker tracker(counts);
    int i = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE(i++);
        step.move(counts);
        const uint32_t events = tracker.update(counts);
        EXPECT_EQ(events, step.events);
        if (events & ev::Err) {
            EXPECT_EQ(tracker.takeErrors(), step.errors);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEventsLikeWindows,
    ::testing::Values(EventsCase{"NothingMoved", {{[](LineCounts &) {}, 0, 0}}},
                      EventsCase{"EachLineErrorIsAnErrorEvent",
                                 {{[](LineCounts &c) { ++c.frame; }, ev::Err, le::Frame},
                                  {[](LineCounts &c) { ++c.overrun; }, ev::Err, le::Overrun},
                                  {[](LineCounts &c) { c.parity += 2; }, ev::Err, le::RxParity},
                                  {[](LineCounts &c) {
                                       ++c.frame;
                                       ++c.parity;
                                   },
                                   ev::Err, le::Frame | le::RxParity}}},
                      // A break is its own event; its flag waits for the next error event.
                      EventsCase{"BreakAloneIsNoErrorEvent",
                                 {{[](LineCounts &c) { ++c.brk; }, ev::Break, 0},
                                  {[](LineCounts &c) { ++c.frame; }, ev::Err, le::Frame | le::Break},
                                  {[](LineCounts &c) { ++c.overrun; }, ev::Err, le::Overrun}}},
                      // An input overflow raises nothing, but shows in the next error flags.
                      EventsCase{"InputOverflowRaisesNoEvent",
                                 {{[](LineCounts &c) { ++c.bufOverrun; }, 0, 0},
                                  {[](LineCounts &c) { ++c.parity; }, ev::Err, le::RxParity | le::RxOver}}},
                      EventsCase{"BreakWithFramingErrorAsAUartReportsIt",
                                 {{[](LineCounts &c) {
                                       ++c.brk;
                                       ++c.frame;
                                   },
                                   ev::Break | ev::Err, le::Break | le::Frame}}},
                      EventsCase{"ModemLinesAndReceivedBytes",
                                 {{[](LineCounts &c) { ++c.cts; }, ev::Cts, 0},
                                  {[](LineCounts &c) { ++c.dsr; }, ev::Dsr, 0},
                                  {[](LineCounts &c) { ++c.dcd; }, ev::Rlsd, 0},
                                  {[](LineCounts &c) { ++c.ring; }, ev::Ring, 0},
                                  {[](LineCounts &c) { c.rx += 15; }, ev::RxChar, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineEventTracker, ErrorsWaitUntilTaken)
{
    // Where the event mask leaves the error event out, nobody takes the
    // flags: they gather, as the port's error state does until cleared.
    LineCounts counts;
    zorv::posix::LineEventTracker tracker(counts);
    ++counts.frame;
    tracker.update(counts);
    ++counts.brk;
    tracker.update(counts);
    ++counts.overrun;
    tracker.update(counts);
    EXPECT_EQ(tracker.takeErrors(), le::Frame | le::Break | le::Overrun);
    EXPECT_EQ(tracker.takeErrors(), 0u);
}

} // namespace
