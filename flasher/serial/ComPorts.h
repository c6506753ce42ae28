#pragma once

#include <string>
#include <vector>

// The machine's serial ports, as names the serial component opens, in a stable
// order. Linux: the tty class entries of sysfs that stand for a real device
// (a `device` link, and a UART behind ports that report one), as "/dev/NAME",
// in folder-listing order (names compared after upper-casing). The root is a
// parameter so the walk can be tried on a made-up tree.
std::vector<std::string> ListSerialPorts(const std::string &sysfsTtyRoot = "/sys/class/tty");

namespace ComPorts {

// True when `a` sorts before `b` in folder-listing order.
bool listingLess(const std::string &a, const std::string &b);

} // namespace ComPorts
