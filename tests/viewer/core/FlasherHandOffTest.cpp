/*
 * Follows a firmware name from a catalogue cell to the Burnix process that receives it. Tables of
 * cases cover the text steps: cutting a cell at its slashes, reading a name back from a pop-up
 * caption, joining a vehicle line and marking the names that have a firmware. Other tests look up
 * the executable and start it through BurnixLauncher, first with a replaced starter and then with
 * shell scripts that write down what they were given. The starter is shared state that outlives a
 * test, so the fixture for real starts clears it before each one.
 */
#include "viewer/core/FlasherHandOff.h"

#include "common/FirmwareLookup.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/CarvioTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

Strings utf8(const QStringList &list)
{
    Strings out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

struct ListCase
{
    const char *name;
    const char *partNumbers;
    // Empty pieces count as entries: "TPS315A1/" gives two, the second one empty.
    Strings firmware;     // the list cut at "/"
    // Has one entry for each name in the firmware list, so a name that hands over nothing still
    // holds its place as "".
    Strings fromPopup;    // what each pop-up entry hands over ("" : nothing)
    std::string dblClick; // what a double-click hands over ("" : nothing)
};

class FirmwareLists : public testing::TestWithParam<ListCase>
{
};

// The sheet window's entries begin with the colon, the search window's with its
// write text: both hand over the same names.
TEST_P(FirmwareLists, CutPickAndHandOver)
{
    const ListCase &c = GetParam();
    const QStringList names = FlasherHandOff::firmwareNames(QString::fromUtf8(c.partNumbers));
    EXPECT_EQ(utf8(names), c.firmware);
    for (const QString &lead : {QString(), QStringLiteral("写入")}) {
        QStringList handed;
        // Builds the caption as a menu would show it and reads the name back out of it. A colon
        // within a name therefore cuts it short: "AB:CD" becomes ":AB:CD", and the text between
        // the first two colons is "AB".
        for (const QString &name : names)
            handed << FlasherHandOff::popupName(lead + u':' + name);
        EXPECT_EQ(utf8(handed), c.fromPopup) << lead.toStdString();
    }
    // A double-click works on the cell itself and not on a caption, so "AB:CD/EF" hands over
    // "AB:CD" whole. Without a firmware folder to consult it takes the first piece even when that
    // is empty, as "/TPS315A1" shows.
    const QString dbl = FlasherHandOff::doubleClickName(QString::fromUtf8(c.partNumbers));
    EXPECT_EQ(dbl.toStdString(), c.dblClick);
}

// The two ways differ for a name of one character: "X" is handed over by a double-click but gives
// nothing from the pop-up. Two blanks do pass through both, so blanks are neither trimmed nor
// treated as an empty name.
INSTANTIATE_TEST_SUITE_P(
    HandOff, FirmwareLists,
    testing::Values(ListCase{"ThreeNames",
                             "TPS315A1/TPS433B2/TPS433C7",
                             {"TPS315A1", "TPS433B2", "TPS433C7"},
                             {"TPS315A1", "TPS433B2", "TPS433C7"},
                             "TPS315A1"},
                    ListCase{"TrailingSlash", "TPS315A1/", {"TPS315A1", ""}, {"TPS315A1", ""}, "TPS315A1"},
                    ListCase{"LeadingSlash", "/TPS315A1", {"", "TPS315A1"}, {"", "TPS315A1"}, ""},
                    ListCase{"OneCharacter", "X/TPS433B2", {"X", "TPS433B2"}, {"", "TPS433B2"}, "X"},
                    ListCase{"Colon", "AB:CD/EF", {"AB:CD", "EF"}, {"AB", "EF"}, "AB:CD"},
                    ListCase{"BlanksAround",
                             " TPS315A1 /TPS433B2",
                             {" TPS315A1 ", "TPS433B2"},
                             {" TPS315A1 ", "TPS433B2"},
                             " TPS315A1 "},
                    ListCase{"BlankInside", "TPS 315\tA1", {"TPS 315\tA1"}, {"TPS 315\tA1"}, "TPS 315\tA1"},
                    // What looks like an option is a name like any other.
                    ListCase{"Options",
                             "-platform nosuch/-reverse",
                             {"-platform nosuch", "-reverse"},
                             {"-platform nosuch", "-reverse"},
                             "-platform nosuch"},
                    ListCase{"OnlyBlanks", "  ", {"  "}, {"  "}, "  "},
                    ListCase{"Empty", "", {""}, {""}, ""}),
    [](const testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

// A missing second colon lets the name run to the end of the caption, while a missing first colon
// gives nothing. In "::X" the text between the two colons is empty, and the X after them is not
// used instead.
TEST(FlasherHandOff, PopupNameTakesTheTextBetweenTheFirstTwoColons)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {":TPS315A1", "TPS315A1"},
        {"写入:AB:CD", "AB"},
        {"no colon", ""},
        {":", ""},
        {"::X", ""},
        {":ab:", "ab"},
    };
    for (const auto &[caption, want] : cases)
        EXPECT_EQ(FlasherHandOff::popupName(QString::fromUtf8(caption)).toStdString(), want) << caption;
}

// Burnix stands in below as shell scripts that its execute permission lets run:
// POSIX systems only. On Windows a program is one by its name's suffix.
#ifdef Q_OS_UNIX

// Burnix's folder and executable as Carvio.ini may give them.
class BurnixFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        // One call makes both folders, and it must come before the files are written into them.
        // Burnix.d serves the case of a folder that bears the wanted name.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Burnix/Burnix.d")));
        ASSERT_TRUE(
            TestSupport::writeProgram(m_dir.filePath(QStringLiteral("Burnix/Burnix")), "#!/bin/sh\n"));
        // There, but it may not be run.
        ASSERT_TRUE(TestSupport::writeFile(m_dir.filePath(QStringLiteral("Burnix/Plain")), "#!/bin/sh\n"));
    }
    QString root() const { return m_dir.path(); }
    QString burnixFolder() const { return m_dir.filePath(QStringLiteral("Burnix")); }
    QString burnix() const
    {
        // The lookup's result is compared with this as plain text, so the separators must be the
        // native ones.
        return QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("Burnix/Burnix")));
    }

    QTemporaryDir m_dir;
};

