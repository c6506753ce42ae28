/*
 * Drives the flasher's language lookup and checks what it leaves in the caller's text table and in
 * the returned result. The small cases write settings and language files into a temporary folder,
 * run either the start-up search or the menu choice on a BurnixTexts, and compare it with the
 * start-up and missing-key texts of the built-in table. The remaining cases load the shipped
 * English and Chinese files from the assets folder and hold them to the same tables, so a text or
 * control added there is checked without a change here. A lookup has to report Applied before its
 * file pointer is used.
 */
#include "flasher/core/BurnixLanguage.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Status = BurnixLanguageResult::Status;

// The shipped language files, read from the source tree.
QString assetsDir()
{
#ifdef TPMS_ASSETS_DIR
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(TPMS_ASSETS_DIR);
#else
    // Three steps up from tests/flasher/core lead to the directory that holds tests, and assets is
    // looked for beside it. A relative __FILE__ is resolved against the working directory of the
    // run.
    return QFileInfo(QString::fromUtf8(__FILE__))
        .absoluteDir()
        .absoluteFilePath(QStringLiteral("../../../assets"));
#endif
}

// Every control whose caption a language file may give, and the ones that only
// show run-time or settings texts (the shipped file leaves those empty).
// Every control a language file may caption, from the window's caption table;
// the run-time ones have no built-in caption.
QStringList controlKeys(bool runTimeOnly)
{
    QStringList keys;
    // With runTimeOnly set, an entry is kept only if its built-in caption is empty, so the second
    // list is always a subset of the first.
    for (const BurnixControlCaption &c : burnixControlCaptions()) {
        if (!runTimeOnly || QString::fromUtf16(c.caption).isEmpty())
            keys << QString::fromLatin1(c.name);
    }
    return keys;
}
// Both lists are built during static initialisation, so burnixControlCaptions() has to work before
// main starts.
const QStringList kControlKeys = controlKeys(false);
const QStringList kRunTimeControlKeys = controlKeys(true);

// Fatal assertions need a function returning void, and they leave only this helper: after a failed
// write the calling test is marked failed but runs on. Having them here also lets the
// ProgramFolder constructor write files, as a constructor cannot hold such an assertion itself.
// The file is closed on return, so a lookup can read it at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString startupText(BurnixText id)
{
    // A freshly built table holds the start-up texts; no lookup has touched it.
    return BurnixTexts()[id];
}

// Searches the table for the text used when a loaded file lacks the key, which may differ from the
// start-up text. An id without an entry gives a null string, which compares equal to an empty one.
QString missingKeyText(BurnixText id)
{
    for (const BurnixTextEntry &e : burnixTextTable()) {
        if (e.id == id)
            return QString::fromUtf16(e.ifMissing);
    }
    return {};
}

// A program folder with two small languages; each case adds its settings.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        // The quotes keep the spaces around the ConnTo text. Both files carry version 2.0.4, so
        // neither sets the mismatch flag, and their differing titles show which one was loaded.
        writeFile(file("English.lng"),
                  "[Burnix]\nVer=2.0.4\nTitle=English title\nConnTo=\" connected to \"\n");
        writeFile(file("Deutsch.lng"),
                  "[Burnix]\nVer=2.0.4\nTitle=Deutscher Titel\nConnTo=\" verbunden mit \"\n");
    }
    QString path() const { return m_dir.path(); }
    QString file(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private:
    // Deletes the folder with its files when the object goes, so a ProgramFolder has to outlive
    // the lookup that reads from it.
    QTemporaryDir m_dir;
};

