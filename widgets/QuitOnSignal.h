#pragma once

// A terminate, interrupt or hang-up signal (a session logging out, a service
// stop, Ctrl+C in the starting shell) closes the program's windows the way a
// click on their close buttons does: settings are written and ports let go
// properly rather than left behind by a killed process. The same signal a
// second time ends the program at once, whatever it is doing.
namespace QuitOnSignal {

// Call once the application object exists; does nothing where the system has
// no such signals.
void install();

} // namespace QuitOnSignal
