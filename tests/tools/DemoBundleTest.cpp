// The demo bundle as a user handles it: written by tpms-demo-data, then copied
// to another folder. Its settings name every file relative to the programs'
// folder, so the copy's Carvio finds its welcome page and its Burnix finds the
// device stand-in's link in the copy; and without Carvio.ini no folder of the
// bundle but the catalogue's passes for a market region.

#include "flasher/core/BurnixSettings.h"
#include "flasher/core/ExtraPort.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"
#include "tests/support/flasher/StandIn.h"
#include "viewer/core/CarvioSettings.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/WelcomePage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

class DemoBundle : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // The demo data the tool writes into `folder`, beside the welcome page the
    // build lays out there.
    static void makeBundle(const QString &folder, const QStringList &options = {})
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/Welcome.html"),
                                QDir(folder).filePath(QStringLiteral("Welcome.html"))));
        const ToolRun run = runProgram(QStringLiteral(TPMS_DEMO_DATA_PATH), options + QStringList{folder});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0) << describe(run).toStdString();
    }

    // Copies the folder's files and folders, as a user copies the bundle.
    static void copyFolder(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = QDir(to).filePath(QDir(from).relativeFilePath(file));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
            ASSERT_TRUE(QFile::copy(file, copy)) << copy.toStdString();
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(DemoBundle, ACopyFindsItsWelcomePageAndItsDevice)
{
    const QString made = path(QStringLiteral("build/bundle"));
    makeBundle(made);
    const QString copy = path(QStringLiteral("shop/TPMS tools"));
    copyFolder(made, copy);
    ASSERT_TRUE(QDir(path(QStringLiteral("build"))).removeRecursively());

    // Carvio's welcome page, named relative to its folder.
    const CarvioSettings carvio = CarvioSettings::read(QDir(copy).filePath("Carvio.ini"), copy);
    EXPECT_EQ(carvio.WelcomePage, QStringLiteral("Welcome.html"));
    const QUrl page = WelcomePage::addressUrl(carvio.WelcomePage, copy);
    EXPECT_EQ(page, QUrl::fromLocalFile(QDir(copy).filePath("Welcome.html")));
    EXPECT_TRUE(QFileInfo(page.toLocalFile()).isFile());

    // Burnix's port: the stand-in's link in the copy.
    const BurnixSettings burnix = BurnixSettings::read(QDir(copy).filePath("Burnix.ini"), copy);
    ASSERT_EQ(burnix.ExtraPorts, QStringList{QStringLiteral("demo-device")});
    const QString link = QDir(copy).filePath(QStringLiteral("demo-device"));
    EXPECT_EQ(ExtraPort::path(burnix.ExtraPorts[0], burnix.ProgramFolder), link);

    // The flasher's core finds the device there, started from another folder.
    StandIn standIn({}, {QStringLiteral("--link"), link});
    ASSERT_FALSE(standIn.port().isEmpty());
    const QString flash = QStringLiteral(TPMS_FLASH_PATH);
    const ToolRun ports =
        runProgram(flash, {QStringLiteral("ports"), QStringLiteral("--dir"), copy}, m_dir.path());
    ASSERT_EQ(ports.exitCode, 0) << describe(ports).toStdString();
    EXPECT_EQ(outLines(ports).value(outLines(ports).size() - 1), link);
    const ToolRun connect =
        runProgram(flash, {QStringLiteral("connect"), QStringLiteral("--dir"), copy}, m_dir.path());
    EXPECT_EQ(connect.exitCode, 0) << describe(connect).toStdString();
    EXPECT_TRUE(connect.out.contains(link + QStringLiteral("连接到TPMS刷机设备")))
        << connect.out.toStdString();
}

// Without Carvio.ini, the folders of the bundle that are no market regions
// are those the default ExcludeDir names.
TEST_F(DemoBundle, WithoutSettingsOnlyTheCatalogueIsRegions)
{
    const QString bundle = path(QStringLiteral("bundle"));
    makeBundle(bundle);
    ASSERT_TRUE(QFile::remove(QDir(bundle).filePath("Carvio.ini")));
    const CarvioSettings settings = CarvioSettings::read(QDir(bundle).filePath("Carvio.ini"), bundle);
    Catalogue catalogue;
    catalogue.SearDirCreat(bundle, settings.ExcludeDir, {QStringLiteral(".CSV")});
    QStringList regions;
    for (int k = 1; k <= catalogue.DataDirCount(); ++k)
        regions << catalogue.region(k).DirName;
    EXPECT_EQ(regions, (QStringList{"Europe", "North America", "中国"}));
}

// Settings that an earlier demo wrote with absolute paths into the bundle get
// the relative names; whatever else the files hold stays.
TEST_F(DemoBundle, EarlierAbsolutePathsBecomeRelative)
{
    const QString bundle = path(QStringLiteral("bundle"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    const QByteArray folder = QDir::toNativeSeparators(bundle).toUtf8();
    ASSERT_TRUE(writeFile(QDir(bundle).filePath("Burnix.ini"),
                          "[System]\r\nAutoGen=0\r\n; the stand-in\r\nExtraPorts=" + folder +
                              "/demo-device\r\nJournal=journal.csv\r\n"));
    ASSERT_TRUE(writeFile(QDir(bundle).filePath("Carvio.ini"),
                          "\xEF\xBB\xBF[System]\r\nWelcome=Shop 42\r\nWelcomePage=" + folder +
                              "/welcome/index.html\r\nExcludeDir=image,Firmware,welcome\r\n"));
    makeBundle(bundle);

    const BurnixSettings burnix = BurnixSettings::read(QDir(bundle).filePath("Burnix.ini"), bundle);
    EXPECT_EQ(burnix.ExtraPorts, QStringList{QStringLiteral("demo-device")});
    EXPECT_FALSE(burnix.AutoGen);
    EXPECT_EQ(burnix.Journal, QDir(bundle).filePath("journal.csv"));
    EXPECT_TRUE(readFile(QDir(bundle).filePath("Burnix.ini")).contains("; the stand-in"));
    const CarvioSettings carvio = CarvioSettings::read(QDir(bundle).filePath("Carvio.ini"), bundle);
    EXPECT_EQ(carvio.WelcomePage, QStringLiteral("Welcome.html"));
    EXPECT_EQ(carvio.Welcome, QStringLiteral("Shop 42"));
    EXPECT_EQ(carvio.ExcludeDir, (QStringList{"image", "Firmware", "welcome"}));
}

// A path the user chose is the user's: the demo leaves it alone.
TEST_F(DemoBundle, OtherPathsStay)
{
    const QString bundle = path(QStringLiteral("bundle"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    const QByteArray burnix = "[System]\r\nExtraPorts=/dev/ttyUSB3\r\n";
    const QByteArray carvio = "[System]\r\nWelcomePage=https://shop.example/\r\n";
    ASSERT_TRUE(writeFile(QDir(bundle).filePath("Burnix.ini"), burnix));
    ASSERT_TRUE(writeFile(QDir(bundle).filePath("Carvio.ini"), carvio));
    makeBundle(bundle);
    EXPECT_EQ(readFile(QDir(bundle).filePath("Burnix.ini")), burnix);
    EXPECT_EQ(readFile(QDir(bundle).filePath("Carvio.ini")), carvio);
}

// The Windows bundle names its page as the Linux one does, keeps its Qt
// folders out of the market regions, and leaves the ports to the system's list.
TEST_F(DemoBundle, TheWindowsBundleNamesItsPageRelatively)
{
    const QString bundle = path(QStringLiteral("bundle"));
    makeBundle(bundle, {QStringLiteral("--windows")});
    const CarvioSettings carvio = CarvioSettings::read(QDir(bundle).filePath("Carvio.ini"), bundle);
    EXPECT_EQ(carvio.WelcomePage, QStringLiteral("Welcome.html"));
    EXPECT_EQ(carvio.BurnixExe, QStringLiteral("Burnix.exe"));
    EXPECT_EQ(carvio.ExcludeDir, (QStringList{"image", "Firmware", "plugins", "translations"}));
    const BurnixSettings burnix = BurnixSettings::read(QDir(bundle).filePath("Burnix.ini"), bundle);
    EXPECT_TRUE(burnix.ExtraPorts.isEmpty());
}

} // namespace