TEST_F(BurnixFolder, FindsTheExecutableWhateverTheFolderLooksLike)
{
    struct Case
    {
        const char *name;
        QString path;
        QString exe;
        // The base for a path that is empty or relative. An empty path means this folder itself,
        // which is why that case passes Burnix's own folder here.
        QString programFolder;
        bool found;
    };
    const QString sep = QDir::separator();
    // In "anyLetterCase" the settings say BURNIX while the file is called Burnix. The lookup must
    // return the name as it stands on disk, since that is the path a case-sensitive system can
    // start.
    const std::vector<Case> cases{
        {"withSeparator", burnixFolder() + sep, QStringLiteral("Burnix"), root(), true},
        {"withoutSeparator", burnixFolder(), QStringLiteral("Burnix"), root(), true},
        {"emptyMeansTheProgramFolder", QString(), QStringLiteral("Burnix"), burnixFolder(), true},
        {"relativeToTheProgramFolder", QStringLiteral("Burnix"), QStringLiteral("Burnix"), root(), true},
        {"anyLetterCase", burnixFolder(), QStringLiteral("BURNIX"), root(), true},
        {"missingExe", burnixFolder(), QStringLiteral("Burnix.exe"), root(), false},
        {"emptyExe", burnixFolder(), QString(), root(), false},
        // A folder of that name is no program, nor is a file that may not be run.
        {"aFolderIsNoProgram", burnixFolder(), QStringLiteral("Burnix.d"), root(), false},
        {"notExecutable", burnixFolder(), QStringLiteral("Plain"), root(), false},
        {"missingFolder", root() + QStringLiteral("/None"), QStringLiteral("Burnix"), root(), false},
    };
    for (const Case &c : cases) {
        // The preset text shows that a failed lookup leaves the caller's string alone, where an
        // empty one could not be told from a cleared result.
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(FlasherHandOff::BurnixIsExist(c.path, c.exe, c.programFolder, &out), c.found) << c.name;
        EXPECT_EQ(out, c.found ? burnix() : QStringLiteral("unchanged")) << c.name;
    }
}

