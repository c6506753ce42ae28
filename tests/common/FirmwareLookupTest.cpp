#include "common/FirmwareLookup.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::writeFile;

TEST(FirmwareLookup, FindFirmwareFileByPrefixOrPath)
{
    QTemporaryDir dir;
    for (const char *name : {"ABC123.tphe", "ABD.tphe", "ABC000.tphe"})
        writeFile(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("ABCfolder");
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile("ABC", dir.path()), dir.filePath("ABC000.tphe"));
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile("ABC1", dir.path()), dir.filePath("ABC123.tphe"));
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile("abc", dir.path()), QString());
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile("ABCf", dir.path()), QString()); // folders are skipped
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile("", dir.path()), QString());
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile(dir.filePath("ABD.tphe"), "/nowhere"),
              dir.filePath("ABD.tphe"));
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile(dir.filePath("missing.tphe"), dir.path()), QString());
    // The last of ".", separator and ":" decides: this is a name, matched in the folder.
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile(dir.filePath("ABD"), dir.path()), QString());
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile("ABC", dir.filePath("missing-folder")), QString());
}

// What the firmware folder is: files, or no folder at all.
enum class Shape { Files, Missing, IsAFile, IsAFifo };

struct MarkCase
{
    const char *name;
    Shape shape;
    QString firmware; // the name looked up
    QString expected; // the file found in the folder; empty: none
};

class FirmwareFolder : public ::testing::TestWithParam<MarkCase>
{
};

TEST_P(FirmwareFolder, FindsNamesAsBurnixDoes)
{
    const MarkCase &c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Firmware"));
    switch (c.shape) {
    case Shape::Files:
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Firmware")));
        for (const char *name : {"TPS433C7.tphe", "TPS315A1.tphe", "TPS433B2.tphe", "tps999.tphe"})
            ASSERT_TRUE(writeFile(QDir(folder).filePath(QString::fromUtf8(name)), "x"));
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("TPS777")));
        break;
    case Shape::Missing:
        break;
    case Shape::IsAFile:
        ASSERT_TRUE(writeFile(folder, "TPS433B2"));
        break;
    case Shape::IsAFifo:
        if (!TestSupport::kHaveFifos)
            GTEST_SKIP() << TestSupport::kNoFifos;
        ASSERT_TRUE(TestSupport::makeFifo(folder));
        break;
    }
    const FirmwareLookup::Folder listing(folder);
    const QString expected = c.expected.isEmpty() ? QString() : QDir(folder).filePath(c.expected);
    EXPECT_EQ(listing.find(c.firmware), expected);
    EXPECT_EQ(listing.has(c.firmware), !c.expected.isEmpty());
    // One listing answers as Burnix's own lookup does.
    EXPECT_EQ(listing.find(c.firmware), FirmwareLookup::FindFirmwareFile(c.firmware, folder));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FirmwareFolder,
    ::testing::Values(
        MarkCase{"wholeName", Shape::Files, "TPS433B2", "TPS433B2.tphe"},
        MarkCase{"prefixFirstInListingOrder", Shape::Files, "TPS433", "TPS433B2.tphe"},
        MarkCase{"wholeFileName", Shape::Files, "TPS315A1.tphe", {}}, // a path, from the working folder
        MarkCase{"caseMatters", Shape::Files, "tps433b2", {}},
        MarkCase{"lowerCaseFile", Shape::Files, "tps9", "tps999.tphe"},
        MarkCase{"noSuchFile", Shape::Files, "TPS868", {}},
        MarkCase{"folderIsNoFirmware", Shape::Files, "TPS777", {}},
        MarkCase{"emptyName", Shape::Files, "", {}}, MarkCase{"blankIsAName", Shape::Files, " TPS433B2", {}},
        MarkCase{"missingFolder", Shape::Missing, "TPS433B2", {}},
        MarkCase{"firmwarePathIsAFile", Shape::IsAFile, "TPS433B2", {}},
        MarkCase{"firmwarePathIsAFifo", Shape::IsAFifo, "TPS433B2", {}}),
    [](const ::testing::TestParamInfo<MarkCase> &info) { return std::string(info.param.name); });

TEST(FirmwareLookup, RelativePathsFromTheWorkingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("own.tphe")), "x"));
    const FirmwareLookup::Folder listing(dir.filePath(QStringLiteral("Firmware")), dir.path());
    EXPECT_TRUE(listing.has(QStringLiteral("own.tphe")));
    EXPECT_FALSE(listing.has(QStringLiteral("other.tphe")));
    EXPECT_TRUE(listing.has(dir.filePath(QStringLiteral("own.tphe"))));
}

struct SettingCase
{
    const char *name;
    QByteArray ini;   // empty: no file
    QString expected; // relative: from the program's folder
};

class FirmwarePathSetting : public ::testing::TestWithParam<SettingCase>
{
};

TEST_P(FirmwarePathSetting, ReadAsBurnixReadsIt)
{
    const SettingCase &c = GetParam();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Burnix.ini"));
    if (!c.ini.isEmpty()) {
        ASSERT_TRUE(writeFile(ini, c.ini));
    }
    const QString expected =
        QDir::isAbsolutePath(c.expected) ? c.expected : QDir(dir.path()).filePath(c.expected);
    EXPECT_EQ(FirmwareLookup::firmwarePath(ini, dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FirmwarePathSetting,
    ::testing::Values(SettingCase{"noFile", {}, "Firmware"},
                      SettingCase{"noKey", "[System]\nAutoGen=0\n", "Firmware"},
                      SettingCase{"absolute", "[System]\nFirmwarePath=/abs/fw\n", "/abs/fw"},
                      SettingCase{"otherSection", "[Other]\nFirmwarePath=/abs/fw\n", "Firmware"}),
    [](const ::testing::TestParamInfo<SettingCase> &info) { return std::string(info.param.name); });

} // namespace
