#pragma once

// Waits `msecs` milliseconds while the event loop goes on, so the window stays
// responsive and received bytes, timers and clicks are handled meanwhile.
void Delay(int msecs);
