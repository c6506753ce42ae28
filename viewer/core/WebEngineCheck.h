#pragma once

#include <QString>
#include <QStringList>

class CarvioTexts;

// Whether the welcome page's web engine can start in this process. When it
// cannot, the engine ends the whole program as soon as its first page is made,
// before any window shows and without a word the user would see: as root with
// its sandbox on, or without its helper program. Both are seen here
// beforehand, so that Carvio shows the welcome page in its rich-text browser
// instead and says why. The sandbox is never turned off here: running the
// engine without it is the user's decision, made in the environment.
namespace WebEngineCheck {

// What the engine's start depends on, as a process has it.
struct Conditions
{
    bool root = false;             // the real user is the superuser
    bool sandboxOff = false;       // QTWEBENGINE_DISABLE_SANDBOX is set, to any value
    QString chromiumFlags;         // QTWEBENGINE_CHROMIUM_FLAGS, the engine's own options
    QString helperFromEnvironment; // QTWEBENGINEPROCESS_PATH: the only place looked at when set
    QStringList helperCandidates;  // where the engine looks for its helper otherwise
};

enum class Blocker {
    None,
    RootWithSandbox, // the engine's sandbox refuses to start for the superuser
    NoHelper,        // the engine's helper program is not there
};

struct Verdict
{
    Blocker blocker = Blocker::None;
    QString helper; // for NoHelper: the helper program looked for

    bool usable() const { return blocker == Blocker::None; }
};

// This process's conditions.
Conditions current();

Verdict check(const Conditions &conditions);

// What the status bar says when the engine cannot start; empty when it can.
QString message(const Verdict &verdict, const CarvioTexts &texts);

} // namespace WebEngineCheck