// A start that the tests replace: Burnix from its own folder, the name as one
// argument.
TEST_F(BurnixFolder, LoadBurnixStartsTheProgramInItsFolder)
{
    struct Start
    {
        QString program;
        QStringList arguments;
        QString folder;
    };
    std::vector<Start> starts;
    bool result = true;
    // The lambda holds references to this test's local variables, so it must be taken out again
    // before they go. The checks up to that point are EXPECT ones, because a failing ASSERT would
    // return early and leave it installed.
    FlasherHandOff::setStarter(
        [&](const QString &program, const QStringList &arguments, const QString &folder) {
            starts.push_back({program, arguments, folder});
            return result;
        });

    BurnixLauncher launcher;
    EXPECT_TRUE(launcher.LoadBurnix(burnix(), QStringLiteral(" TPS 315A1 ")));
    result = false;
    // The starter records this call before it returns false, so the arguments can be checked below
    // although the start counts as failed.
    EXPECT_FALSE(launcher.LoadBurnix(burnix(), QStringLiteral("TPS315A1"), QStringLiteral("Europe / Audi")));
    // Without Burnix nothing starts.
    EXPECT_FALSE(launcher.LoadBurnix(QString(), QStringLiteral("TPS315A1")));
    FlasherHandOff::setStarter(nullptr);

    // Two starts for three calls: the one with an empty program path did not reach the starter.
    // ASSERT is needed because the lines below index the list.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, burnix());
    EXPECT_EQ(utf8(starts[0].arguments), (Strings{" TPS 315A1 "}));
    // The launcher is given no folder; it derives the working folder from the program's path.
    EXPECT_EQ(starts[0].folder, QDir::toNativeSeparators(burnixFolder()));
    EXPECT_EQ(utf8(starts[1].arguments), (Strings{"TPS315A1", "--vehicle=Europe / Audi"}));
}

struct VehicleCase
{
    const char *name;
    const char *region, *maker, *model, *years;
    const char *vehicle;
};

class Vehicles : public testing::TestWithParam<VehicleCase>
{
};

// The cells are joined in the order region, maker, model, years, with " / " between those that
// remain.
TEST_P(Vehicles, ARowsVehicleIsOneLineOfItsFourCells)
{
    const VehicleCase &c = GetParam();
    EXPECT_EQ(FlasherHandOff::vehicleText(QString::fromUtf8(c.region), QString::fromUtf8(c.maker),
                                          QString::fromUtf8(c.model), QString::fromUtf8(c.years))
                  .toStdString(),
              c.vehicle);
}

// Cells that are empty or blank vanish together with their separator, so no " /  / " is left
// behind. A run of control characters becomes one space: in "F-150\r\n\x1b[31mXL" the carriage
// return, line feed and escape shrink to a single blank, and the printable "[31mXL" stays.
INSTANTIATE_TEST_SUITE_P(
    HandOff, Vehicles,
    testing::Values(VehicleCase{"AllFour", "Europe", "Audi", "A3", "2013-2018 433MHz",
                                "Europe / Audi / A3 / 2013-2018 433MHz"},
                    VehicleCase{"EmptyCellsLeftOut", "中国", "比亚迪", "", " ", "中国 / 比亚迪"},
                    VehicleCase{"None", "", "", "", "", ""},
                    VehicleCase{"CommasAndQuotes", "Europe", "Audi", "A3, \"S3\"", "2013",
                                "Europe / Audi / A3, \"S3\" / 2013"},
                    VehicleCase{"LineEndsAndControls", "North\nAmerica", "Ford", "F-150\r\n\x1b[31mXL",
                                "2015-\t2020", "North America / Ford / F-150 [31mXL / 2015- 2020"}),
    [](const testing::TestParamInfo<VehicleCase> &info) { return std::string(info.param.name); });

