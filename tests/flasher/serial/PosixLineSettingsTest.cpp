/*
 * Checks how Windows-style line settings are turned into POSIX ones: applyLineSettings() fills a
 * termios, and modemLinesFor() picks the DTR and RTS bits to raise or lower. Both are pure table
 * tests that need no open port.
 */
#include "flasher/serial/PosixLineSettings.h"

#include <sys/ioctl.h>

#include <gtest/gtest.h>

namespace lf = zorv::lineflag;
using zorv::LineSettings;

namespace {

// Only the bits under a mask are compared with the wanted ones, so an input mask of 0 leaves the
// input flags out of that case. `known` is the result expected from applyLineSettings().
struct TermiosCase
{
    const char *name;
    LineSettings settings;
    tcflag_t cflagMask;
    tcflag_t cflagWant;
    tcflag_t iflagMask;
    tcflag_t iflagWant;
    speed_t speed;
    bool known;
};

// Parity counts 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits count 0 for one, 1 for one and a
// half, 2 for two.
LineSettings line(uint32_t baud, uint8_t bits, uint8_t parity, uint8_t stop, uint32_t flags)
{
    LineSettings s;
    s.baudRate = baud;
    s.byteSize = bits;
    s.parity = parity;
    s.stopBits = stop;
    s.flags = flags;
    return s;
}

class TermiosFromLine : public ::testing::TestWithParam<TermiosCase>
{
};

TEST_P(TermiosFromLine, SetsFramingFlowAndSpeed)
{
    const TermiosCase &c = GetParam();
    termios t{};
    // Start from a cooked, echoing line: everything must come out raw.
    t.c_iflag = ICRNL | IXON | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG;
    // Starting from seven bits, parity and two stop bits means that 8N1 passes only if the old
    // framing is cleared first.
    t.c_cflag = PARENB | CSTOPB | CS7;
    // No case asks for 38400, so finding it afterwards means the speed was not touched, as with
    // 14400.
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    EXPECT_EQ(zorv::posix::applyLineSettings(t, c.settings), c.known);
    EXPECT_EQ(t.c_cflag & c.cflagMask, c.cflagWant);
    EXPECT_EQ(t.c_iflag & c.iflagMask, c.iflagWant);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    // A rate the table lacks leaves the speed as it was, for termios2 to set.
    EXPECT_EQ(cfgetospeed(&t), c.speed);
}

// Covers all the framing bits at once, so one left over from the starting state fails the case.
// CMSPAR with PARENB means mark parity when PARODD is set and space parity when it is not.
constexpr tcflag_t Framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

// termios has no flag for one and a half stop bits, so that setting maps to CSTOPB just as two do.
// CRTSCTS covers both directions, so CTS flow and the RTS handshake each lead to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermiosFromLine,
    ::testing::Values(TermiosCase{"Flasher8N1", line(115200, 8, 0, 0, lf::Binary | lf::TxContinueOnXoff),
                                  Framing, CS8, IXON | IXOFF | INPCK, 0, B115200, true},
                      TermiosCase{"SevenEvenTwo", line(9600, 7, 2, 2, lf::Binary), Framing,
                                  CS7 | PARENB | CSTOPB, 0, 0, B9600, true},
                      TermiosCase{"FiveOddOneAndHalf", line(1200, 5, 1, 1, lf::Binary), Framing,
                                  CS5 | PARENB | PARODD | CSTOPB, 0, 0, B1200, true},
                      TermiosCase{"MarkParity", line(19200, 8, 3, 0, lf::Binary), Framing,
                                  CS8 | PARENB | PARODD | CMSPAR, 0, 0, B19200, true},
                      TermiosCase{"SpaceParity", line(19200, 8, 4, 0, lf::Binary), Framing,
                                  CS8 | PARENB | CMSPAR, 0, 0, B19200, true},
                      TermiosCase{"ParityCheckAndXonXoff",
                                  line(9600, 8, 2, 0, lf::Binary | lf::Parity | lf::OutX | lf::InX), Framing,
                                  CS8 | PARENB, IXON | IXOFF | INPCK, IXON | IXOFF | INPCK, B9600, true},
                      TermiosCase{"CtsFlow", line(57600, 8, 0, 0, lf::Binary | lf::OutxCtsFlow), Framing,
                                  CS8 | CRTSCTS, 0, 0, B57600, true},
                      TermiosCase{"RtsHandshake", line(57600, 8, 0, 0, lf::Binary | lf::RtsControlHandshake),
                                  Framing, CS8 | CRTSCTS, 0, 0, B57600, true},
                      TermiosCase{"RateOutsideTheTable", line(14400, 8, 0, 0, lf::Binary), Framing, CS8, 0, 0,
                                  B38400, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Both are sets of TIOCM bits; a line found in neither is left alone.
struct LinesCase
{
    const char *name;
    uint32_t flags;
    int raise;
    int lower;
};

class ModemLinesFromFlags : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(ModemLinesFromFlags, RaiseAndLower)
{
    const auto lines = zorv::posix::modemLinesFor(GetParam().flags);
    EXPECT_EQ(lines.raise, GetParam().raise);
    EXPECT_EQ(lines.lower, GetParam().lower);
}

// With no control flag for a line, that line is lowered, so Binary alone drops both. Under the RTS
// handshake RTS appears in neither set, while DTR, which has no flag there, is lowered.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemLinesFromFlags,
    ::testing::Values(LinesCase{"BothDisabledAsTheFlasherRuns", lf::Binary, 0, TIOCM_DTR | TIOCM_RTS},
                      LinesCase{"BothEnabled", lf::DtrControlEnable | lf::RtsControlEnable,
                                TIOCM_DTR | TIOCM_RTS, 0},
                      LinesCase{"RtsHandshakeLeftToDriver", lf::RtsControlHandshake, 0, TIOCM_DTR},
                      LinesCase{"DtrHandshakeKeepsDtrUp", lf::DtrControlHandshake, TIOCM_DTR, TIOCM_RTS}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
