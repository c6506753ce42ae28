/*
 * Compares each counter with the snapshot kept from the previous update, so a counter that moved
 * sets its bit once, however far it moved. Events are handed back at once, while error flags stay
 * in the tracker until taken.
 */
#include "flasher/serial/PosixLineEvents.h"

#include "flasher/serial/SerialDefs.h"

namespace zorv::posix {

uint32_t LineEventTracker::update(const LineCounts &now)
{
    uint32_t events = 0;
    // Tested for inequality, not for growth, so a counter that wraps round to zero still shows as
    // changed.
    if (now.cts != m_last.cts)
        events |= event::Cts;
    if (now.dsr != m_last.dsr)
        events |= event::Dsr;
    if (now.dcd != m_last.dcd)
        events |= event::Rlsd;
    if (now.ring != m_last.ring)
        events |= event::Ring;
    if (now.rx != m_last.rx)
        events |= event::RxChar;
    if (now.brk != m_last.brk) {
        events |= event::Break;
        m_errors |= lineerror::Break;
    }
    if (now.bufOverrun != m_last.bufOverrun)
        m_errors |= lineerror::RxOver;
    uint32_t lineErrors = 0;
    if (now.frame != m_last.frame)
        lineErrors |= lineerror::Frame;
    if (now.overrun != m_last.overrun)
        lineErrors |= lineerror::Overrun;
    if (now.parity != m_last.parity)
        lineErrors |= lineerror::RxParity;
    if (lineErrors != 0) {
        events |= event::Err;
        m_errors |= lineErrors;
    }
    m_last = now;
    return events;
}

uint32_t LineEventTracker::takeErrors()
{
    const uint32_t errors = m_errors;
    m_errors = 0;
    return errors;
}

} // namespace zorv::posix
