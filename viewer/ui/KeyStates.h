#pragma once

// The lock keys' states as the platform tells them.
namespace KeyStates {

struct Locks
{
    bool known = false; // false: the platform does not tell
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

Locks current();

} // namespace KeyStates
