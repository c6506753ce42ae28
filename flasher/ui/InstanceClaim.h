#pragma once

#include <string>

// The right to be a program's one running instance for this user. Only one
// process holds it at a time, and the system takes it back when the holder
// ends, however it ends: nothing is left behind to go stale. On Windows it is
// a named mutex in the session's namespace, named after the user; on a POSIX
// system an exclusive lock on a file in the user's private folder. Plain C++,
// so that the Windows side stands on its own.
class InstanceClaim
{
public:
    enum class Result {
        Taken,         // this process holds it
        HeldElsewhere, // another process holds it
        Unavailable,   // the system offers none (no folder, a refused call): nobody can hold it
    };

    // `name`: the program's key, letters and digits; `folder`: the user's
    // private folder for the lock file (UTF-8), used on POSIX systems only.
    InstanceClaim(std::string name, std::string folder);
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim &) = delete;
    InstanceClaim &operator=(const InstanceClaim &) = delete;

    // Takes the claim when nobody holds it; never waits.
    Result tryTake();
    bool held() const;

private:
    std::string m_name;
    std::string m_folder;
#ifdef _WIN32
    void *m_mutex = nullptr;
#else
    int m_fd = -1;
#endif
};
