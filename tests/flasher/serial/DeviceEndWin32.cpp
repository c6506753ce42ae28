#include "DeviceEnd.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>

namespace {

// The COM port the helper of windows/check joins to the port under test. Read
// by polling: a read that returns at once with what is there, and a short
// sleep, so no read outlives its test's time limit whatever wine's serial
// time-outs do.
class ComDeviceEnd : public DeviceEnd
{
public:
    ComDeviceEnd(std::string port, HANDLE h) : m_port(std::move(port)), m_h(h) {}
    ~ComDeviceEnd() override { CloseHandle(m_h); }

    std::string portName() const override { return m_port; }

    bool send(const std::string &bytes) override
    {
        DWORD n = 0;
        return WriteFile(m_h, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
    }

    std::string receive(std::size_t count, int timeoutMs) override
    {
        std::string got;
        const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
        char buf[4096];
        while (got.size() < count) {
            DWORD n = 0;
            if (!ReadFile(m_h, buf, DWORD(sizeof buf), &n, nullptr))
                break;
            got.append(buf, n);
            if (n == 0) {
                if (GetTickCount64() >= deadline)
                    break;
                Sleep(2);
            }
        }
        return got;
    }

private:
    std::string m_port;
    HANDLE m_h;
};

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::unique_ptr<DeviceEnd> DeviceEnd::create(std::string &why)
{
    const std::string port = env("SERIAL_TEST_PORT");
    const std::string device = env("SERIAL_TEST_DEVICE_END");
    if (port.empty() || device.empty()) {
        why = "no joined COM ports (SERIAL_TEST_PORT, SERIAL_TEST_DEVICE_END): run through windows/check";
        return nullptr;
    }
    const std::string path = "\\\\.\\" + device;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = "cannot open the device end " + device;
        return nullptr;
    }
    // Raw bytes both ways, and reads that return at once with what is there.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = 115200;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fOutX = dcb.fInX = 0;
    dcb.fNull = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
    if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &t)) {
        CloseHandle(h);
        why = "cannot set up the device end " + device;
        return nullptr;
    }
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return std::make_unique<ComDeviceEnd>(port, h);
}

std::string missingPortName()
{
    return "COM250";
}

uint32_t lineRate(const zorv::SerialPort &port)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    return GetCommState(reinterpret_cast<HANDLE>(port.nativeHandle()), &dcb) ? dcb.BaudRate : 0;
}

bool portsHeldExclusively(std::string &why)
{
    // Windows refuses a second open of a COM port; wine passes the open on to
    // the terminal device without looking at the sharing mode.
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        why = "wine does not hold a COM port exclusively: a second open succeeds";
        return false;
    }
    return true;
}
