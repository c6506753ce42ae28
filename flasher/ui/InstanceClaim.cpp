#include "flasher/ui/InstanceClaim.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <lmcons.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

std::wstring widen(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), size);
    return wide;
}

// "Local\<name>-<user>": one per logged-on session, and within it one per
// account, so a program started as another user keeps its own. Empty when
// the user's name cannot be had.
std::wstring mutexName(const std::string &name)
{
    wchar_t user[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(user, &size) || size <= 1)
        return {};
    // A backslash would name another namespace; user names hold none, but
    // the name is not ours to trust.
    std::wstring account(user, size - 1);
    for (wchar_t &c : account) {
        if (c == L'\\')
            c = L'_';
    }
    return L"Local\\" + widen(name) + L"-" + account;
}

} // namespace

InstanceClaim::InstanceClaim(std::string name, std::string folder)
    : m_name(std::move(name)), m_folder(std::move(folder))
{
}

InstanceClaim::~InstanceClaim()
{
    if (m_mutex)
        CloseHandle(m_mutex);
}

InstanceClaim::Result InstanceClaim::tryTake()
{
    if (m_mutex)
        return Result::Taken;
    const std::wstring name = mutexName(m_name);
    if (name.empty())
        return Result::Unavailable;
    // What counts is that the object exists, not who owns the mutex: it lives
    // while a handle to it is open, and the system closes a process's handles
    // when the process ends. Creating a named object is atomic: of two starts
    // at the same moment, exactly one creates it.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (!mutex) {
        // It exists, made by a process with rights this one lacks (say, the
        // same user's elevated instance): held all the same.
        return error == ERROR_ACCESS_DENIED ? Result::HeldElsewhere : Result::Unavailable;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Result::HeldElsewhere;
    }
    m_mutex = mutex;
    return Result::Taken;
}

bool InstanceClaim::held() const
{
    return m_mutex != nullptr;
}

#else

InstanceClaim::InstanceClaim(std::string name, std::string folder)
    : m_name(std::move(name)), m_folder(std::move(folder))
{
}

InstanceClaim::~InstanceClaim()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

InstanceClaim::Result InstanceClaim::tryTake()
{
    if (m_fd >= 0)
        return Result::Taken;
    if (m_folder.empty())
        return Result::Unavailable;
    // The file only carries the lock and is never removed, so every start
    // locks the same file; the lock goes with the descriptor, which the system
    // closes when its process ends.
    const std::string path = m_folder + "/" + m_name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return Result::Taken;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
}

bool InstanceClaim::held() const
{
    return m_fd >= 0;
}

#endif
