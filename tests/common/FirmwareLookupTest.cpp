#include "common/FirmwareLookup.h"

#include "common/DirListing.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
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

// Names whose code-unit order differs from the folder's listing order, which
// sets letters apart only by their upper case: a name is the first file in
// listing order that it begins, however the files sort otherwise.
struct OrderCase
{
    const char *name;
    QString firmware; // the name looked up
    QString expected; // empty: none
};

class ListingOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(ListingOrder, FirstFileInListingOrder)
{
    const OrderCase &c = GetParam();
    QTemporaryDir dir;
    // In listing order: TPSa1, TPSB1, tPsb2, TPSb3, TPSc, TPS_x, TPS~ (by the
    // upper case, where "_" comes after the letters); by code units "TPSB1"
    // and "TPS_x" come before "TPSa1", and "tPsb2" after them all.
    for (const char *name : {"TPSb3.tphe", "TPSB1.tphe", "TPSa1.tphe", "tPsb2.tphe", "TPSc", "TPS_x", "TPS~"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromUtf8(name)), "x"));
    const FirmwareLookup::Folder listing(dir.path());
    EXPECT_EQ(listing.size(), 7);
    const QString expected = c.expected.isEmpty() ? QString() : dir.filePath(c.expected);
    EXPECT_EQ(listing.find(c.firmware), expected);
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile(c.firmware, dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ListingOrder,
    ::testing::Values(OrderCase{"severalFirstListed", "TPS", "TPSa1.tphe"},
                      OrderCase{"upperCaseOnly", "TPSB", "TPSB1.tphe"},
                      OrderCase{"lowerCaseOnly", "TPSb", "TPSb3.tphe"},
                      OrderCase{"otherCaseElsewhere", "tPs", "tPsb2.tphe"},
                      OrderCase{"exactWholeName", "TPSc", "TPSc"},
                      OrderCase{"longerThanAnyFile", "TPSc1", {}}, OrderCase{"betweenTwoFiles", "TPSa2", {}},
                      OrderCase{"lastByCodeUnits", "TPS~", "TPS~"}, OrderCase{"beforeEveryFile", "A", {}},
                      OrderCase{"afterEveryFile", "zz", {}}, OrderCase{"empty", "", {}}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

// Many files and names against the plain rule, a walk through the listing.
TEST(FirmwareLookup, ManyNamesAnswerAsTheListingWalked)
{
    QTemporaryDir dir;
    // Stems alike but for their letter case, so that code-unit order and
    // listing order part ways.
    const QStringList stems{"TPS", "tps", "Tps", "tPs", "A", "a_", "Z~"};
    for (int i = 0; i < 300; ++i) {
        const QString name = stems[i % stems.size()] + QString::number(i * 7919 % 1000, 36);
        ASSERT_TRUE(writeFile(dir.filePath(name + (i % 2 ? QStringLiteral(".tphe") : QString())), "x"));
    }
    const FirmwareLookup::Folder listing(dir.path());
    QStringList files;
    for (const QFileInfo &entry : DirListing::entries(dir.path(), DirListing::Kind::Files))
        files << entry.fileName();
    ASSERT_EQ(listing.size(), files.size());
    const auto walked = [&](const QString &name) {
        for (const QString &file : files) {
            if (file.startsWith(name))
                return dir.filePath(file);
        }
        return QString();
    };
    int found = 0;
    for (const QString &stem : stems + QStringList{"T", "t", "TPs", "B", "a"}) {
        for (int n = 0; n < 60; ++n) {
            const QString name = n == 0 ? stem : stem + QString::number(n, 36);
            EXPECT_EQ(listing.find(name).toStdString(), walked(name).toStdString()) << name.toStdString();
            found += !walked(name).isEmpty();
        }
    }
    EXPECT_GT(found, 100); // the names do reach files
}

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
