/*
 * Checks when the firmware folder beside Burnix is listed afresh and when the earlier listing is
 * handed back. Each case fills a temporary folder, takes a first listing, makes one change, then
 * takes two more. A fresh listing shows in two ways: the returned value differs from the previous
 * one, and the count kept for that Burnix path goes up. Folder times are set back by hand, because
 * how recently a folder changed decides whether its listing may be reused.
 */
#include "viewer/core/FirmwareCheck.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/time.h>
#endif

#include <gtest/gtest.h>

#include <string>

namespace {

using TestSupport::writeFile;

// Puts a folder's modification time `seconds` back, as if nothing had changed
// in it for that long.
bool backdate(const QString &folder, int seconds)
{
#ifdef Q_OS_UNIX
    // The utimes call takes the access time first and the modification time second; both get the
    // same value here.
    timeval times[2];
    if (gettimeofday(&times[0], nullptr) != 0)
        return false;
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return utimes(QFile::encodeName(folder).constData(), times) == 0;
#else
    // Reporting failure makes the test skip itself on systems without this call.
    Q_UNUSED(folder);
    Q_UNUSED(seconds);
    return false;
#endif
}

// What happens to Burnix's firmware folder between two checks.
enum class Change { None, FileAdded, FileRemoved, OtherFolderSet, ChangedJustNow, FolderGone };

struct ChangeCase
{
    const char *name;
    Change change;
    // Drives two checks: whether the second listing differs from the first, and whether the count
    // reads 2 or 1.
    bool listedAgain;
    bool hasTps315; // the second check's listing has a firmware for "TPS315"
};

class FirmwareCheckTest : public ::testing::TestWithParam<ChangeCase>
{
protected:
    static void SetUpTestSuite() { TestSupport::coreApplication("carvio_core_tests"); }
};

TEST_P(FirmwareCheckTest, ListsAgainOnlyWhenTheFolderChanged)
{
    const ChangeCase &c = GetParam();
    QTemporaryDir dir;
    const QString firmware = dir.filePath(QStringLiteral("Firmware"));
    const QString other = dir.filePath(QStringLiteral("fw"));
    ASSERT_TRUE(QDir().mkpath(firmware));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(writeFile(QDir(firmware).filePath(QStringLiteral("TPS433B2.tphe")), "x"));
    ASSERT_TRUE(writeFile(QDir(other).filePath(QStringLiteral("TPS315A1.tphe")), "x"));
    // This has to follow the writes, since creating a file sets its folder's time to now. With a
    // fresh time the second check would list again even in the "unchanged" case.
    if (!backdate(firmware, 7200) || !backdate(other, 7200))
        GTEST_SKIP() << "a folder's time cannot be set back here";
    // Burnix itself need not be there: its settings and folder are beside it.
    const QString burnix = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Burnix")));

    const FirmwareCheck::Listing first = FirmwareCheck::start(burnix).result();
    ASSERT_TRUE(first);
    // The temporary folder gives each case a Burnix path of its own, so the count starts from
    // nothing.
    EXPECT_EQ(FirmwareCheck::listings(burnix), 1);
    EXPECT_TRUE(first->has(QStringLiteral("TPS433")));
    EXPECT_EQ(FirmwareCheck::last(burnix), first);

    switch (c.change) {
    case Change::None:
        break;
    case Change::FileAdded:
        ASSERT_TRUE(writeFile(QDir(firmware).filePath(QStringLiteral("TPS315A1-v2.tphe")), "x"));
        // One hour back differs from the first listing's two hours, so the change is noticed, yet
        // it is old enough for the third check to reuse the second listing.
        ASSERT_TRUE(backdate(firmware, 3600));
        break;
    case Change::FileRemoved:
        ASSERT_TRUE(QFile::remove(QDir(firmware).filePath(QStringLiteral("TPS433B2.tphe"))));
        ASSERT_TRUE(backdate(firmware, 3600));
        break;
    case Change::OtherFolderSet:
        // The Firmware folder keeps its files and time; the setting alone moves the lookup to fw,
        // where TPS315A1 lies.
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Burnix.ini")), "[System]\nFirmwarePath=fw\n"));
        break;
    case Change::ChangedJustNow:
        ASSERT_TRUE(writeFile(QDir(firmware).filePath(QStringLiteral("TPS315A1-v2.tphe")), "x"));
        break;
    case Change::FolderGone:
        // A missing folder still has to give a listing, one without names, and the third check
        // reuses it.
        ASSERT_TRUE(QDir(firmware).removeRecursively());
        break;
    }
    const FirmwareCheck::Listing second = FirmwareCheck::start(burnix).result();
    ASSERT_TRUE(second);
    EXPECT_EQ(second != first, c.listedAgain);
    EXPECT_EQ(FirmwareCheck::listings(burnix), c.listedAgain ? 2 : 1);
    EXPECT_EQ(second->has(QStringLiteral("TPS315")), c.hasTps315);
    EXPECT_EQ(FirmwareCheck::last(burnix), second);

    // A folder changed just before its listing may change again within its
    // time step unseen: it is listed once more at the next check.
    const FirmwareCheck::Listing third = FirmwareCheck::start(burnix).result();
    EXPECT_EQ(third != second, c.change == Change::ChangedJustNow);
}

INSTANTIATE_TEST_SUITE_P(Changes, FirmwareCheckTest,
                         ::testing::Values(ChangeCase{"unchanged", Change::None, false, false},
                                           ChangeCase{"fileAdded", Change::FileAdded, true, true},
                                           ChangeCase{"fileRemoved", Change::FileRemoved, true, false},
                                           ChangeCase{"otherFolderSet", Change::OtherFolderSet, true, true},
                                           ChangeCase{"changedJustNow", Change::ChangedJustNow, true, true},
                                           ChangeCase{"folderGone", Change::FolderGone, true, false}),
                         [](const ::testing::TestParamInfo<ChangeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
