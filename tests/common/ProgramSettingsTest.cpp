/*
 * Checks where the settings file is looked for, how the language passes through it from one
 * program to the other, and which code page it puts in force. The tests write small INI files into
 * temporary folders, call ProgramSettings on them and read the results back, partly through
 * IniFile. The code page is global to the process, so its tests start from a known other page and
 * return to the default afterwards.
 */
#include "common/ProgramSettings.h"

#include "common/CodePage.h"
#include "common/IniFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramSettings, SettingsFileIsNamedAfterTheExecutable)
{
    // A name without extension gets .ini added; with .exe the extension is replaced.
    EXPECT_EQ(ProgramSettings::settingsPathFor(QStringLiteral("/opt/shop/Carvio")),
              QStringLiteral("/opt/shop/Carvio.ini"));
    EXPECT_EQ(ProgramSettings::settingsPathFor(QStringLiteral("/opt/shop/Burnix.exe")),
              QStringLiteral("/opt/shop/Burnix.ini"));
    QTemporaryDir dir;
    // With a file on disk whose name differs only in case, the path found must be that file's real
    // spelling, not a Carvio.ini put together from the executable's name.
    const QString lower = QDir(dir.path()).filePath(QStringLiteral("carvio.INI"));
    ASSERT_TRUE(TestSupport::writeFile(lower, "[System]\r\n"));
    EXPECT_EQ(ProgramSettings::settingsPathFor(QDir(dir.path()).filePath(QStringLiteral("Carvio"))), lower);
}

// The viewer writes the language; the flasher reads it from the viewer's file,
// found in any letter case, and the rest of that file stays as it was.
TEST(ProgramSettings, LanguageIsWrittenByOneAndReadByTheOther)
{
    QTemporaryDir dir;
    // No settings file gives an empty path, and asking for the language of an empty path gives an
    // empty text, so the two calls can be chained without a check between them.
    EXPECT_TRUE(ProgramSettings::viewerSettingsIn(dir.path()).isEmpty());
    EXPECT_TRUE(ProgramSettings::language(ProgramSettings::viewerSettingsIn(dir.path())).isEmpty());

    const QString ini = QDir(dir.path()).filePath(QStringLiteral("carvio.INI"));
    ASSERT_TRUE(
        TestSupport::writeFile(ini, "; shop settings\r\n[System]\r\nWelcome=Shop\r\n[Search]\r\nCol0=5\r\n"));
    ASSERT_EQ(ProgramSettings::viewerSettingsIn(dir.path()), ini);
    ASSERT_TRUE(ProgramSettings::writeLanguage(ini, QStringLiteral("English")));
    EXPECT_EQ(ProgramSettings::language(ProgramSettings::viewerSettingsIn(dir.path())),
              QStringLiteral("English"));
    // Writing the language must not rebuild the file: the comment on top, the other key and the
    // other section are looked up again afterwards.
    const QByteArray text = TestSupport::readFile(ini);
    EXPECT_TRUE(text.startsWith("; shop settings")) << text.constData();
    const IniFile read(ini);
    EXPECT_EQ(read.readString(QStringLiteral("System"), QStringLiteral("Welcome")), QStringLiteral("Shop"));
    EXPECT_EQ(read.readInteger(QStringLiteral("Search"), QStringLiteral("Col0"), 0), 5);

    QString error;
    // The folder "gone" does not exist, so the write fails, returns false and leaves a message in
    // error.
    EXPECT_FALSE(ProgramSettings::writeLanguage(dir.filePath(QStringLiteral("gone/Carvio.ini")),
                                                QStringLiteral("English"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// --- the code page ------------------------------------------------------------------

namespace {

struct CodePageCase
{
    const char *name;
    QByteArray line; // the CodePage line of section System; empty: none
    QByteArray inForce;
    // The rejected value as it stood in the file, for telling the user; empty when the setting was
    // usable or absent.
    QString unknown;
};

class CodePageSettingTest : public testing::TestWithParam<CodePageCase>
{
protected:
    // gtest runs this after a failed ASSERT too, so the code page of one case does not leak into
    // the next test.
    void TearDown() override { CodePage::setCurrent(CodePage::defaultName()); }
};

TEST_P(CodePageSettingTest, KnownOnesAreUsedAndAnUnknownOneIsSaid)
{
    const CodePageCase &c = GetParam();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Carvio.ini"));
    ASSERT_TRUE(TestSupport::writeFile(ini, "[System]\r\n" + c.line + "\r\nWelcome=Shop\r\n"));
    // Whatever was in force before does not count.
    CodePage::setCurrent("Big5");
    const ProgramSettings::CodePageSetting setting = ProgramSettings::useCodePageOf(ini);
    // Compared as std::string so that a failure prints readable names.
    EXPECT_EQ(setting.inForce.toStdString(), c.inForce.toStdString());
    EXPECT_EQ(CodePage::current().toStdString(), c.inForce.toStdString());
    EXPECT_EQ(setting.unknown, c.unknown);
    // The default reads the Chinese cells an unknown name would have garbled.
    if (!c.unknown.isEmpty()) {
        // D6 D0 and B9 FA are the GBK codes of these two characters, so this holds only if the
        // page in force reads them as GBK does.
        EXPECT_EQ(CodePage::toUnicode("\xD6\xD0\xB9\xFA"), QStringLiteral("中国"));
    }
}

// An empty or blank value counts as no setting: the default applies and nothing is reported as
// unknown. A bare number gets a prefix, so 936 becomes CP936. A suffix such as //TRANSLIT, which
// iconv would take as an option, makes the whole value unknown, and it is reported in full, not
// cut down to GBK.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageSettingTest,
    testing::Values(
        CodePageCase{"None", "", CodePage::defaultName(), {}},
        CodePageCase{"Empty", "CodePage=", CodePage::defaultName(), {}},
        CodePageCase{"Blanks", "CodePage=   ", CodePage::defaultName(), {}},
        CodePageCase{"ByName", "CodePage=GBK", "GBK", {}},
        CodePageCase{"ByNumber", "CodePage=936", "CP936", {}},
        CodePageCase{"WithBlanksAround", "CodePage= Big5 ", "Big5", {}},
        CodePageCase{"Unknown", "CodePage=XYZ", CodePage::defaultName(), QStringLiteral("XYZ")},
        CodePageCase{"UnknownNumber", "CodePage=99999", CodePage::defaultName(), QStringLiteral("99999")},
        CodePageCase{"NotAscii", "CodePage=中文", CodePage::defaultName(), QStringLiteral("中文")},
        CodePageCase{"AnOptionOfTheConverter", "CodePage=GBK//TRANSLIT", CodePage::defaultName(),
                     QStringLiteral("GBK//TRANSLIT")}),
    [](const testing::TestParamInfo<CodePageCase> &info) { return std::string(info.param.name); });

} // namespace
