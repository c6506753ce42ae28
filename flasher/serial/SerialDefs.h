#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Values shared by the component and the per-system port backends. The numbers
// are those of the Windows communications API, so a Win32 backend passes them
// through unchanged and the POSIX backend translates them.
namespace zorv {

// Port event bits (event mask, modem-state notices).
namespace event {
constexpr uint32_t RxChar = 0x0001;
constexpr uint32_t RxFlag = 0x0002;
constexpr uint32_t TxEmpty = 0x0004;
constexpr uint32_t Cts = 0x0008;
constexpr uint32_t Dsr = 0x0010;
constexpr uint32_t Rlsd = 0x0020;
constexpr uint32_t Break = 0x0040;
constexpr uint32_t Err = 0x0080;
constexpr uint32_t Ring = 0x0100;
constexpr uint32_t AllModemBits = 0x1FFF; // bits 0..12
} // namespace event

// Purge flags.
namespace purge {
constexpr uint32_t TxAbort = 0x0001;
constexpr uint32_t RxAbort = 0x0002;
constexpr uint32_t TxClear = 0x0004;
constexpr uint32_t RxClear = 0x0008;
} // namespace purge

// The flags word of the line settings.
namespace lineflag {
constexpr uint32_t Binary = 0x0001;
constexpr uint32_t Parity = 0x0002;
constexpr uint32_t OutxCtsFlow = 0x0004;
constexpr uint32_t OutxDsrFlow = 0x0008;
constexpr uint32_t DtrControlMask = 0x0030;
constexpr uint32_t DtrControlEnable = 0x0010;
constexpr uint32_t DtrControlHandshake = 0x0020;
constexpr uint32_t DsrSensitivity = 0x0040;
constexpr uint32_t TxContinueOnXoff = 0x0080;
constexpr uint32_t OutX = 0x0100;
constexpr uint32_t InX = 0x0200;
constexpr uint32_t ErrorChar = 0x0400;
constexpr uint32_t Null = 0x0800;
constexpr uint32_t RtsControlMask = 0x3000;
constexpr uint32_t RtsControlEnable = 0x1000;
constexpr uint32_t RtsControlHandshake = 0x2000;
constexpr uint32_t RtsControlToggle = 0x3000;
} // namespace lineflag

// Escape functions for the modem control lines.
namespace escape {
constexpr uint32_t SetRts = 3;
constexpr uint32_t ClrRts = 4;
constexpr uint32_t SetDtr = 5;
constexpr uint32_t ClrDtr = 6;
} // namespace escape

// Modem status bits.
namespace modem {
constexpr uint32_t Cts = 0x0010;
constexpr uint32_t Dsr = 0x0020;
constexpr uint32_t Ring = 0x0040;
constexpr uint32_t Rlsd = 0x0080;
} // namespace modem

// Line-error flags reported with an error event.
namespace lineerror {
constexpr uint32_t RxOver = 0x0001;
constexpr uint32_t Overrun = 0x0002;
constexpr uint32_t RxParity = 0x0004;
constexpr uint32_t Frame = 0x0008;
constexpr uint32_t Break = 0x0010;
} // namespace lineerror

// Time-out that means "no limit / return at once" in the read rules.
constexpr uint32_t MaxDword = 0xFFFFFFFFu;

// The reader reads at most this many bytes per completed read.
constexpr std::size_t ReadBufferSize = 4096;

// The bounded wait for each link thread when stopping.
constexpr int ThreadStopWaitMs = 10000;

struct LineSettings
{
    uint32_t baudRate = 9600;
    uint32_t flags = lineflag::Binary;
    uint16_t xonLimit = 500;
    uint16_t xoffLimit = 500;
    uint8_t byteSize = 8; // data bits, 5..8
    uint8_t parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0; // 0 one, 1 one and a half, 2 two
    char xonChar = 0x11;
    char xoffChar = 0x13;
    char errorChar = 0;
    char eofChar = 0;
    char evtChar = 0;

    bool operator==(const LineSettings &) const = default;
};

struct Timeouts
{
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;

    bool operator==(const Timeouts &) const = default;
};

// The read rule "as soon as any byte is there, or after the constant with
// nothing": interval and multiplier at MaxDword, 0 < constant < MaxDword.
constexpr bool returnsOnFirstBytes(const Timeouts &t)
{
    return t.readInterval == MaxDword && t.readTotalMultiplier == MaxDword && t.readTotalConstant > 0 &&
           t.readTotalConstant < MaxDword;
}

// The five notices the link threads hand to the component's owner thread.
enum class Notice : uint32_t {
    GotData = 0x0401,
    ReceiveError = 0x0402,
    RequestHangup = 0x0403,
    ModemStateChange = 0x0404,
    SendDataEmpty = 0x0405,
};

// Called on a link thread. `value` carries the error flags or event bits;
// `data`/`size` the received bytes of GotData (valid only during the call).
// Returns false when the notice could not be queued.
using NoticeSink = std::function<bool(Notice notice, uint32_t value, const char *data, std::size_t size)>;

} // namespace zorv