struct SearchCase
{
    const char *name;
    const char *carvioIniName; // nullptr: no viewer settings beside the flasher
    // Read only when carvioIniName is set, and then it must not be null.
    const char *carvioIni;
    const char *ownLanguage;
    Status status;
    const char *title; // caption set when applied
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class BurnixLanguageSearch : public testing::TestWithParam<SearchCase>
{
};

TEST_P(BurnixLanguageSearch, FollowsTheViewersChoiceFirst)
{
    const SearchCase &c = GetParam();
    ProgramFolder folder;
    if (c.carvioIniName)
        writeFile(folder.file(c.carvioIniName), c.carvioIni);

    BurnixTexts texts;
    // Where no language is applied, the comparison with the start-up text below passes only if the
    // search resets the table; a search that merely left it alone would still show this value.
    texts.set(BurnixText::ConnTo, QStringLiteral("left over from before"));
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageSearch(folder.path(), QString::fromUtf8(c.ownLanguage), texts);

    EXPECT_EQ(result.status, c.status);
    if (c.status == Status::Applied) {
        EXPECT_EQ(result.title, QString::fromUtf8(c.title));
        EXPECT_NE(texts[BurnixText::ConnTo], startupText(BurnixText::ConnTo));
        EXPECT_FALSE(result.versionMismatch);
    } else {
        // Nothing applied: the start-up texts are in force again, and the error box
        // shows the start-up "language file missing" text.
        EXPECT_TRUE(result.title.isEmpty());
        // Without an applied language there is no file to query, so callers must check the status
        // before they dereference it.
        EXPECT_EQ(result.file, nullptr);
        EXPECT_EQ(texts[BurnixText::ConnTo], startupText(BurnixText::ConnTo));
        EXPECT_EQ(texts[BurnixText::ResFileMiss], QStringLiteral("资源文件丢失！！"));
        EXPECT_EQ(texts[BurnixText::Equipment], QStringLiteral("TPMS刷机设备 "));
    }
}

// A language named in the viewer's settings decides alone: Klingon there gives FileMissing
// although the flasher's own choice, English, exists. The own choice counts only if the viewer's
// settings file, its key or its value is absent or empty, and NoneChosen needs both to be empty.
// File, section, key and language names match in any letter case. The case names become part of
// the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Choices, BurnixLanguageSearch,
    testing::Values(
        SearchCase{"ViewerNamesMissingFileNoFallback", "Carvio.ini", "[System]\nLanguage=Klingon\n",
                   "English", Status::FileMissing, nullptr},
        SearchCase{"ViewerChoiceWins", "Carvio.ini", "[System]\nLanguage=Deutsch\n", "English",
                   Status::Applied, "Deutscher Titel"},
        SearchCase{"ViewerSettingsInOtherCase", "CARVIO.INI", "[system]\nlanguage=Deutsch\n", "English",
                   Status::Applied, "Deutscher Titel"},
        SearchCase{"ViewerSettingsAbsent", nullptr, nullptr, "English", Status::Applied, "English title"},
        SearchCase{"ViewerLanguageEmpty", "Carvio.ini", "[System]\nLanguage=\n", "English", Status::Applied,
                   "English title"},
        SearchCase{"ViewerLanguageKeyAbsent", "Carvio.ini", "[Search]\nSel0=1\n", "English", Status::Applied,
                   "English title"},
        SearchCase{"OwnNameInOtherCase", nullptr, nullptr, "deutsch", Status::Applied, "Deutscher Titel"},
        SearchCase{"OwnNamesMissingFile", nullptr, nullptr, "Klingon", Status::FileMissing, nullptr},
        SearchCase{"NoneChosen", "Carvio.ini", "[System]\nLanguage=\n", "", Status::NoneChosen, nullptr}),
    [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

TEST(BurnixLanguageClick, MissingFileLeavesTextsUnchanged)
{
    ProgramFolder folder;
    BurnixTexts texts;
    // Differs from the start-up text, so a reset would show. Unlike LanguageSearch, which restores
    // the start-up texts when the file is missing, LanguageClick must keep the language in force.
    texts.set(BurnixText::ResFileMiss, QStringLiteral("Language file missing!"));
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageClick(folder.path(), QStringLiteral("Klingon"), texts);
    EXPECT_EQ(result.status, Status::FileMissing);
    EXPECT_EQ(texts[BurnixText::ResFileMiss], QStringLiteral("Language file missing!"));
    EXPECT_EQ(texts[BurnixText::Title], startupText(BurnixText::Title));
}

TEST(BurnixLanguageClick, FileWithoutOwnSectionGivesMissingKeyTexts)
{
    ProgramFolder folder;
    // Holds only viewer sections, and its Carvio section lacks ResFileMiss and ResFileInva, so
    // even the two texts taken from there fall back.
    writeFile(folder.file("Viewer.lng"),
              "[Carvio]\nVer=4.0.7\nTitle=Viewer only\n[CarvioSearch]\nBtnSearch=Go\n");
    BurnixTexts texts;
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageClick(folder.path(), QStringLiteral("Viewer"), texts);

    ASSERT_EQ(result.status, Status::Applied);
    // The title falls back too; "Viewer only" from the Carvio section must not be picked up.
    EXPECT_EQ(result.title, QStringLiteral("TPMS 固件刷机"));
    // A missing Ver counts as a mismatch, yet the status is still Applied: the flag only warns.
    EXPECT_TRUE(result.versionMismatch);
    for (const BurnixTextEntry &e : burnixTextTable())
        EXPECT_EQ(texts[e.id], QString::fromUtf16(e.ifMissing)) << e.key;
    // Two table texts joined into one message: the second part is "TPMS刷机设备:", whose missing-key
    // form ends in a colon where the start-up form ends in a space.
    EXPECT_EQ(texts[BurnixText::NoFound] + texts[BurnixText::Equipment],
              QStringLiteral("未发现TPMS刷机设备:"));
    EXPECT_EQ(texts[BurnixText::ResFileInva], QStringLiteral("资源文件不正确！！或者版本不正确！"));
    // A control without a key in the file gives an empty caption, not its built-in one.
    for (const QString &key : kControlKeys)
        EXPECT_TRUE(result.caption(key).isEmpty()) << key.toStdString();
}

TEST(BurnixLanguageClick, TranslatedTextsReplaceBuiltInOnes)
{
    ProgramFolder folder;
    // Keys in other letter cases, a present-but-empty text, format texts, the
    // contact line and the two texts the flasher takes from the viewer's section.
    writeFile(folder.file("Test.lng"), "[burnix]\n"
                                       "ver=2.0.4\n"
                                       "connto=\" connected to \"\n"
                                       "DATAFORERR=Line %s: bad data\n"
                                       "DataReadComp=\"Read %s lines. \"\n"
                                       "FailTxt=\n"
                                       "LabEMail=service@example.com\n"
                                       "RBB_ConnCom=Connect device\n"
                                       "GBFlash=\n"
                                       "[CARVIO]\n"
                                       "resfilemiss=Language file missing!\n"
                                       "ResFileInva=Wrong language file version\n");
    BurnixTexts texts;
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageClick(folder.path(), QStringLiteral("Test"), texts);

    ASSERT_EQ(result.status, Status::Applied);
    EXPECT_FALSE(result.versionMismatch);
    EXPECT_EQ(texts[BurnixText::ConnTo], QStringLiteral(" connected to "));
    EXPECT_EQ(texts.format(BurnixText::DataForErr, QStringLiteral("7")), QStringLiteral("Line 7: bad data"));
    EXPECT_EQ(texts.format(BurnixText::DataReadComp, QStringLiteral("353")),
              QStringLiteral("Read 353 lines. "));
    // A key that is present but empty gives an empty text. Only an absent key, such as NoFound on
    // the next line, gets the missing-key text.
    EXPECT_EQ(texts[BurnixText::FailTxt], QString());
    EXPECT_EQ(texts[BurnixText::NoFound], missingKeyText(BurnixText::NoFound));
    EXPECT_EQ(texts[BurnixText::Equipment], QStringLiteral("TPMS刷机设备:"));
    // Comes from the viewer's section, here spelled [CARVIO] with a lower-case key.
    EXPECT_EQ(texts[BurnixText::ResFileMiss], QStringLiteral("Language file missing!"));
    EXPECT_EQ(texts[BurnixText::ResFileInva], QStringLiteral("Wrong language file version"));

    EXPECT_EQ(result.caption(QStringLiteral("LabEMail")), QStringLiteral("service@example.com"));
    EXPECT_EQ(result.caption(QStringLiteral("rbb_conncom")), QStringLiteral("Connect device"));
    // GBFlash is present but empty and LabWelcome is absent, and caption() returns an empty string
    // for both. Telling them apart takes hasKey() on the file.
    EXPECT_EQ(result.caption(QStringLiteral("GBFlash")), QString());
    EXPECT_EQ(result.caption(QStringLiteral("LabWelcome")), QString());
}

struct VersionCase
{
    const char *name;
    // An empty string still writes a "Ver=" line, so it tests an empty value, while no value tests
    // a missing key.
    std::optional<const char *> ver; // no value: no Ver key at all
    bool mismatch;
};

void PrintTo(const VersionCase &c, std::ostream *os)
{
    *os << c.name;
}

class BurnixLanguageVersion : public testing::TestWithParam<VersionCase>
{
};

TEST_P(BurnixLanguageVersion, WarnsUnlessTheVersionMatchesExactly)
{
    const VersionCase &c = GetParam();
    ProgramFolder folder;
    // The optional Ver line has to be added before the [Carvio] header, or it would belong to the
    // viewer's section. For "2.0.3" the text reads [Burnix], Title=T, Ver=2.0.3, [Carvio],
    // Ver=2.0.4.
    QByteArray text = "[Burnix]\nTitle=T\n";
    if (c.ver)
        text += QByteArray("Ver=") + *c.ver + "\n";
    text += "[Carvio]\nVer=2.0.4\n"; // the viewer's version key is not the flasher's
    writeFile(folder.file("V.lng"), text);
    BurnixTexts texts;
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageClick(folder.path(), QStringLiteral("V"), texts);
    ASSERT_EQ(result.status, Status::Applied);
    EXPECT_EQ(result.versionMismatch, c.mismatch);
    EXPECT_EQ(result.title, QStringLiteral("T")); // applied all the same
}

// "2.0.40" begins with "2.0.4", so a comparison by prefix would let it through. In the absent case
// the only Ver is the viewer's matching one, which must not be used instead.
INSTANTIATE_TEST_SUITE_P(
    Versions, BurnixLanguageVersion,
    testing::Values(VersionCase{"Same", "2.0.4", false}, VersionCase{"Older", "2.0.3", true},
                    VersionCase{"LongerNumber", "2.0.40", true}, VersionCase{"Empty", "", true},
                    VersionCase{"Absent", std::nullopt, true}),
    [](const testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

// The shipped English file: complete, of this version, and worded so that the
// messages built from several texts read with single spaces at the joints.
class ShippedEnglish : public testing::Test
{
protected:
    void SetUp() override
    {
        m_result = BurnixLanguage::LanguageClick(assetsDir(), QStringLiteral("English"), m_texts);
        // A fatal failure in SetUp keeps the test body from running, so the tests of this fixture
        // may dereference m_result.file without a check.
        ASSERT_EQ(m_result.status, Status::Applied) << assetsDir().toStdString();
    }
    QString text(BurnixText id) const { return m_texts[id]; }

    BurnixTexts m_texts;
    BurnixLanguageResult m_result;
};

TEST_F(ShippedEnglish, ReadsTheSameWithoutByteOrderMarkSupport)
{
    QFile file(QDir(assetsDir()).filePath(QStringLiteral("English.lng")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Fatal because the checks below start at index 3, just past the three bytes of the mark.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // A reader that takes the mark for 8-bit text sees it glued to a comment line
    // and loses nothing, as long as the rest is plain ASCII.
    EXPECT_EQ(bytes.at(3), ';');
    // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and
    // pass as less than 0x80.
    for (qsizetype i = 3; i < bytes.size(); ++i)
        ASSERT_LT(static_cast<unsigned char>(bytes.at(i)), 0x80) << "byte " << i;
}

TEST_F(ShippedEnglish, HasEveryFlasherTextOfThisVersion)
{
    EXPECT_FALSE(m_result.versionMismatch);
    const LanguageFile &file = *m_result.file;
    for (const BurnixTextEntry &e : burnixTextTable()) {
        // Asks the file itself, in the section the table names for the text. The two checks after
        // it look at the loaded table, where an empty text or the built-in fallback would mean the
        // file's wording did not arrive.
        EXPECT_TRUE(file.hasKey(QString::fromLatin1(e.section), QString::fromLatin1(e.key))) << e.key;
        EXPECT_FALSE(m_texts[e.id].isEmpty()) << e.key;
        EXPECT_NE(m_texts[e.id], QString::fromUtf16(e.ifMissing)) << e.key;
    }
    for (const QString &key : kControlKeys) {
        EXPECT_TRUE(file.hasKey(QStringLiteral("Burnix"), key)) << key.toStdString();
        // Run-time and contact texts must not be overwritten by a fixed caption.
        EXPECT_EQ(m_result.caption(key).isEmpty(), kRunTimeControlKeys.contains(key)) << key.toStdString();
    }
    // A percent sign left after formatting means a placeholder was not filled, and a missing 353
    // means the text has no place for the value.
    for (BurnixText id : {BurnixText::DataForErr, BurnixText::DataReadComp}) {
        const QString formatted = m_texts.format(id, QStringLiteral("353"));
        EXPECT_TRUE(formatted.contains(QStringLiteral("353")) && !formatted.contains(u'%'))
            << formatted.toStdString();
    }
}

// One piece of a composed message: a text of the table or a run-time value.
struct Piece
{
    // When set, the text comes from the table and literal is ignored; when empty, literal is used,
    // as for a port or file name.
    std::optional<BurnixText> id;
    QString literal;
};

TEST_F(ShippedEnglish, ComposedMessagesHaveOneSpaceAtEachJoint)
{
    using T = BurnixText;
    const QString port = QStringLiteral("COM3"), hex = QStringLiteral("313233343536373839414243");
    const QString name = QStringLiteral("AB-123"), number = QStringLiteral("-5");
    // Each row lists the pieces of one message in display order. A text shared by several rows,
    // such as FailTxt, has to fit behind every text that precedes it.
    const std::vector<std::vector<Piece>> messages = {
        {{{}, port}, {T::ConnTo, {}}, {T::Equipment, {}}, {{}, hex}},
        {{T::NoFound, {}}, {T::Equipment, {}}},
        {{T::TranFirmware, {}}, {T::FinishTxt, {}}},
        {{T::TranFirmware, {}}, {T::FailTxt, {}}},
        {{T::CheckFirmware, {}}, {T::SuccessTxt, {}}},
        {{T::CheckFirmware, {}}, {T::FailTxt, {}}},
        {{T::Flashtxt, {}}, {T::FinishTxt, {}}},
        {{T::Flashtxt, {}}, {T::FailTxt, {}}},
        {{T::FlashFail, {}}, {{}, number}},
        {{T::OpenFirmware, {}}, {{}, name}},
        {{T::NoFoundFirmware, {}}, {{}, name}},
        {{T::Refreshing, {}}, {{}, name}},
        {{T::CheckCode, {}}, {{}, QStringLiteral("3412")}},
    };
    for (const std::vector<Piece> &message : messages) {
        QString whole;
        for (size_t i = 0; i < message.size(); ++i) {
            const QString piece = message[i].id ? text(*message[i].id) : message[i].literal;
            if (i > 0) {
                // Counts the spaces on both sides of the joint. "COM3" followed by a text with a
                // leading space gives 1; 0 would run the words together and 2 would leave a gap.
                const int spaces = (whole.endsWith(u' ') ? 1 : 0) + (piece.startsWith(u' ') ? 1 : 0);
                EXPECT_EQ(spaces, 1) << "joint " << i << " of \"" << (whole + piece).toStdString() << '"';
            }
            whole += piece;
        }
        // Catches what the count cannot see, as it looks at one character per side: a piece that
        // starts with two spaces still counts as 1 there.
        EXPECT_FALSE(whole.contains(QStringLiteral("  "))) << whole.toStdString();
    }
    // The load message is followed by the check code in admin mode.
    const QString load = m_texts.format(T::DataReadComp, QStringLiteral("353"));
    // The inequality of the two flags is true when exactly one side brings the space, the same
    // rule as at the joints above.
    EXPECT_TRUE(load.endsWith(u' ') != text(T::CheckCode).startsWith(u' ')) << load.toStdString();
}

TEST_F(ShippedEnglish, HasEveryViewerKey)
{
    const LanguageFile &file = *m_result.file;
    const QList<std::pair<QString, QStringList>> sections = {
        {"Carvio",
         {"Ver", "Title", "CreatDBTxt", "ResFileMiss", "TitleHint", "WriteTxt", "IDTxt", "ResFileInva"}},
        {"CarvioMDIMenu",
         {"LabMarketClassSelect",
          "MenuModelData",
          "MenuHelp",
          "MenuWin",
          "MenuDataCollation",
          "MenuBrowse",
          "MenuSearch",
          "MenuExit",
          "MenuLng",
          "MenuHelpList",
          "MenuUserSurvey",
          "MenuLog",
          "MenuAbout",
          "MenuTop",
          "MenuCascade",
          "MenuTileHorizontally",
          "MenuTileVertically",
          "MenuMinimizeAll",
          "MenuArrange",
          "MenuClose"}},
        {"CarvioMDITool", {"ToolBrowse", "ToolSearch", "ToolAbout", "ToolExit"}},
        // The search has no hint.
        {"CarvioMDIToolHint", {"ToolBrowse", "ToolAbout", "ToolExit"}},
        {"CarvioSearch",
         {"LabQueryKeywords", "BtnSearch", "ChkGupSearchCondition", "ChkGupSearchConditionItem", "FDQuery1ID",
          "FDQuery1DirName", "FDQuery1FileName", "FDQuery1OldId", "FDQuery1CarModel", "FDQuery1Year_rate",
          "FDQuery1OE_Part_Number", "FDQuery1Sensor", "FDQuery1OE_Manufactuer", "FDQuery1Learn_type"}},
    };
    for (const auto &[section, keys] : sections) {
        for (const QString &key : keys)
            EXPECT_FALSE(file.readString(section, key).isEmpty())
                << section.toStdString() << '/' << key.toStdString();
    }
    // The viewer's version stands in its own section and is separate from the 2.0.4 the flasher
    // compares with.
    EXPECT_EQ(file.readString(QStringLiteral("Carvio"), QStringLiteral("Ver")), QStringLiteral("4.0.7"));
    EXPECT_FALSE(file.hasKey(QStringLiteral("CarvioMDIToolHint"), QStringLiteral("ToolSearch")));
    EXPECT_FALSE(file.hasKey(QStringLiteral("CarvioMDIMenuHint"), QStringLiteral("MenuSearch")));
    // A separator given a caption would turn into a menu item.
    for (const char *separator : {"N1", "N4", "N6", "N7", "N20"}) {
        const QString key = QString::fromLatin1(separator);
        // The key must exist with an empty value, so both are checked; readString alone could not
        // be relied on to show that the line is there.
        EXPECT_TRUE(file.hasKey(QStringLiteral("CarvioMDIMenu"), key)) << separator;
        EXPECT_TRUE(file.readString(QStringLiteral("CarvioMDIMenu"), key).isEmpty()) << separator;
    }
    // One caption per search condition, cut at every comma as the viewer does.
    EXPECT_EQ(file.readString(QStringLiteral("CarvioSearch"), QStringLiteral("ChkGupSearchConditionItem"))
                  .split(u',')
                  .size(),
              8);
}

} // namespace

namespace {

// The shipped Chinese file gives the built-in texts back, so that a shop that
// chose another language can return from the menu.
TEST(ShippedChinese, GivesBackTheFlashersBuiltInTexts)
{
    BurnixTexts texts;
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageClick(assetsDir(), QStringLiteral("Chinese"), texts);
    ASSERT_EQ(result.status, Status::Applied);
    EXPECT_FALSE(result.versionMismatch);
    // Compares with the start-up texts, not the missing-key ones, except for ResFileInva. For
    // Equipment the file therefore has to give "TPMS刷机设备 " with its trailing space, not the form
    // with the colon.
    for (const BurnixTextEntry &e : burnixTextTable()) {
        const QString builtIn = QString::fromUtf16(e.id == BurnixText::ResFileInva ? e.ifMissing : e.startup);
        EXPECT_EQ(texts[e.id], builtIn) << e.key;
    }
    for (const QString &key : kControlKeys) {
        EXPECT_TRUE(result.file->hasKey(QStringLiteral("Burnix"), key)) << key.toStdString();
        EXPECT_EQ(result.caption(key).isEmpty(), kRunTimeControlKeys.contains(key)) << key.toStdString();
        // Run-time controls have an empty built-in caption, so for them this agrees with the check
        // above; the others must match the built-in wording exactly.
        EXPECT_EQ(result.caption(key), burnixControlCaption(key)) << key.toStdString();
    }
    EXPECT_EQ(result.title, QString::fromUtf16(kBurnixTitle));
}

} // namespace
