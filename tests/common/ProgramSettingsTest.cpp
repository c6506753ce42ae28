#include "common/ProgramSettings.h"

#include "common/IniFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramSettings, SettingsFileIsNamedAfterTheExecutable)
{
    EXPECT_EQ(ProgramSettings::settingsPathFor(QStringLiteral("/opt/shop/Carvio")),
              QStringLiteral("/opt/shop/Carvio.ini"));
    EXPECT_EQ(ProgramSettings::settingsPathFor(QStringLiteral("/opt/shop/Burnix.exe")),
              QStringLiteral("/opt/shop/Burnix.ini"));
    QTemporaryDir dir;
    const QString lower = QDir(dir.path()).filePath(QStringLiteral("carvio.INI"));
    ASSERT_TRUE(TestSupport::writeFile(lower, "[System]\r\n"));
    EXPECT_EQ(ProgramSettings::settingsPathFor(QDir(dir.path()).filePath(QStringLiteral("Carvio"))), lower);
}

// The viewer writes the language; the flasher reads it from the viewer's file,
// found in any letter case, and the rest of that file stays as it was.
TEST(ProgramSettings, LanguageIsWrittenByOneAndReadByTheOther)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ProgramSettings::viewerSettingsIn(dir.path()).isEmpty());
    EXPECT_TRUE(ProgramSettings::language(ProgramSettings::viewerSettingsIn(dir.path())).isEmpty());

    const QString ini = QDir(dir.path()).filePath(QStringLiteral("carvio.INI"));
    ASSERT_TRUE(
        TestSupport::writeFile(ini, "; shop settings\r\n[System]\r\nWelcome=Shop\r\n[Search]\r\nCol0=5\r\n"));
    ASSERT_EQ(ProgramSettings::viewerSettingsIn(dir.path()), ini);
    ASSERT_TRUE(ProgramSettings::writeLanguage(ini, QStringLiteral("English")));
    EXPECT_EQ(ProgramSettings::language(ProgramSettings::viewerSettingsIn(dir.path())),
              QStringLiteral("English"));
    const QByteArray text = TestSupport::readFile(ini);
    EXPECT_TRUE(text.startsWith("; shop settings")) << text.constData();
    const IniFile read(ini);
    EXPECT_EQ(read.readString(QStringLiteral("System"), QStringLiteral("Welcome")), QStringLiteral("Shop"));
    EXPECT_EQ(read.readInteger(QStringLiteral("Search"), QStringLiteral("Col0"), 0), 5);

    QString error;
    EXPECT_FALSE(ProgramSettings::writeLanguage(dir.filePath(QStringLiteral("gone/Carvio.ini")),
                                                QStringLiteral("English"), &error));
    EXPECT_FALSE(error.isEmpty());
}