// The region is what remains once the bar and the maker are taken off the end. It may hold a bar
// itself, as "A|B|C" with maker "C" gives "A|B". If the name does not end in that maker, the
// result is empty.
TEST(FlasherHandOff, TheRegionOfASheetWindowsName)
{
    EXPECT_EQ(FlasherHandOff::sheetRegion(QStringLiteral("Europe|Audi"), QStringLiteral("Audi")), "Europe");
    EXPECT_EQ(FlasherHandOff::sheetRegion(QStringLiteral("A|B|C"), QStringLiteral("C")), "A|B");
    EXPECT_EQ(FlasherHandOff::sheetRegion(QStringLiteral("Europe|Audi"), QStringLiteral("BMW")), "");
}

// Which names of a row have a firmware in Burnix's folder, as Burnix's own
// settings place it, and which one a double-click or Enter hands over.
struct MarkCase
{
    const char *name;
    const char *partNumbers;
    // One mark for each piece of the cell, empty pieces included, so marks and names can be
    // matched by position.
    QList<bool> marks;
    // The first marked name, or simply the first name when none is marked:
    // "8P0907275V/36106881890" hands over "8P0907275V".
    const char *handed;
};

class FirmwareMarks : public testing::TestWithParam<MarkCase>
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running on a half-built folder.
        ASSERT_TRUE(dir.isValid());
        // Burnix keeps its firmware elsewhere than the default folder, which holds a decoy.
        const QString own = dir.filePath(QStringLiteral("fw"));
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Firmware"))));
        for (const char *file : {"TPS433B2.tphe", "TPS315A1.tphe"})
            ASSERT_TRUE(TestSupport::writeFile(QDir(own).filePath(QString::fromUtf8(file)), "x"));
        // TPS868 exists in the default folder alone, so a mark on it would show that the
        // FirmwarePath setting was ignored.
        ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("Firmware/TPS868.tphe")), "x"));
        ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("Burnix.ini")),
                                           "[System]\nFirmwarePath=fw\n"));
    }
    QTemporaryDir dir;
};

TEST_P(FirmwareMarks, FirstNameWithAFirmware)
{
    const MarkCase &c = GetParam();
    // Burnix's executable need not be there for its settings to be read.
    const FirmwareLookup::Folder folder =
        FlasherHandOff::firmwareFolder(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Burnix"))));
    const QString partNumbers = QString::fromUtf8(c.partNumbers);
    // Both calls get the same folder value, so the marks and the name handed over rest on the same
    // set of files.
    EXPECT_EQ(FlasherHandOff::firmwareMarks(partNumbers, folder), c.marks);
    EXPECT_EQ(FlasherHandOff::doubleClickName(partNumbers, folder).toStdString(), c.handed);
}

// A name matches as the beginning of a firmware's file name, in exact case: "TPS4" finds
// TPS433B2.tphe, "tps433b2" finds nothing. An empty piece begins every file name, yet it must
// count as having no firmware, which "//TPS315" checks with its two leading false marks.
INSTANTIATE_TEST_SUITE_P(
    Rows, FirmwareMarks,
    testing::Values(MarkCase{"firstHasOne", "TPS433B2/8P0907275V", {true, false}, "TPS433B2"},
                    MarkCase{"secondHasOne", "8P0907275V/TPS315A1/TPS433", {false, true, true}, "TPS315A1"},
                    MarkCase{"noneHasOne", "8P0907275V/36106881890", {false, false}, "8P0907275V"},
                    MarkCase{"defaultFolderIsNotBurnixs", "TPS868/TPS433", {false, true}, "TPS433"},
                    MarkCase{"emptyNamesHaveNone", "//TPS315", {false, false, true}, "TPS315"},
                    MarkCase{"emptyCell", "", {false}, ""},
                    MarkCase{"caseMatters", "tps433b2/TPS4", {false, true}, "TPS4"}),
    [](const testing::TestParamInfo<MarkCase> &info) { return std::string(info.param.name); });

// With no Burnix.ini present, the lookup falls back to the folder Firmware beside the Burnix path.
TEST(FlasherHandOff, WithoutBurnixSettingsItsFirmwareFolderIsTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Firmware"))));
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("Firmware/TPS433B2.tphe")), "x"));
    const FirmwareLookup::Folder folder =
        FlasherHandOff::firmwareFolder(dir.filePath(QStringLiteral("Burnix")));
    EXPECT_EQ(FlasherHandOff::firmwareMarks(QStringLiteral("X/TPS433"), folder), (QList<bool>{false, true}));
}

