// Links the Windows serial layer and exercises it under wine: the port
// listing, the open failure of a name that does not exist with the system's
// reason, and, given a port name (a COM port wine maps to a pseudo-terminal),
// the line settings: a rate the port does not run at is never taken silently.
#include "flasher/serial/ComPorts.h"
#include "flasher/serial/SerialPort.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

DWORD reportedRate(const zorv::SerialPort &port)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    return GetCommState(reinterpret_cast<HANDLE>(port.nativeHandle()), &dcb) ? dcb.BaudRate : 0;
}

void lineSettings(const char *name)
{
    auto port = zorv::createSerialPort();
    check(port->open(name) == zorv::SerialPort::OpenResult::Ok, "open the mapped port");
    if (!port->isOpen())
        return;
    zorv::LineSettings s;
    s.flags = zorv::lineflag::Binary | zorv::lineflag::TxContinueOnXoff;
    s.baudRate = 115200;
    check(port->setLineSettings(s), "115200 baud taken");
    check(reportedRate(*port) == 115200, "115200 baud reported");
    for (uint32_t rate : {14400u, 7200u, 0u}) {
        s.baudRate = rate;
        const bool taken = port->setLineSettings(s);
        const DWORD now = reportedRate(*port);
        std::printf("%u baud: %s, port reports %lu (%s)\n", rate, taken ? "taken" : "refused",
                    static_cast<unsigned long>(now), port->lastError().c_str());
        if (taken)
            check(rate != 0 && now == rate, "a rate taken is the rate the port runs at");
        else
            check(!port->lastError().empty(), "a refused rate comes with a reason");
    }
    port->close();
}

} // namespace

int main(int argc, char **argv)
{
    for (const std::string &port : ListSerialPorts())
        std::printf("%s\n", port.c_str());
    auto port = zorv::createSerialPort();
    const bool refused = port->open("COM250") != zorv::SerialPort::OpenResult::Ok;
    std::printf("open COM250: %s (%s)\n", refused ? "refused" : "opened", port->lastError().c_str());
    check(refused && !port->lastError().empty(), "a missing port is refused with a reason");
    if (argc > 1)
        lineSettings(argv[1]);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
