/*
 * Pins down the tables of built-in texts and captions, how a text changes when a language file is
 * read, and that the shipped English file and the tables name the same keys. Messages live in
 * CarvioTexts, which begins with the start-up texts and has them replaced one id at a time by
 * readFrom. Control captions are looked up by section and name with builtInCaption. For the
 * comparison with the shipped file, both tables and the file are turned into sets of lower-case
 * section/key strings, which are then subtracted in both directions.
 */
#include "viewer/core/CarvioTexts.h"

#include "common/LanguageFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using T = CarvioText;

// The keys in the order a language file is read, Title twice.
TEST(CarvioTexts, TableKeysInReadingOrder)
{
    // The position in this list is the id: Title stands at 0 and again at 3, two ids that read one
    // key. A text inserted in the middle of the table shifts the later positions, so it has to be
    // added here at the same place.
    const std::vector<std::string> keys = {"Title",
                                           "CreatDBTxt",
                                           "ResFileMiss",
                                           "Title",
                                           "TitleHint",
                                           "WriteTxt",
                                           "IDTxt",
                                           "ResFileInva",
                                           "NoPasswordTxt",
                                           "LoadingTxt",
                                           "LoadFileTxt",
                                           "LoadDataTxt",
                                           "SheetOfTxt",
                                           "NameUnreadTxt",
                                           "BuildFailedTxt",
                                           "BuildStoppedTxt",
                                           "OldDbKeptTxt",
                                           "NoDbMadeTxt",
                                           "BuildRunningTxt",
                                           "BuildDoneTxt",
                                           "DbPasswordTxt",
                                           "KeywordTooLongTxt",
                                           "HandOffFailTxt",
                                           "HandOffExitTxt",
                                           "HandOffCrashTxt",
                                           "CodePageTxt",
                                           "WebEngineRootTxt",
                                           "WebEngineHelperTxt",
                                           "ReadRestTxt",
                                           "CancelTxt",
                                           "AboutTitleTxt",
                                           "AboutPictureTxt",
                                           "SearchingTxt",
                                           "FoundTxt",
                                           "NotFoundTxt",
                                           "ListSepTxt",
                                           "NotSearchedTxt",
                                           "NoFirmwareTxt",
                                           "CheckingFirmwareTxt",
                                           "JournalTitleTxt",
                                           "JournalColumnsTxt",
                                           "JournalFilterTxt",
                                           "JournalTodayTxt",
                                           "JournalExportTxt",
                                           "JournalNoneTxt",
                                           "JournalReadTxt",
                                           "JournalExportFailTxt",
                                           "JournalExportNameTxt",
                                           "JournalExportSelfTxt",
                                           "HelpMissingTxt",
                                           "WheelNamesTxt",
                                           "JobCardTitleTxt",
                                           "JobCardFieldsTxt",
                                           "JobCardOkTxt",
                                           "JobCardTxt",
                                           "JobCardPrintTxt",
                                           "JobCardPdfTxt",
                                           "JobCardNameTxt",
                                           "JobCardFailTxt"};
    const auto &table = carvioTextTable();
    // ASSERT stops here on a different size, since the loop below indexes keys by the table's rows
    // and would run past its end if the table were longer.
    ASSERT_EQ(table.size(), keys.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(table[i].id), i) << keys[i];
        // EXPECT_STREQ compares the characters, where EXPECT_EQ on two char pointers would compare
        // addresses.
        EXPECT_STREQ(table[i].section, "Carvio") << keys[i];
        EXPECT_EQ(table[i].key, keys[i]);
    }
}

// One text in its two states. They can differ: Title gains a blank after TPMS once a file without
// the key has been read, and ResFileInva goes from empty to its message.
struct TextCase
{
    T id;
    const char *startup;
    const char *ifMissing;
};