// The real start of Burnix, with scripts standing in for it.
class BurnixRuns : public testing::Test
{
protected:
    // The waits end as soon as the outcome is there; the machine may be busy.
    static constexpr int kWait = 60000;

    static void SetUpTestSuite() { TestSupport::coreApplication("carvio_core_tests"); }
    // Clears a replacement that an earlier test may have left, so that real processes are started
    // here.
    void SetUp() override { FlasherHandOff::setStarter(nullptr); }

    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Uses EXPECT because the function returns a value; googletest's ASSERT macros work in void
    // functions alone. A script that could not be written then shows up as a failed start as well.
    QString program(const char *name, const QByteArray &script) const
    {
        EXPECT_TRUE(TestSupport::writeProgram(path(name), script));
        return path(name);
    }

    // Starts `program` with `firmware` and waits for the outcome.
    struct Outcome
    {
        bool handedOver = false;
        QString program;
        QString firmware;
        // Filled in for a failed hand-off; after a success it keeps its default value.
        HandOffFailure failure;
    };
    // Turns the launcher's two signals into one return value, so a test can read like a plain
    // call. One launch must be finished before the next begins, since both lambdas fill the same
    // outcome.
    Outcome launch(const QString &program, const QString &firmware, const QString &vehicle = {})
    {
        Outcome outcome;
        bool told = false;
        // Both signals are connected before the start, so an outcome told during LoadBurnix itself
        // is not missed.
        const auto ok = QObject::connect(&m_launcher, &BurnixLauncher::handedOver,
                                         [&](const QString &p, const QString &f) {
                                             outcome = {true, p, f, {}};
                                             told = true;
                                         });
        const auto failed =
            QObject::connect(&m_launcher, &BurnixLauncher::handOffFailed,
                             [&](const QString &p, const QString &f, const HandOffFailure &failure) {
                                 outcome = {false, p, f, failure};
                                 told = true;
                             });
        EXPECT_TRUE(m_launcher.LoadBurnix(program, firmware, vehicle));
        // Waiting this way keeps the event loop running, which the launcher needs to learn how its
        // process fares. A plain sleep would block that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, kWait)) << firmware.toStdString();
        // The lambdas refer to local variables while the launcher lives on in the fixture. Left
        // connected, a later signal would write to variables that no longer exist.
        QObject::disconnect(ok);
        QObject::disconnect(failed);
        return outcome;
    }

    QTemporaryDir m_dir;
    BurnixLauncher m_launcher;
};

// Whatever a catalogue cell holds, Burnix gets it as its one argument, from its
// own folder, in a session of its own; no shell reads it. A Burnix that ends at
// once with status 0 handed the name to the running window: a success.
TEST_F(BurnixRuns, TheNameArrivesWholeAsTheOneArgument)
{
    // The file args gets three lines: the argument count, the working folder and the session
    // number, which is the sixth field of the process's stat entry on Linux. The name goes to a
    // file of its own without a line end, so that its blanks can be compared exactly.
    const QString burnix = program("Burnix", "#!/bin/sh\n"
                                             "printf '%s\\n' \"$#\" \"$(pwd)\" > args\n"
                                             "cut -d' ' -f6 /proc/$$/stat >> args\n"
                                             "printf '%s' \"$1\" > name\n");
    // These hold blanks, quotes, option look-alikes, a wildcard and shell syntax. If a shell read
    // one of the touch commands, a file named pwned would appear in the working folder, and the
    // last check of the test looks for it.
    const QStringList names{QStringLiteral(" TPS 315A1 "),
                            QStringLiteral("-platform nosuch"),
                            QStringLiteral("-reverse"),
                            QStringLiteral("A\"B C\" 'D'"),
                            QStringLiteral("$(touch pwned)"),
                            QStringLiteral("a;b|c`touch pwned`&"),
                            QStringLiteral("*"),
                            QStringLiteral("固件 \\ TPS433B2")};
    for (const QString &name : names) {
        const Outcome outcome = launch(burnix, name);
        EXPECT_TRUE(outcome.handedOver) << name.toStdString();
        EXPECT_EQ(outcome.firmware, name);
        EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(path("name"))), name);
        const QStringList lines = QString::fromUtf8(TestSupport::readFile(path("args"))).split(u'\n');
        ASSERT_GE(lines.size(), 3) << name.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("1")) << name.toStdString();
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which the script's pwd could show differently.
        EXPECT_EQ(QDir(lines[1]).canonicalPath(), QDir(m_dir.path()).canonicalPath());
        // Here getsid(0) is the session of the test process; a different number shows that the
        // script was detached from it.
        EXPECT_NE(lines[2].toLongLong(), qint64(::getsid(0)));
    }
    EXPECT_FALSE(QFileInfo::exists(path("pwned")));
}

