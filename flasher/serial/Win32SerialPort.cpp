#include "flasher/serial/Win32SerialPort.h"

#include "flasher/serial/BlockQueue.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace zorv {

std::unique_ptr<SerialPort> createSerialPort()
{
    return std::make_unique<win32::Win32SerialPort>();
}

namespace win32 {

// Shared by the port object and its link threads; the last owner closes the
// handles, so a thread let go after its stop wait never uses a closed one.
struct PortState
{
    explicit PortState(HANDLE h) : handle(h) {}
    ~PortState()
    {
        closeSignals();
        CloseHandle(handle);
    }
    PortState(const PortState &) = delete;
    PortState &operator=(const PortState &) = delete;

    void closeSignals()
    {
        if (closeEvent)
            CloseHandle(closeEvent);
        if (queueEvent)
            CloseHandle(queueEvent);
        closeEvent = queueEvent = nullptr;
    }
    bool closeSignalled() const { return closeEvent && WaitForSingleObject(closeEvent, 0) == WAIT_OBJECT_0; }

    const HANDLE handle;
    HANDLE closeEvent = nullptr; // manual reset
    HANDLE queueEvent = nullptr; // auto reset: a block was queued
    BlockQueue queue;
    // Counts the owner's event-mask writes. Rewriting the mask ends a pending
    // event wait with no event bits; the reader tells that from a driver that
    // ends its waits early by whether the count moved during the wait.
    std::atomic<uint32_t> maskWrites{0};
    // Reads return as soon as any byte is there (see setTimeouts): each read
    // asks for one byte and then takes whatever else has arrived.
    std::atomic<bool> firstBytes{false};
};

namespace {

std::wstring widen(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t *text, int length)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, s.data(), n, nullptr, nullptr);
    return s;
}

// The system's text for an error code, in the user's language, without the
// line end FormatMessage puts after it.
std::string errorText(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text)
        message = narrow(text, int(length));
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty())
        message = "system error " + std::to_string(error);
    return message;
}

// A driver may settle on the nearest rate its clock divides to; a line still
// works when both ends are within a few per cent.
bool closeEnough(DWORD actual, DWORD wanted)
{
    const int64_t diff = int64_t(actual) - int64_t(wanted);
    return (diff < 0 ? -diff : diff) * 100 <= int64_t(wanted) * 3;
}

void postHangup(const NoticeSink &sink)
{
    sink(Notice::RequestHangup, 0, nullptr, 0);
}

// The invalid-handle error ends a loop silently; any other posts a hang-up.
void failed(const NoticeSink &sink, DWORD error)
{
    if (error != ERROR_INVALID_HANDLE)
        postHangup(sink);
}

// An overlapped operation must be over before its record goes away.
void cancelAndWait(HANDLE h, OVERLAPPED &ov, bool &pending)
{
    if (!pending)
        return;
    CancelIoEx(h, &ov);
    DWORD n = 0;
    GetOverlappedResult(h, &ov, &n, TRUE);
    pending = false;
}

class Reader
{
public:
    Reader(PortState &s, NoticeSink sink) : m_s(s), m_sink(std::move(sink)) {}

    void run()
    {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        m_read.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        m_wait.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (!m_read.hEvent || !m_wait.hEvent)
            postHangup(m_sink);
        else if (!SetCommMask(m_s.handle, EV_RLSD | EV_ERR | EV_RING))
            postHangup(m_sink);
        else if (setupCommEvent() && setupReadEvent())
            loop();
        cancelAndWait(m_s.handle, m_read, m_readPending);
        cancelAndWait(m_s.handle, m_wait, m_waitPending);
        PurgeComm(m_s.handle, PURGE_RXABORT | PURGE_RXCLEAR);
        if (m_read.hEvent)
            CloseHandle(m_read.hEvent);
        if (m_wait.hEvent)
            CloseHandle(m_wait.hEvent);
    }

private:
    void loop()
    {
        for (;;) {
            // The event wait comes before the read: the wait reports the first
            // signalled handle of the list, so when both have completed the
            // line-error and modem notices go out before the data they came with.
            HANDLE handles[3] = {m_s.closeEvent, m_wait.hEvent, m_read.hEvent};
            DWORD count = 3;
            if (!m_eventsOn) {
                handles[1] = m_read.hEvent;
                count = 2;
            }
            const DWORD r = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
            if (r == WAIT_OBJECT_0)
                return;
            if (r == WAIT_OBJECT_0 + count - 1) {
                if (!handleReadEvent() || !setupReadEvent())
                    return;
            } else if (r == WAIT_OBJECT_0 + 1 && m_eventsOn) {
                if (!handleCommEvent(true) || !setupCommEvent())
                    return;
            } else {
                postHangup(m_sink);
                return;
            }
        }
    }

