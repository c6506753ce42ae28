#pragma once

#include "flasher/serial/SerialPort.h"

#include <cstdint>
#include <memory>
#include <string>

// The far end of a serial line, for the port layer's tests: what a
// programming device would read and send. On Linux the master side of a
// pseudo-terminal whose other side is the port; under wine a second COM port
// that a helper joins to the port under test, as a null-modem cable would.
class DeviceEnd
{
public:
    virtual ~DeviceEnd() = default;

    // Null when this system has no line to test on; `why` then says so.
    static std::unique_ptr<DeviceEnd> create(std::string &why);

    // The name the port under test opens.
    virtual std::string portName() const = 0;
    virtual bool send(const std::string &bytes) = 0;
    // Reads until `count` bytes came or `timeoutMs` passed without them.
    virtual std::string receive(std::size_t count, int timeoutMs = 10000) = 0;
};

// A port name that does not exist on this system.
std::string missingPortName();

// The rate the open port's line reports, read past the port layer; 0 when it
// cannot be read.
uint32_t lineRate(const zorv::SerialPort &port);

// Whether the system refuses a second opener of a port that is open; when
// not, `why` says so.
bool portsHeldExclusively(std::string &why);
