#pragma once

#include <chrono>

// A terminate, interrupt or hang-up signal (a session logging out, a service
// stop, Ctrl+C in the starting shell) closes the program's windows the way a
// click on their close buttons does: settings are written and ports let go
// properly rather than left behind by a killed process. The same signal a
// second time ends the program at once, whatever it is doing; so does the first
// when the program has not ended a grace period after it (its main thread held
// by work that does not return to the event loop, such as a page being laid
// out).
//
// The signal ends the program wherever it finds it: in the main event loop, in
// a modal box's loop, or in a box that comes up before the main loop runs (a
// language file missing at start-up), when the toolkit's own quit would be
// lost since no main loop is there to end yet.
namespace QuitOnSignal {

// Closing the windows (settings written, ports let go) takes well under a
// second; this is the time a program has after the first signal.
constexpr std::chrono::seconds kGrace{10};

// Call once the application object exists; does nothing where the system has
// no such signals. `grace` (one second at least) is kGrace but for tests.
void install(std::chrono::seconds grace = kGrace);

// Runs the application's event loop, unless a signal already asked the program
// to end (then 0 at once). Use it in place of the application's exec().
int exec();

// A signal asked the program to end.
bool requested();

} // namespace QuitOnSignal