// The vehicle follows the name as one more argument, marked, whatever either holds.
TEST_F(BurnixRuns, TheVehicleArrivesAsTheMarkedSecondArgument)
{
    const QString burnix = program("Burnix", "#!/bin/sh\n"
                                             "printf '%s' \"$#\" > count\n"
                                             "printf '%s' \"$1\" > name\n"
                                             "printf '%s' \"$2\" > vehicle\n");
    // Some names look like the vehicle's own mark. They must still arrive first and unchanged, so
    // it is the position that tells name from vehicle, not the text.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("-x"), QStringLiteral("Europe / Audi / A3 / 2013-2018 433MHz")},
        {QStringLiteral("--vehicle"), QStringLiteral("中国 / 比亚迪 / 唐, \"DM\" / 2018")},
        {QStringLiteral("--vehicle=X"), QStringLiteral("$(touch pwned) `touch pwned`; 'a' \"b\"")},
        {QStringLiteral("a b"), QStringLiteral("North America / Ford")},
    };
    for (const auto &[name, vehicle] : cases) {
        const Outcome outcome = launch(burnix, name, vehicle);
        EXPECT_TRUE(outcome.handedOver) << name.toStdString();
        EXPECT_EQ(TestSupport::readFile(path("count")), "2") << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(path("name"))), name);
        EXPECT_EQ(QString::fromUtf8(TestSupport::readFile(path("vehicle"))),
                  QStringLiteral("--vehicle=") + vehicle);
    }
    EXPECT_FALSE(QFileInfo::exists(path("pwned")));
}

struct FailureCase
{
    const char *name;
    const char *script; // nullptr: no file at all
    // When false, the script is written without execute permission, so the file exists but the
    // system refuses to start it.
    bool mayRun;
    HandOffFailure::Kind kind;
    int exitCode;
    const char *reason; // part of the system's word, for a start that failed
};

// BurnixRuns already is a googletest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BurnixFailures : public BurnixRuns, public testing::WithParamInterface<FailureCase>
{
};

// A Burnix that cannot start, or ends at once with an error, fails the hand-off;
// the error box says which file, which firmware and why.
TEST_P(BurnixFailures, AreReportedWithTheirReason)
{
    const FailureCase &c = GetParam();
    const QString burnix = path("Burnix");
    if (c.script) {
        ASSERT_TRUE(c.mayRun ? TestSupport::writeProgram(burnix, c.script)
                             : TestSupport::writeFile(burnix, c.script));
    }
    const Outcome outcome = launch(burnix, QStringLiteral("TPS433B2"));
    ASSERT_FALSE(outcome.handedOver);
    EXPECT_EQ(outcome.program, burnix);
    EXPECT_EQ(outcome.firmware, QStringLiteral("TPS433B2"));
    EXPECT_EQ(outcome.failure.kind, c.kind);
    // The exit code is compared for this kind alone, as the 0 in the other rows is a mere filler.
    if (c.kind == HandOffFailure::Kind::ExitStatus) {
        EXPECT_EQ(outcome.failure.exitCode, c.exitCode);
    }
    if (c.kind == HandOffFailure::Kind::NotStarted) {
        EXPECT_TRUE(outcome.failure.reason.contains(QLatin1String(c.reason)))
            << outcome.failure.reason.toStdString();
    }

    CarvioTexts texts;
    // The three places take the firmware, the program and the reason, in that order. For a script
    // that ends with 3 the message reads "[TPS433B2] [path of Burnix] [status 3]".
    texts.set(CarvioText::HandOffFailTxt, QStringLiteral("[%s] [%s] [%s]"));
    texts.set(CarvioText::HandOffExitTxt, QStringLiteral("status %s"));
    texts.set(CarvioText::HandOffCrashTxt, QStringLiteral("crashed"));
    // Exit status and crash have texts of their own; a start that failed shows the system's words
    // as they came.
    const QString reason = c.kind == HandOffFailure::Kind::ExitStatus
                               ? QStringLiteral("status %1").arg(c.exitCode)
                           : c.kind == HandOffFailure::Kind::Crashed ? QStringLiteral("crashed")
                                                                     : outcome.failure.reason;
    EXPECT_EQ(handOffMessage(texts, outcome.program, outcome.firmware, outcome.failure),
              QStringLiteral("[TPS433B2] [%1] [%2]").arg(QDir::toNativeSeparators(burnix), reason));
}

