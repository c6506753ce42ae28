// The Windows side of ListSerialPorts: every installed instance of the Ports
// device class in the device registry, by the port name of its friendly name.
#include "flasher/serial/ComPorts.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace {

const wchar_t *const EnumRoot = L"SYSTEM\\CurrentControlSet\\Enum";
// Kept in lower case because the registry's text is lower-cased before it is compared with this.
const wchar_t *const PortsClass = L"{4d36e978-e325-11ce-bfc1-08002be10318}";

// Gathers the names of the direct subkeys by counting an index up until the call reports an error.
// Running out of keys and a real failure end the loop alike, so the caller gets whatever was read
// so far, possibly nothing.
std::vector<std::wstring> subkeys(HKEY key)
{
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites len with the length of the name found, so the full buffer size has
        // to be set again on every pass.
        DWORD len = DWORD(std::size(name));
        const LONG r = RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_MORE_DATA)
            continue;
        if (r != ERROR_SUCCESS)
            break;
        names.emplace_back(name, len);
    }
    return names;
}

// Reads a value of exactly type REG_SZ (an expandable string does not count).
bool readString(HKEY key, const wchar_t *value, std::wstring &out)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // Registry text need not be stored with a terminator, so there is room for one more character:
    // 10 bytes give 5 + 1 = 6 characters, the last still zero.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(text.size() * sizeof(wchar_t));
    // The type is checked again because the value can change between the two calls. If it has
    // outgrown the buffer, the call fails and the value counts as unreadable.
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // Cuts at the first null, dropping the stored terminator and the spare character, which would
    // otherwise spoil comparisons.
    text.resize(wcsnlen(text.c_str(), text.size()));
    out = std::move(text);
    return true;
}

std::string narrow(const std::wstring &w)
{
    if (w.empty())
        return {};
    // The first call only measures. With an explicit length no terminator is counted, so n is
    // exactly the size of the result.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Owns one open registry key and closes it at the end of the scope, which covers every early
// continue in the walk below. A failed open leaves h null, which callers test before use. Copying
// is deleted because two owners would close the same handle twice.
struct Key
{
    HKEY h = nullptr;
    Key(HKEY parent, const std::wstring &path)
    {
        if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
            h = nullptr;
    }
    ~Key()
    {
        if (h)
            RegCloseKey(h);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
};

} // namespace

// Walks three levels below the root: enumerator, device, instance. A key that cannot be opened is
// skipped, so one unreadable branch does not hide the other ports.
std::vector<std::string> ListSerialPorts(const std::string &)
{
    std::vector<std::string> ports;
    Key root(HKEY_LOCAL_MACHINE, EnumRoot);
    if (!root.h)
        return ports;
    for (const std::wstring &enumerator : subkeys(root.h)) {
        Key enumKey(root.h, enumerator);
        if (!enumKey.h)
            continue;
        for (const std::wstring &device : subkeys(enumKey.h)) {
            Key deviceKey(enumKey.h, device);
            if (!deviceKey.h)
                continue;
            for (const std::wstring &instance : subkeys(deviceKey.h)) {
                Key instanceKey(deviceKey.h, instance);
                if (!instanceKey.h)
                    continue;
                std::wstring classGuid;
                // A ClassGUID that is not text is simply not a port here.
                if (!readString(instanceKey.h, L"ClassGUID", classGuid))
                    continue;
                std::transform(classGuid.begin(), classGuid.end(), classGuid.begin(),
                               [](wchar_t c) { return wchar_t(std::towlower(c)); });
                std::wstring friendly;
                if (classGuid != PortsClass || !readString(instanceKey.h, L"FriendlyName", friendly))
                    continue;
                // "USB Serial Port (COM7)" gives COM7; names without the
                // (case-sensitive) marker, such as printer ports, are left out.
                const std::size_t open = friendly.find(L"(COM");
                if (open == std::wstring::npos)
                    continue;
                // Skips the four characters of the marker. In "USB Serial Port (COM7)" open is 16,
                // from is 20 and close is 21, which leaves "7".
                const std::size_t from = open + 4;
                const std::size_t close = friendly.find(L')', from);
                if (close == std::wstring::npos)
                    continue;
                ports.push_back("COM" + narrow(friendly.substr(from, close - from)));
            }
        }
    }
    return ports;
}
