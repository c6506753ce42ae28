#pragma once

#include <cstdint>

namespace zorv::posix {

// The kernel's running counts for one serial port (TIOCGICOUNT): modem-line
// changes, received bytes and line errors.
struct LineCounts
{
    uint32_t cts = 0;
    uint32_t dsr = 0;
    uint32_t ring = 0;
    uint32_t dcd = 0;
    uint32_t rx = 0;
    uint32_t frame = 0;
    uint32_t overrun = 0;
    uint32_t parity = 0;
    uint32_t brk = 0;
    uint32_t bufOverrun = 0;
};

// Turns successive counts into the port events and line-error flags that the
// component reports on every system (the values of SerialDefs.h), by these rules:
//  - the error event (EV_ERR) stands for framing, overrun and parity errors
//    only;
//  - a break is an event of its own (EV_BREAK), not an error event;
//  - an input queue overflow raises no event at all.
// The error flags gather (CE_BREAK and CE_RXOVER among them) until taken, as
// the port's error state gathers them until cleared: a break or an overflow
// shows in the flags of the next error event.
class LineEventTracker
{
public:
    explicit LineEventTracker(const LineCounts &first = {}) : m_last(first) {}

    // The event bits of what changed since the last counts.
    uint32_t update(const LineCounts &now);
    // The gathered error flags, then none (what clearing the error state returns).
    uint32_t takeErrors();

private:
    LineCounts m_last;
    uint32_t m_errors = 0;
};

} // namespace zorv::posix