// "Aborts" ends itself by a signal, which is a crash and not an exit status. "NoInterpreter" does
// exist and may run, but the system reports its missing interpreter in the same words as a missing
// file.
INSTANTIATE_TEST_SUITE_P(
    HandOff, BurnixFailures,
    testing::Values(
        FailureCase{"EndsWithAnError", "#!/bin/sh\necho 'no display' >&2\nexit 3\n", true,
                    HandOffFailure::Kind::ExitStatus, 3, ""},
        FailureCase{"Aborts", "#!/bin/sh\nkill -ABRT $$\n", true, HandOffFailure::Kind::Crashed, 0, ""},
        FailureCase{"Missing", nullptr, true, HandOffFailure::Kind::NotStarted, 0, "No such file"},
        FailureCase{"MayNotRun", "#!/bin/sh\n", false, HandOffFailure::Kind::NotStarted, 0,
                    "Permission denied"},
        FailureCase{"NoInterpreter", "#!/no/such/interpreter\n", true, HandOffFailure::Kind::NotStarted, 0,
                    "No such file"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A Burnix still running when the watch ends has the name; how it ends later
// is its own affair, and Carvio says nothing then.
TEST_F(BurnixRuns, RunningOnIsASuccessAndItsLaterEndIsNotReported)
{
    const QByteArray gate = QFile::encodeName(path("gate"));
    // Opening a FIFO for reading blocks until someone opens it for writing, so the script stays
    // alive until the test lets it go, without depending on timing.
    ASSERT_EQ(::mkfifo(gate.constData(), 0600), 0);
    const QString burnix = program("Burnix", "#!/bin/sh\necho $$ > pid\nread line < gate\nexit 5\n");
    // A short watch runs out while the script is still held at the gate, and that is what makes
    // the launch a success.
    m_launcher.setWatchTime(100);
    int failures = 0;
    // Unlike the connections inside launch, this one stays after the hand-off and so would count a
    // late report.
    QObject::connect(&m_launcher, &BurnixLauncher::handOffFailed, [&] { ++failures; });
    EXPECT_TRUE(launch(burnix, QStringLiteral("TPS433B2")).handedOver);

    // Let it end with an error, and wait until it is gone and its end was taken in.
    pid_t pid = 0;
    // The shell creates the file before it writes to it, so an empty or partial number could be
    // read. The line end shows that the number is complete.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray text = TestSupport::readFile(path("pid"));
            return text.endsWith('\n') && (pid = text.trimmed().toInt()) > 0;
        },
        kWait));
    {
        // The inner block closes the file at its end, which flushes the buffered line to the
        // waiting script.
        QFile release(path("gate"));
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        release.write("go\n");
    }
    // Signal 0 sends nothing and merely asks whether the process exists. One that has ended still
    // exists until its parent collects it, so ESRCH means that its end was taken in too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, kWait));
    // Delivers what is still queued, so a late failure report would be counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
}

#endif // Q_OS_UNIX

} // namespace
