#pragma once

class QCoreApplication;

namespace TestSupport {

// The application object that timers, queued signals and watchers need on the
// test's thread: the one there is, or one made now under `programName` that
// lives until the process ends.
QCoreApplication &coreApplication(const char *programName);

} // namespace TestSupport