    bool setupReadEvent()
    {
        while (!m_s.closeSignalled()) {
            DWORD n = 0;
            m_firstByteRead = m_s.firstBytes.load();
            const DWORD wanted = m_firstByteRead ? 1 : DWORD(ReadBufferSize);
            if (ReadFile(m_s.handle, m_buffer, wanted, &n, &m_read)) {
                if (!handleReadData(n))
                    return false;
                continue;
            }
            const DWORD e = GetLastError();
            if (e == ERROR_IO_PENDING) {
                m_readPending = true;
                return true;
            }
            failed(m_sink, e);
            return false;
        }
        return false;
    }

    bool handleReadEvent()
    {
        DWORD n = 0;
        const BOOL ok = GetOverlappedResult(m_s.handle, &m_read, &n, FALSE);
        m_readPending = false;
        if (!ok) {
            failed(m_sink, GetLastError());
            return false;
        }
        return handleReadData(n);
    }

    bool handleReadData(DWORD n)
    {
        // A read with no bytes ends the reader, without a notice.
        if (n == 0)
            return false;
        if (m_firstByteRead && !takeQueued(n))
            return false;
        if (!m_sink(Notice::GotData, n, m_buffer, n)) {
            postHangup(m_sink);
            return false;
        }
        return true;
    }

    // After the first byte of a read, the bytes already queued behind it join
    // it in the buffer (`n` grows by their count). They are there, so the read
    // of them completes at once; the close still ends the wait. Line errors
    // that the queue query clears go out first, before the data they came
    // with, as the event wait would send them.
    bool takeQueued(DWORD &n)
    {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_s.handle, &errors, &status)) {
            failed(m_sink, GetLastError());
            return false;
        }
        if (errors != 0 && !m_sink(Notice::ReceiveError, errors, nullptr, 0)) {
            postHangup(m_sink);
            return false;
        }
        const DWORD wanted = std::min<DWORD>(status.cbInQue, DWORD(ReadBufferSize) - n);
        if (wanted == 0)
            return true;
        DWORD more = 0;
        if (!ReadFile(m_s.handle, m_buffer + n, wanted, &more, &m_read)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                failed(m_sink, GetLastError());
                return false;
            }
            m_readPending = true;
            HANDLE handles[2] = {m_s.closeEvent, m_read.hEvent};
            if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                return false;
            m_readPending = false;
            if (!GetOverlappedResult(m_s.handle, &m_read, &more, FALSE)) {
                failed(m_sink, GetLastError());
                return false;
            }
        }
        n += more;
        return true;
    }

    bool setupCommEvent()
    {
        while (m_eventsOn && !m_s.closeSignalled()) {
            m_mask = 0;
            m_maskWritesAtWait = m_s.maskWrites.load();
            if (WaitCommEvent(m_s.handle, &m_mask, &m_wait)) {
                if (!handleCommEvent(false))
                    return false;
                continue;
            }
            const DWORD e = GetLastError();
            if (e == ERROR_IO_PENDING) {
                m_waitPending = true;
                return true;
            }
            if (e == ERROR_NOT_SUPPORTED) {
                noLineEvents();
                return true;
            }
            failed(m_sink, e);
            return false;
        }
        return !m_eventsOn;
    }

    // The port offers no line events (wine on a pseudo-terminal fails every
    // event wait as not supported): not a broken link. The reader goes on
    // with data alone, as the POSIX reader does on a port without the
    // kernel's line counters.
    void noLineEvents() { m_eventsOn = false; }

    bool handleCommEvent(bool retrieve)
    {
        if (retrieve) {
            DWORD n = 0;
            const BOOL ok = GetOverlappedResult(m_s.handle, &m_wait, &n, FALSE);
            m_waitPending = false;
            if (!ok) {
                const DWORD e = GetLastError();
                if (e == ERROR_NOT_SUPPORTED) {
                    noLineEvents();
                    return true;
                }
                failed(m_sink, e);
                return false;
            }
        }
        const DWORD events = m_mask;
        if ((events & (EV_ERR | event::AllModemBits)) == 0) {
            // A wait that ends without an event is no broken link, so no
            // hang-up. When the owner rewrote the mask meanwhile (a line
            // setting changed while open), that is what ended it: the reader
            // waits again, under the new mask, as the POSIX reader goes on
            // watching under whatever mask is in force. Without such a write
            // the driver ends waits early: it gives no line events, and the
            // reader goes on with data alone rather than spin.
            if (m_s.maskWrites.load() == m_maskWritesAtWait)
                noLineEvents();
            return true;
        }
        bool result = false;
        if (events & EV_ERR) {
            DWORD errors = 0;
            if (!ClearCommError(m_s.handle, &errors, nullptr)) {
                failed(m_sink, GetLastError());
                return false;
            }
            // Errors a read already took from the port have been sent.
            if (errors != 0 && !m_sink(Notice::ReceiveError, errors, nullptr, 0)) {
                postHangup(m_sink);
                return false;
            }
            result = true;
        }
        const DWORD modemEvent = events & event::AllModemBits;
        if (modemEvent != 0) {
            if (!m_sink(Notice::ModemStateChange, modemEvent, nullptr, 0)) {
                postHangup(m_sink);
                return false;
            }
            result = true;
        }
        return result;
    }

    PortState &m_s;
    NoticeSink m_sink;
    OVERLAPPED m_read{};
    OVERLAPPED m_wait{};
    bool m_readPending = false;
    bool m_waitPending = false;
    bool m_eventsOn = true;
    bool m_firstByteRead = false;
    uint32_t m_maskWritesAtWait = 0;
    DWORD m_mask = 0;
    char m_buffer[ReadBufferSize];
};