// Start-up texts, and what a loaded file without the key gives. The file that
// has no key at all here sets nothing but Ver.
TEST(CarvioTexts, StartupAndMissingKeyTexts)
{
    // clang-format off
    const TextCase cases[] = {
        {T::Title,       "TPMS查询系统",  "TPMS 查询系统"},
        {T::SearchTitle, "数据检索查询",  "数据检索查询"},
        {T::CreatDBTxt,  "数据库创建失败！请关闭所有查询后再执行数据整理。",
                         "数据库创建失败！请关闭所有查询后再执行数据整理。"},
        {T::TitleHint,   "请进入菜单[车型库]中进行[整理资料]后,再打开数据检索[查询]",
                         "请进入菜单[车型库]中进行[整理资料]后,再打开数据检索[查询]"},
        {T::ResFileMiss, "资源文件丢失！！", "资源文件丢失！！"},
        {T::ResFileInva, "",              "资源文件不正确！！或者版本不正确！"},
        {T::SheetOfTxt,  "第 %s 个表，共 %s 个", "第 %s 个表，共 %s 个"},
    };
    // clang-format on
    QTemporaryDir dir;
    const QString path = dir.filePath("Empty.lng");
    ASSERT_TRUE(TestSupport::writeFile(path, "[Carvio]\nVer=4.0.7\n"));
    const LanguageFile file(path);
    CarvioTexts texts;
    // The start-up texts are all checked before the first readFrom, because reading replaces them.
    for (const TextCase &c : cases)
        EXPECT_EQ(texts[c.id].toStdString(), c.startup) << texts.entry(c.id).key;
    for (const TextCase &c : cases) {
        texts.readFrom(file, c.id);
        EXPECT_EQ(texts[c.id].toStdString(), c.ifMissing) << texts.entry(c.id).key;
    }
}

// One Title in a file gives the main window and the search window one caption.
TEST(CarvioTexts, OneTitleSetsBothCaptions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("English.lng");
    // Section and key differ from the table in letter case and still match. There is no Ver, and
    // readFrom sets the texts all the same.
    ASSERT_TRUE(TestSupport::writeFile(path, "[carvio]\nTITLE=Sensor Lookup\nWriteTxt=Write\n"));
    const LanguageFile file(path);
    CarvioTexts texts;
    // Title is looked up twice in this loop, once for each id that has it, so the one line in the
    // file reaches both captions.
    for (const CarvioTextEntry &e : carvioTextTable())
        texts.readFrom(file, e.id);
    EXPECT_EQ(texts[T::Title].toStdString(), "Sensor Lookup");
    EXPECT_EQ(texts[T::SearchTitle].toStdString(), "Sensor Lookup");
    EXPECT_EQ(texts[T::WriteTxt].toStdString(), "Write");
    EXPECT_EQ(texts[T::IDTxt].toStdString(), "序号");
}

// One lookup and its answer. An empty caption is what builtInCaption returns for an unknown
// section or name; there is no separate error.
struct CaptionCase
{
    const char *section;
    const char *name;
    const char *caption;
};

// Section and name count together: ToolBrowse has a text in CarvioMDIToolHint but gives nothing
// under CarvioSearch, and ToolExit gives 退出(&X) in the tool section and 退出 in the hint section.
TEST(CarvioCaptions, BuiltInCaptionBySectionAndName)
{
    // clang-format off
    const CaptionCase cases[] = {
        {"CarvioMDIMenu",     "LabMarketClassSelect",      "市场分类选择"},
        {"CarvioMDIMenu",     "MenuModelData",             "车型库(&K)"},
        {"CarvioMDIMenu",     "MenuDataCollation",         "整理资料"},
        {"CarvioMDIMenu",     "N20",                       "-"},
        {"CarvioMDIMenu",     "MenuUserSurvey",            "用户调查(&D)"},
        {"CarvioMDIMenu",     "MenuClose",                 "关闭所有窗口"},
        {"CarvioMDITool",     "ToolAbout",                 "关于(&A)"},
        {"CarvioMDITool",     "ToolSearch",                "查询"},
        {"CarvioMDIToolHint", "ToolBrowse",                "浏览数据"},
        // The search has a caption and no hint.
        {"CarvioMDIToolHint", "ToolSearch",                ""},
        {"CarvioMDIMenuHint", "MenuSearch",                ""},
        {"CarvioMDIToolHint", "ToolExit",                  "退出"},
        {"CarvioSearch",      "LabQueryKeywords",          "查询关键字："},
        {"CarvioSearch",      "ChkGupSearchConditionItem", "按市场分类,按车商,按车型    ,按年份频率    ,"
                                                           "按配件号   ,按印刷号   ,按原厂   ,按学习类型   "},
        {"CarvioSearch",      "FDQuery1OE_Part_Number",    "配件号 OE Part Number"},
        {"CarvioSearch",      "FDQuery1Learn_type",        "学习类型"},
        // Names match in any letter case, as a language file's keys do.
        {"carviomditool",     "TOOLEXIT",                  "退出(&X)"},
        // Unknown, in another section, or a language entry (never looked up).
        {"CarvioMDIMenu",     "MenuNoSuchItem",            ""},
        {"CarvioSearch",      "ToolBrowse",                ""},
        {"CarvioMDIMenu",     "English",                   ""},
        {"Carvio",            "Title",                     ""},
    };
    // clang-format on
    for (const CaptionCase &c : cases)
        EXPECT_EQ(builtInCaption(c.section, c.name).toStdString(), c.caption) << c.section << "/" << c.name;
    // A null section or name gives an empty caption instead of being read as a string.
    EXPECT_TRUE(builtInCaption(nullptr, "MenuExit").isEmpty());
    EXPECT_TRUE(builtInCaption("CarvioMDIMenu", nullptr).isEmpty());

    // Each control once: a second entry would never be found.
    QSet<QString> names;
    // Both parts are lowered because the lookup ignores letter case. Two entries for one control
    // fall together in the set, so 10 entries with one repeated would give 9 names and fail the
    // size check.
    for (const ControlCaption &c : carvioControlCaptions())
        names << QString::fromLatin1(c.section).toLower() + u'/' + QString::fromLatin1(c.name).toLower();
    EXPECT_EQ(names.size(), qsizetype(carvioControlCaptions().size()));
}

