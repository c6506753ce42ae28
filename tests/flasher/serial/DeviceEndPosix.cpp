/*
 * Gives the port tests a pseudo-terminal as their serial line: the test talks through the PtyPair,
 * and the port under test opens that pair's path.
 */
#include "DeviceEnd.h"
#include "PtyPair.h"
#include "PtySpeed.h"

namespace {

class PtyDeviceEnd : public DeviceEnd
{
public:
    bool ok() const { return m_pty.ok(); }
    std::string portName() const override { return m_pty.path; }
    bool send(const std::string &bytes) override { return m_pty.send(bytes); }
    std::string receive(std::size_t count, int timeoutMs) override { return m_pty.receive(count, timeoutMs); }

private:
    PtyPair m_pty;
};

} // namespace

std::unique_ptr<DeviceEnd> DeviceEnd::create(std::string &why)
{
    auto end = std::make_unique<PtyDeviceEnd>();
    // Asked before the object is handed out, so callers get either a working line or null with
    // `why` filled in.
    if (!end->ok()) {
        why = "no pseudo-terminal could be opened";
        return nullptr;
    }
    return end;
}

std::string missingPortName()
{
    return "/dev/zorv-no-such-port";
}

uint32_t lineRate(const zorv::SerialPort &port)
{
    return ptyspeed::outputSpeed(int(port.nativeHandle()));
}

bool portsHeldExclusively(std::string &)
{
    return true;
}