class Writer
{
public:
    Writer(PortState &s, NoticeSink sink, std::shared_ptr<std::atomic<bool>> flag)
        : m_s(s), m_sink(std::move(sink)), m_empty(std::move(flag))
    {
    }

    void run()
    {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
        m_ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        if (!m_ov.hEvent)
            postHangup(m_sink);
        else
            loop();
        m_s.queue.close();
        PurgeComm(m_s.handle, PURGE_TXABORT | PURGE_TXCLEAR);
        *m_empty = true;
        if (m_ov.hEvent)
            CloseHandle(m_ov.hEvent);
    }

private:
    void loop()
    {
        bool wroteBlock = true;
        for (;;) {
            std::optional<std::vector<char>> block = m_s.queue.tryPop();
            if (!block) {
                *m_empty = true;
                if (wroteBlock && !m_sink(Notice::SendDataEmpty, 0, nullptr, 0)) {
                    postHangup(m_sink);
                    return;
                }
                wroteBlock = false;
                HANDLE handles[2] = {m_s.closeEvent, m_s.queueEvent};
                const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
                if (r == WAIT_OBJECT_0)
                    return;
                if (r != WAIT_OBJECT_0 + 1) {
                    postHangup(m_sink);
                    return;
                }
                continue;
            }
            if (m_s.closeSignalled())
                return;
            if (!writeBlock(*block))
                return;
            wroteBlock = true;
            *m_empty = true;
        }
    }

    // One overlapped write of the whole block; a short write is a failure.
    bool writeBlock(const std::vector<char> &block)
    {
        const DWORD size = DWORD(block.size());
        DWORD n = 0;
        if (WriteFile(m_s.handle, block.data(), size, &n, &m_ov)) {
            if (n == size)
                return true;
            postHangup(m_sink);
            return false;
        }
        const DWORD e = GetLastError();
        if (e != ERROR_IO_PENDING) {
            failed(m_sink, e);
            return false;
        }
        bool pending = true;
        HANDLE handles[2] = {m_s.closeEvent, m_ov.hEvent};
        const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0) {
            cancelAndWait(m_s.handle, m_ov, pending);
            return false;
        }
        if (r != WAIT_OBJECT_0 + 1) {
            cancelAndWait(m_s.handle, m_ov, pending);
            postHangup(m_sink);
            return false;
        }
        if (!GetOverlappedResult(m_s.handle, &m_ov, &n, TRUE)) {
            failed(m_sink, GetLastError());
            return false;
        }
        if (n != size) {
            postHangup(m_sink);
            return false;
        }
        return true;
    }

    PortState &m_s;
    NoticeSink m_sink;
    std::shared_ptr<std::atomic<bool>> m_empty;
    OVERLAPPED m_ov{};
};

} // namespace

