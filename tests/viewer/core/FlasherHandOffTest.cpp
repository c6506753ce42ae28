#include "viewer/core/FlasherHandOff.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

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
    Strings firmware;     // the list cut at "/"
    Strings fromPopup;    // what each pop-up entry hands over ("" : nothing)
    std::string dblClick; // what a double-click hands over ("" : nothing)
    Strings arguments;    // what Burnix receives for the double-clicked name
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
        for (const QString &name : names)
            handed << FlasherHandOff::popupName(lead + u':' + name);
        EXPECT_EQ(utf8(handed), c.fromPopup) << lead.toStdString();
    }
    const QString dbl = FlasherHandOff::doubleClickName(QString::fromUtf8(c.partNumbers));
    EXPECT_EQ(dbl.toStdString(), c.dblClick);
    EXPECT_EQ(utf8(FlasherHandOff::commandLine(dbl)), c.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    HandOff, FirmwareLists,
    testing::Values(
        ListCase{"ThreeNames",
                 "TPS315A1/TPS433B2/TPS433C7",
                 {"TPS315A1", "TPS433B2", "TPS433C7"},
                 {"TPS315A1", "TPS433B2", "TPS433C7"},
                 "TPS315A1",
                 {"TPS315A1"}},
        ListCase{"TrailingSlash", "TPS315A1/", {"TPS315A1", ""}, {"TPS315A1", ""}, "TPS315A1", {"TPS315A1"}},
        ListCase{"LeadingSlash", "/TPS315A1", {"", "TPS315A1"}, {"", "TPS315A1"}, "", {}},
        ListCase{"OneCharacter", "X/TPS433B2", {"X", "TPS433B2"}, {"", "TPS433B2"}, "X", {"X"}},
        ListCase{"Colon", "AB:CD/EF", {"AB:CD", "EF"}, {"AB", "EF"}, "AB:CD", {"AB:CD"}},
        ListCase{"BlanksAround",
                 " TPS315A1 /TPS433B2",
                 {" TPS315A1 ", "TPS433B2"},
                 {" TPS315A1 ", "TPS433B2"},
                 " TPS315A1 ",
                 {"TPS315A1"}},
        ListCase{"BlankInside",
                 "TPS 315\tA1",
                 {"TPS 315\tA1"},
                 {"TPS 315\tA1"},
                 "TPS 315\tA1",
                 {"TPS", "315", "A1"}},
        // Quotes are characters like any other: nothing groups or is swallowed.
        ListCase{"Quotes", "A\"B C\"", {"A\"B C\""}, {"A\"B C\""}, "A\"B C\"", {"A\"B", "C\""}},
        ListCase{"OnlyBlanks", "  ", {"  "}, {"  "}, "  ", {}}, ListCase{"Empty", "", {""}, {""}, "", {}}),
    [](const testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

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

// Burnix's folder and executable as Carvio.ini may give them.
class BurnixFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Burnix/Burnix.d")));
        ASSERT_TRUE(TestSupport::writeFile(m_dir.filePath(QStringLiteral("Burnix/Burnix")), "#!/bin/sh\n"));
    }
    QString root() const { return m_dir.path(); }
    QString burnixFolder() const { return m_dir.filePath(QStringLiteral("Burnix")); }
    QString burnix() const
    {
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
        QString programFolder;
        bool found;
    };
    const QString sep = QDir::separator();
    const std::vector<Case> cases{
        {"withSeparator", burnixFolder() + sep, QStringLiteral("Burnix"), root(), true},
        {"withoutSeparator", burnixFolder(), QStringLiteral("Burnix"), root(), true},
        {"emptyMeansTheProgramFolder", QString(), QStringLiteral("Burnix"), burnixFolder(), true},
        {"relativeToTheProgramFolder", QStringLiteral("Burnix"), QStringLiteral("Burnix"), root(), true},
        {"anyLetterCase", burnixFolder(), QStringLiteral("BURNIX"), root(), true},
        {"missingExe", burnixFolder(), QStringLiteral("Burnix.exe"), root(), false},
        {"emptyExe", burnixFolder(), QString(), root(), false},
        // A folder of that name is no program.
        {"aFolderIsNoProgram", burnixFolder(), QStringLiteral("Burnix.d"), root(), false},
        {"missingFolder", root() + QStringLiteral("/None"), QStringLiteral("Burnix"), root(), false},
    };
    for (const Case &c : cases) {
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(FlasherHandOff::BurnixIsExist(c.path, c.exe, c.programFolder, &out), c.found) << c.name;
        EXPECT_EQ(out, c.found ? burnix() : QStringLiteral("unchanged")) << c.name;
    }
}

// Burnix starts directly, from its own folder, with the name split as an
// unquoted command line splits it.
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
    FlasherHandOff::setStarter(
        [&](const QString &program, const QStringList &arguments, const QString &folder) {
            starts.push_back({program, arguments, folder});
            return result;
        });

    EXPECT_TRUE(FlasherHandOff::LoadBurnix(burnix(), QStringLiteral(" TPS 315A1 ")));
    result = false;
    EXPECT_FALSE(FlasherHandOff::LoadBurnix(burnix(), QStringLiteral("TPS315A1")));
    // Without Burnix nothing starts.
    EXPECT_FALSE(FlasherHandOff::LoadBurnix(QString(), QStringLiteral("TPS315A1")));
    FlasherHandOff::setStarter(nullptr);

    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, burnix());
    EXPECT_EQ(utf8(starts[0].arguments), (Strings{"TPS", "315A1"}));
    EXPECT_EQ(starts[0].folder, QDir::toNativeSeparators(burnixFolder()));
    EXPECT_EQ(utf8(starts[1].arguments), (Strings{"TPS315A1"}));
}

// The real starter reports a program that cannot start.
TEST_F(BurnixFolder, TheRealStarterFailsForAMissingProgram)
{
    FlasherHandOff::setStarter(nullptr);
    EXPECT_FALSE(
        FlasherHandOff::LoadBurnix(m_dir.filePath(QStringLiteral("Burnix/Missing")), QStringLiteral("X")));
}

} // namespace
