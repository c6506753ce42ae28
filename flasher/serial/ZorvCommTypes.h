#pragma once

#include <QtGlobal>

#include <initializer_list>

// The serial component's enumerations, in their declared order (the ordinal is
// what reaches the port).

// What failed when the link would not start.
enum class CommsFailure {
    Open,        // the port could not be opened or set up as asked
    PortName,    // the name is no serial port
    Buffer,      // its queues could not be sized
    Event,       // the close signal could not be made
    ReadThread,  // the reader could not start
    WriteThread, // the writer could not start
};

enum class TWait_Mask {
    mEV_RXCHAR,
    mEV_RXFLAG,
    mEV_TXEMPTY,
    mEV_CTS,
    mEV_DSR,
    mEV_RLSD,
    mEV_BREAK,
    mEV_ERR,
    mEV_RING,
    mEV_PERR,
    mEV_RX80FULL,
    mEV_EVENT1,
    mEV_EVENT2,
};

// A set of TWait_Mask members; member i is the port event bit 1 << i.
class TWait_MaskSet
{
public:
    constexpr TWait_MaskSet() = default;
    constexpr TWait_MaskSet(std::initializer_list<TWait_Mask> members)
    {
        for (TWait_Mask m : members)
            m_bits |= bitOf(m);
    }
    static constexpr TWait_MaskSet fromBits(quint32 bits)
    {
        TWait_MaskSet s;
        s.m_bits = bits & 0x1FFF;
        return s;
    }
    constexpr quint32 bits() const { return m_bits; }
    constexpr bool contains(TWait_Mask m) const { return (m_bits & bitOf(m)) != 0; }
    constexpr void insert(TWait_Mask m) { m_bits |= bitOf(m); }
    constexpr void remove(TWait_Mask m) { m_bits &= ~bitOf(m); }
    constexpr bool operator==(const TWait_MaskSet &) const = default;

    static constexpr quint32 bitOf(TWait_Mask m) { return quint32(1) << int(m); }

private:
    quint32 m_bits = 0;
};

enum class TDtrControl { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };
enum class TByteSize { _5, _6, _7, _8 };
enum class TParity { None, Odd, Even, Mark, Space };
enum class TStopBits { _1, _1_5, _2 };