Win32SerialPort::Win32SerialPort() = default;

Win32SerialPort::~Win32SerialPort()
{
    close();
}

bool Win32SerialPort::fail(unsigned long error)
{
    m_lastError = errorText(error);
    return false;
}

SerialPort::OpenResult Win32SerialPort::open(const std::string &name)
{
    if (m_state)
        return OpenResult::Ok;
    m_lastError.clear();
    if (name.find('\0') != std::string::npos) {
        fail(ERROR_INVALID_NAME);
        return OpenResult::CannotOpen;
    }
    const std::wstring path = L"\\\\.\\" + widen(name);
    // No sharing: a port another program holds fails here with "access denied".
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail(GetLastError());
        return OpenResult::CannotOpen;
    }
    // The NUL device is a character device too: a comm port also has a line state.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool charDevice = GetFileType(h) == FILE_TYPE_CHAR;
    if (!charDevice || !GetCommState(h, &dcb)) {
        // What the system answers when a file is asked for its line state.
        fail(charDevice ? GetLastError() : ERROR_INVALID_FUNCTION);
        CloseHandle(h);
        return OpenResult::NotACommPort;
    }
    m_state = std::make_shared<PortState>(h);
    return OpenResult::Ok;
}

void Win32SerialPort::close()
{
    if (!m_state)
        return;
    signalClose();
    finishReader(std::chrono::milliseconds(ThreadStopWaitMs));
    finishWriter(std::chrono::milliseconds(ThreadStopWaitMs));
    m_state.reset();
}

bool Win32SerialPort::isOpen() const
{
    return m_state != nullptr;
}

std::intptr_t Win32SerialPort::nativeHandle() const
{
    return m_state ? reinterpret_cast<std::intptr_t>(m_state->handle) : 0;
}

bool Win32SerialPort::setQueueSizes(uint32_t inSize, uint32_t outSize)
{
    if (!m_state)
        return fail(ERROR_INVALID_HANDLE);
    return SetupComm(m_state->handle, inSize, outSize) || fail(GetLastError());
}

bool Win32SerialPort::purge(uint32_t flags)
{
    return m_state && PurgeComm(m_state->handle, flags);
}

bool Win32SerialPort::setLineSettings(const LineSettings &s)
{
    if (!m_state)
        return fail(ERROR_INVALID_HANDLE);
    // Some drivers take 0 and report it back; it is no rate to run at.
    if (s.baudRate == 0)
        return fail(ERROR_INVALID_PARAMETER);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_state->handle, &dcb))
        return fail(GetLastError());
    dcb.BaudRate = s.baudRate;
    dcb.fBinary = 1;
    dcb.fParity = (s.flags & lineflag::Parity) != 0;
    dcb.fOutxCtsFlow = (s.flags & lineflag::OutxCtsFlow) != 0;
    dcb.fOutxDsrFlow = (s.flags & lineflag::OutxDsrFlow) != 0;
    dcb.fDtrControl = (s.flags & lineflag::DtrControlMask) >> 4;
    dcb.fDsrSensitivity = (s.flags & lineflag::DsrSensitivity) != 0;
    dcb.fTXContinueOnXoff = (s.flags & lineflag::TxContinueOnXoff) != 0;
    dcb.fOutX = (s.flags & lineflag::OutX) != 0;
    dcb.fInX = (s.flags & lineflag::InX) != 0;
    dcb.fErrorChar = (s.flags & lineflag::ErrorChar) != 0;
    dcb.fNull = (s.flags & lineflag::Null) != 0;
    dcb.fRtsControl = (s.flags & lineflag::RtsControlMask) >> 12;
    dcb.fAbortOnError = 0;
    dcb.XonLim = s.xonLimit;
    dcb.XoffLim = s.xoffLimit;
    dcb.ByteSize = s.byteSize;
    dcb.Parity = s.parity;
    dcb.StopBits = s.stopBits;
    dcb.XonChar = s.xonChar;
    dcb.XoffChar = s.xoffChar;
    dcb.ErrorChar = s.errorChar;
    dcb.EofChar = s.eofChar;
    dcb.EvtChar = s.evtChar;
    const bool set = SetCommState(m_state->handle, &dcb);
    const DWORD setError = set ? 0 : GetLastError();
    // Judged by the rate the port reports afterwards, not by the call alone:
    // a driver may take a rate it cannot run at and settle on another
    // (wine on Linux puts 38400 in place of a rate it has no constant for),
    // and a call that failed over something else may still have set it.
    DCB now{};
    now.DCBlength = sizeof now;
    if (!GetCommState(m_state->handle, &now))
        return fail(set ? GetLastError() : setError);
    if (!closeEnough(now.BaudRate, s.baudRate)) {
        if (!set)
            return fail(setError);
        m_lastError =
            "the port runs at " + std::to_string(now.BaudRate) + " baud, not " + std::to_string(s.baudRate);
        return false;
    }
    return true;
}

