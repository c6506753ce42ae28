#pragma once

#include "flasher/serial/SerialDefs.h"

#include <chrono>
#include <cstddef>

namespace zorv {

// When one read of the reader completes, by the component's time-out rules,
// which are the same on every system:
//  - interval MAXDWORD, totals 0: at once, with whatever is buffered (maybe
//    nothing);
//  - interval MAXDWORD, multiplier MAXDWORD, 0 < constant < MAXDWORD: as soon as
//    any byte is there, or after `constant` ms with nothing;
//  - otherwise the read waits for the requested count, ended early by the total
//    limit (multiplier x count + constant, when not 0) and, once a first byte
//    has come, by the line staying quiet for the interval (when not 0).
// With an interval and no totals, a read waits for its first byte without
// limit and ends when the line has been quiet that long.
class ReadTimer
{
public:
    using Clock = std::chrono::steady_clock;

    ReadTimer(const Timeouts &timeouts, std::size_t requested, Clock::time_point start);

    // Record that the read now holds `count` bytes, the last received at `now`.
    void gotBytes(std::size_t count, Clock::time_point now);

    // The read is complete at `now`.
    bool complete(Clock::time_point now) const;

    // Time to wait from `now` before complete() may change by itself; a
    // negative duration when only a received byte can end the read.
    Clock::duration wait(Clock::time_point now) const;
    // The same in whole milliseconds, rounded up; -1 for no limit.
    int waitMs(Clock::time_point now) const;

    std::size_t count() const { return m_count; }

private:
    std::size_t m_requested;
    std::size_t m_count = 0;
    bool m_atOnce = false;
    bool m_onFirstBytes = false;
    bool m_hasTotal = false;
    bool m_hasInterval = false;
    Clock::time_point m_totalDeadline;
    Clock::duration m_interval{};
    Clock::time_point m_lastByte;
};

} // namespace zorv