// What a language file may name, as "section/key", in any letter case.
QSet<QString> keysOf(const QString &path, const QSet<QString> &sections)
{
    QSet<QString> keys;
    QString section;
    for (QString line : QString::fromUtf8(TestSupport::readFile(path)).split(u'\n')) {
        // Trimming also takes off the carriage return that splitting at line feeds leaves behind.
        line = line.trimmed();
        if (line.startsWith(u'\uFEFF'))
            line.remove(0, 1);
        // A header only switches the section. After [CarvioMDITool], with its lower-case name in
        // sections, a line ToolExit=Exit adds carviomditool/toolexit. The key ends at the first
        // equals sign, so the text may contain more of them.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2).toLower();
        else if (sections.contains(section) && line.contains(u'=') && !line.startsWith(u';'))
            keys << section + u'/' + line.left(line.indexOf(u'=')).trimmed().toLower();
    }
    return keys;
}

// The shipped language file sets every key of the tables, and the tables know
// every key it sets: a misspelt name on either side would leave a caption
// untranslated.
TEST(CarvioCaptions, ShippedLanguageFileMatchesTheTables)
{
#ifdef TPMS_ASSETS_DIR
    const QString path = QStringLiteral(TPMS_ASSETS_DIR "/English.lng");
#else
    // Without the macro the path starts from this source file's folder, tests/viewer/core, and
    // goes up three levels to reach assets. A relative __FILE__ makes it depend on the working
    // directory.
    const QString path = QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath("../../../assets/English.lng");
#endif
    // An absent file would otherwise show up below as a long list of missing keys.
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // Besides the texts, the file's version and the locale of Qt's own texts.
    QSet<QString> expected = {QStringLiteral("carvio/ver"), QStringLiteral("carvio/locale")};
    for (const CarvioTextEntry &e : carvioTextTable())
        expected << QString::fromLatin1(e.section).toLower() + u'/' + QString::fromLatin1(e.key).toLower();
    for (const ControlCaption &c : carvioControlCaptions())
        expected << QString::fromLatin1(c.section).toLower() + u'/' + QString::fromLatin1(c.name).toLower();
    // The names have to be in lower case, because keysOf lowers each header before it looks it up
    // here. Keys in other sections of the file are left out and so do not count as unknown.
    const QSet<QString> found = keysOf(path, {"carvio", "carviomdimenu", "carviomdimenuhint", "carviomditool",
                                              "carviomditoolhint", "carviosearch"});
    // Each difference is joined into one string, so a failure prints the names themselves. Their
    // order can vary from run to run, as a QSet is unordered.
    EXPECT_EQ(QStringList((expected - found).values()).join(u' ').toStdString(), "")
        << "missing from the file";
    EXPECT_EQ(QStringList((found - expected).values()).join(u' ').toStdString(), "")
        << "unknown to the tables";
}

} // namespace