bool Win32SerialPort::setEventMask(uint32_t mask)
{
    if (!m_state)
        return false;
    // Counted before the write, so the reader's wait that the write ends
    // already sees the new count.
    ++m_state->maskWrites;
    return SetCommMask(m_state->handle, mask);
}

bool Win32SerialPort::setTimeouts(const Timeouts &t)
{
    if (!m_state)
        return false;
    // "As soon as any byte is there" is read as a one-byte read that waits up
    // to the constant, followed by the bytes queued behind it: the same
    // result, from the rules every driver keeps (wine's serial layer waits out
    // the whole count in that mode).
    const bool firstBytes = returnsOnFirstBytes(t);
    COMMTIMEOUTS ct{};
    GetCommTimeouts(m_state->handle, &ct);
    ct.ReadIntervalTimeout = firstBytes ? 0 : t.readInterval;
    ct.ReadTotalTimeoutMultiplier = firstBytes ? 0 : t.readTotalMultiplier;
    ct.ReadTotalTimeoutConstant = t.readTotalConstant;
    ct.WriteTotalTimeoutMultiplier = t.writeTotalMultiplier;
    ct.WriteTotalTimeoutConstant = t.writeTotalConstant;
    if (!SetCommTimeouts(m_state->handle, &ct))
        return false;
    // Taken up by the reader's next read.
    m_state->firstBytes = firstBytes;
    return true;
}

bool Win32SerialPort::escapeFunction(uint32_t function)
{
    return m_state && EscapeCommFunction(m_state->handle, function);
}

bool Win32SerialPort::modemStatus(uint32_t &bits)
{
    DWORD status = 0;
    bits = 0;
    if (!m_state || !GetCommModemStatus(m_state->handle, &status))
        return false;
    bits = status;
    return true;
}

bool Win32SerialPort::createCloseSignal()
{
    if (!m_state)
        return fail(ERROR_INVALID_HANDLE);
    if (m_state->closeEvent)
        return true;
    m_state->closeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_state->queueEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_state->closeEvent || !m_state->queueEvent) {
        fail(GetLastError());
        m_state->closeSignals();
        return false;
    }
    return true;
}

void Win32SerialPort::signalClose()
{
    if (!m_state)
        return;
    if (m_state->closeEvent)
        SetEvent(m_state->closeEvent);
    m_state->queue.close();
}

void Win32SerialPort::destroyCloseSignal()
{
    if (m_state && m_state.use_count() == 1)
        m_state->closeSignals();
}

bool Win32SerialPort::startReader(NoticeSink sink)
{
    if (!m_state || !m_state->closeEvent)
        return fail(ERROR_INVALID_HANDLE);
    return m_reader.start(
        "zorv-reader",
        [state = m_state, sink = std::move(sink)] {
            auto reader = std::make_unique<Reader>(*state, sink);
            reader->run();
        },
        &m_lastError);
}

bool Win32SerialPort::startWriter(NoticeSink sink, std::shared_ptr<std::atomic<bool>> sendDataEmpty)
{
    if (!m_state || !m_state->closeEvent || !sendDataEmpty)
        return fail(ERROR_INVALID_HANDLE);
    return m_writer.start(
        "zorv-writer",
        [state = m_state, sink = std::move(sink), flag = std::move(sendDataEmpty)] {
            Writer(*state, sink, flag).run();
        },
        &m_lastError);
}

bool Win32SerialPort::queueWrite(std::vector<char> block)
{
    if (!m_state || !m_writer.isStarted() || !m_state->queue.push(std::move(block)))
        return false;
    SetEvent(m_state->queueEvent);
    return true;
}

void Win32SerialPort::finishReader(std::chrono::milliseconds wait)
{
    m_reader.finish(wait);
}

void Win32SerialPort::finishWriter(std::chrono::milliseconds wait)
{
    m_writer.finish(wait);
}

} // namespace win32
} // namespace zorv
