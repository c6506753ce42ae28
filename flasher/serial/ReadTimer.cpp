/*
 * Turns one set of read time-outs into flags and deadlines when a read starts, then judges from
 * these whether the read is over and how long to sleep. The caller supplies the time on each call;
 * no clock is read here. What gotBytes() records drives complete(), which wait() and waitMs()
 * build on.
 */
#include "flasher/serial/ReadTimer.h"

#include <algorithm>
#include <limits>

namespace zorv {

ReadTimer::ReadTimer(const Timeouts &t, std::size_t requested, Clock::time_point start)
    : m_requested(requested)
{
    using std::chrono::milliseconds;
    if (t.readInterval == MaxDword && t.readTotalMultiplier == 0 && t.readTotalConstant == 0) {
        m_atOnce = true;
        return;
    }
    if (returnsOnFirstBytes(t)) {
        m_onFirstBytes = true;
        m_hasTotal = true;
        m_totalDeadline = start + milliseconds(t.readTotalConstant);
        return;
    }
    // Widened before multiplying, so 32 bits cannot wrap: multiplier 10, 4096 bytes and constant
    // 100 give 41060 ms.
    const uint64_t total = uint64_t(t.readTotalMultiplier) * requested + t.readTotalConstant;
    if (total > 0) {
        m_hasTotal = true;
        // Far beyond any real wait; keeps the time point from overflowing.
        const uint64_t capped = std::min<uint64_t>(total, uint64_t(1) << 40);
        m_totalDeadline = start + milliseconds(capped);
    }
    if (t.readInterval > 0 && t.readInterval < MaxDword) {
        m_hasInterval = true;
        m_interval = milliseconds(t.readInterval);
    }
}

void ReadTimer::gotBytes(std::size_t count, Clock::time_point now)
{
    // `count` is the running total, so a call that brings nothing new does not restart the quiet
    // interval.
    if (count > m_count)
        m_lastByte = now;
    m_count = count;
}

bool ReadTimer::complete(Clock::time_point now) const
{
    if (m_count >= m_requested || m_atOnce)
        return true;
    if (m_onFirstBytes && m_count > 0)
        return true;
    if (m_hasTotal && now >= m_totalDeadline)
        return true;
    // Before the first byte m_lastByte is still the clock's epoch, and the interval would seem
    // long past.
    return m_hasInterval && m_count > 0 && now >= m_lastByte + m_interval;
}

ReadTimer::Clock::duration ReadTimer::wait(Clock::time_point now) const
{
    if (complete(now))
        return Clock::duration::zero();
    bool any = false;
    Clock::time_point deadline = Clock::time_point::max();
    if (m_hasTotal) {
        deadline = m_totalDeadline;
        any = true;
    }
    if (m_hasInterval && m_count > 0) {
        deadline = std::min(deadline, m_lastByte + m_interval);
        any = true;
    }
    if (!any)
        return Clock::duration(-1);
    return std::max(deadline - now, Clock::duration::zero());
}

int ReadTimer::waitMs(Clock::time_point now) const
{
    const Clock::duration left = wait(now);
    if (left < Clock::duration::zero())
        return -1;
    // Rounding down would turn the last 0.4 ms into 0 and make a polling caller spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return int(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

} // namespace zorv
