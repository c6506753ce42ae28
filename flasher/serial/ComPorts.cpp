#include "flasher/serial/ComPorts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace ComPorts {

namespace {

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

bool listingLess(const std::string &a, const std::string &b)
{
    const std::string ua = upper(a);
    const std::string ub = upper(b);
    if (ua != ub)
        return ua < ub;
    return a < b;
}

} // namespace ComPorts

// The Windows walk of the device registry is in ComPortsWin32.cpp.
#ifndef _WIN32

namespace {

// Serial-core ports report their UART in `type`; 0 (unknown) is a port slot
// without hardware behind it, such as the legacy ttyS entries of most PCs.
bool hasNoUart(const fs::path &entry)
{
    std::ifstream in(entry / "type");
    if (!in)
        return false;
    long type = -1;
    if (!(in >> type))
        return false;
    return type == 0;
}

bool isRealPort(const fs::path &entry)
{
    std::error_code ec;
    // Virtual consoles, pseudo-terminals and the like have no device behind them.
    if (!fs::exists(fs::symlink_status(entry / "device", ec)))
        return false;
    return !hasNoUart(entry);
}

} // namespace

std::vector<std::string> ListSerialPorts(const std::string &sysfsTtyRoot)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(sysfsTtyRoot, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        if (isRealPort(it->path()))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), ComPorts::listingLess);
    std::vector<std::string> ports;
    ports.reserve(names.size());
    for (std::string &name : names) {
        // sysfs writes a "/" inside a device name as "!".
        std::replace(name.begin(), name.end(), '!', '/');
        ports.push_back("/dev/" + name);
    }
    return ports;
}

#endif
