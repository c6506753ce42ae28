/*
 * Checks two things a command-line program needs for its output: whether a stream leads to a
 * terminal, and what a progress line writes to keep redrawing itself in one row. The first group
 * opens real streams of several kinds, with a pseudo-terminal as the positive case outside
 * Windows. The second plays a list of steps on a ProgressLine that writes into a string and
 * compares the exact characters. The last test covers the column count on which overwriting with
 * blanks relies.
 */
#include "common/Terminal.h"
#include "common/ProgressLine.h"

#include <QString>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <pty.h>
#include <unistd.h>
#endif

namespace {

// A stream the test opened, closed when it goes.
struct OpenStream
{
    // Owned by this struct from the start. A copy would close the same file twice, so keep it a
    // local that is not copied.
    FILE *file = nullptr;
    ~OpenStream()
    {
        // fclose() must not be given a null pointer, which is what a failed open leaves here.
        if (file)
            std::fclose(file);
    }
};

// Returns the writing end and closes the reading end at once. That is enough to ask what kind of
// stream it is, but nothing may be written to it, since a pipe without a reader fails the write
// and on POSIX raises SIGPIPE.
FILE *pipeEnd()
{
    int ends[2];
#ifdef Q_OS_WIN
    if (_pipe(ends, 4096, _O_BINARY) != 0)
        return nullptr;
    _close(ends[0]);
    return _fdopen(ends[1], "w");
#else
    if (::pipe(ends) != 0)
        return nullptr;
    ::close(ends[0]);
    // The stream takes over the descriptor, so fclose() on it closes the pipe's end as well.
    return ::fdopen(ends[1], "w");
#endif
}

FILE *nullDevice()
{
#ifdef Q_OS_WIN
    // A character device, which the C runtime's own check takes for a console.
    return std::fopen("NUL", "w");
#else
    return std::fopen("/dev/null", "w");
#endif
}

struct StreamCase
{
    const char *name;
    std::function<FILE *(const QString &folder)> open;
    // The answer expected from both questions, isTerminal() and takesControlSequences().
    bool terminal;
};

void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class TerminalCheck : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(TerminalCheck, isATerminalOnlyWhenAPersonReadsIt)
{
    const StreamCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OpenStream stream{c.open(dir.path())};
    ASSERT_NE(stream.file, nullptr) << c.name;
    EXPECT_EQ(Terminal::isTerminal(stream.file), c.terminal);
    EXPECT_EQ(Terminal::takesControlSequences(stream.file), c.terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TerminalCheck,
    ::testing::Values(
        StreamCase{"regularFile",
                   [](const QString &folder) {
                       // fopen() takes a narrow path, so the name is converted to the local 8-bit
                       // encoding; the temporaries live until the call has returned.
                       return std::fopen(
                           QString(folder + QStringLiteral("/out.txt")).toLocal8Bit().constData(), "w");
                   },
                   false},
        StreamCase{"nullDevice", [](const QString &) { return nullDevice(); }, false},
        StreamCase{"pipe", [](const QString &) { return pipeEnd(); }, false}),
    [](const ::testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

TEST(TerminalCheck, noStreamIsNoTerminal)
{
    EXPECT_FALSE(Terminal::isTerminal(nullptr));
    EXPECT_FALSE(Terminal::takesControlSequences(nullptr));
}

#ifndef Q_OS_WIN
TEST(TerminalCheck, aPseudoTerminalIsOne)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The stream owns the slave end from here on and closes it with OpenStream; the master end
    // stays a bare descriptor and is closed by hand.
    OpenStream stream{::fdopen(slave, "w")};
    ASSERT_NE(stream.file, nullptr);
    EXPECT_TRUE(Terminal::isTerminal(stream.file));
    EXPECT_TRUE(Terminal::takesControlSequences(stream.file));
    ::close(master);
}
#endif

// --- The progress line ------------------------------------------------------------

struct LineStep
{
    enum Kind { Show, End, Clear };
    Kind kind;
    // Used by Show only; End and Clear leave it empty.
    QString text;
};

struct LineCase
{
    const char *name;
    bool controlSequences;
    QList<LineStep> steps;
    QString written;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgressLineDraw : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ProgressLineDraw, writesWhatTheTerminalNeeds)
{
    const LineCase &c = GetParam();
    QString written;
    {
        // The inner block has to end before the comparison, because a line still shown is wiped
        // when ProgressLine is destroyed, and that output is part of the expected text. The stream
        // is declared first so that it is still there at that moment.
        QTextStream stream(&written);
        ProgressLine line(stream, c.controlSequences);
        for (const LineStep &step : c.steps) {
            switch (step.kind) {
            case LineStep::Show:
                line.show(step.text);
                break;
            case LineStep::End:
                line.end();
                break;
            case LineStep::Clear:
                line.clear();
                break;
            }
        }
    }
    EXPECT_EQ(written, c.written);
}

// The control sequence that erases from the cursor to the end of the row, so a shorter text leaves
// no remains of a longer one.
const QString kEsc = QStringLiteral("\x1b[K");

// Each drawing starts with a carriage return, and only End moves to a new row; a second End, or a
// Clear with nothing shown, writes nothing. Without control sequences the old width is covered by
// blanks: "下发 5%" takes 2+2+1+1+1 = 7 columns, so "x" is followed by six blanks, and the final
// wipe needs just one.
INSTANTIATE_TEST_SUITE_P(
    Steps, ProgressLineDraw,
    ::testing::Values(
        LineCase{"redrawnInPlaceAndClearedWhenGone",
                 true,
                 {{LineStep::Show, "a 1%"}, {LineStep::Show, "a 2%"}},
                 "\ra 1%" + kEsc + "\ra 2%" + kEsc + "\r" + kEsc},
        LineCase{"theSameTextIsNotDrawnAgain",
                 true,
                 {{LineStep::Show, "a 1%"}, {LineStep::Show, "a 1%"}, {LineStep::End, {}}},
                 "\ra 1%" + kEsc + "\n"},
        LineCase{"anEndedLineStaysAndTheNextStartsBelow",
                 true,
                 {{LineStep::Show, "a"}, {LineStep::End, {}}, {LineStep::End, {}}, {LineStep::Show, "b"}},
                 "\ra" + kEsc + "\n\rb" + kEsc + "\r" + kEsc},
        LineCase{"anEmptyTextClears",
                 true,
                 {{LineStep::Show, "a"}, {LineStep::Show, {}}, {LineStep::Clear, {}}},
                 "\ra" + kEsc + "\r" + kEsc},
        LineCase{"nothingShownNothingWritten", true, {{LineStep::Clear, {}}, {LineStep::End, {}}}, {}},
        // Without control sequences blanks cover what the longer text left,
        // two for each wide character.
        LineCase{"blanksCoverALongerText",
                 false,
                 {{LineStep::Show, "abcd"}, {LineStep::Show, "ab"}, {LineStep::End, {}}},
                 "\rabcd\rab  \n"},
        LineCase{"blanksCoverWideCharacters",
                 false,
                 {{LineStep::Show, QStringLiteral("下发 5%")}, {LineStep::Show, "x"}},
                 QStringLiteral("\r下发 5%\rx      \r \r")}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST(ProgressLineColumns, wideCharactersTakeTwo)
{
    EXPECT_EQ(ProgressLine::columns(QStringLiteral("abc")), 3);
    // Four wide characters make 8 columns, the blank 1 and "100%" 4, together 13.
    EXPECT_EQ(ProgressLine::columns(QStringLiteral("下发固件 100%")), 13);
    EXPECT_EQ(ProgressLine::columns(QStringLiteral("ＡＢ")), 4);
    // This character lies outside the 16-bit range and is stored as two units, which must be
    // joined before the width is judged; the pair takes two columns in all.
    EXPECT_EQ(ProgressLine::columns(QString::fromUcs4(U"\U00020000")), 2);
    EXPECT_EQ(ProgressLine::columns(QString()), 0);
}

} // namespace
