#include "common/DirListing.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

QStringList names(const QFileInfoList &list)
{
    QStringList out;
    for (const QFileInfo &i : list)
        out << i.fileName();
    return out;
}
} // namespace

TEST(DirListing, OrdersByUpperCasedNameOrdinally)
{
    QTemporaryDir dir;
    for (const char *n : {"b.txt", "A.txt", "_x", "a_2", "Z", ".hidden"})
        touch(dir.filePath(n));
    QDir(dir.path()).mkdir("sub");
    // Upper-cased: "A.TXT" < "A_2" ('.' < '_'), "SUB", "Z", "_X" ('Z' < '_')
    EXPECT_EQ(names(DirListing::entries(dir.path())),
              (QStringList{".hidden", "A.txt", "a_2", "b.txt", "sub", "Z", "_x"}));
    EXPECT_EQ(names(DirListing::entries(dir.path(), DirListing::Kind::Folders)), QStringList{"sub"});
    EXPECT_FALSE(names(DirListing::entries(dir.path(), DirListing::Kind::Files)).contains("sub"));
    EXPECT_TRUE(DirListing::entries(dir.filePath("missing")).isEmpty());
    // The names alone come in the same order.
    for (const DirListing::Kind kind :
         {DirListing::Kind::All, DirListing::Kind::Files, DirListing::Kind::Folders})
        EXPECT_EQ(DirListing::fileNames(dir.path(), kind), names(DirListing::entries(dir.path(), kind)));
    EXPECT_TRUE(DirListing::fileNames(dir.filePath("missing"), DirListing::Kind::Files).isEmpty());
}

TEST(DirListing, FindFilePrefersTheExactNameThenAnyCase)
{
    QTemporaryDir dir;
    touch(dir.filePath("Logo.Jpg"));
    EXPECT_EQ(DirListing::findFile(dir.path(), "Logo.Jpg"), dir.filePath("Logo.Jpg"));
    EXPECT_EQ(DirListing::findFile(dir.path(), "logo.jpg"), dir.filePath("Logo.Jpg"));
    if (TestSupport::kCaseSensitiveNames) {
        touch(dir.filePath("logo.jpg"));
        EXPECT_EQ(DirListing::findFile(dir.path(), "logo.jpg"), dir.filePath("logo.jpg"));
    }
    EXPECT_EQ(DirListing::findFile(dir.path(), "other.jpg"), QString());
    EXPECT_EQ(DirListing::findFile(dir.path(), ""), QString());
    // Only a regular file is found: a FIFO named like one would block its reader.
    if (TestSupport::kHaveFifos) {
        ASSERT_TRUE(TestSupport::makeFifo(dir.filePath("Carvio.dat")));
        EXPECT_EQ(DirListing::findFile(dir.path(), "carvio.dat"), QString());
    }
}

#ifdef Q_OS_UNIX

// File-name text gives every name's bytes back: UTF-8 names are their text,
// other names keep each high byte as a code unit no text holds.
TEST(DirListing, FileNameTextGivesTheBytesBack)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString text; // empty: not the UTF-8 text
    };
    const Case cases[] = {
        {"ascii", "Audi.csv", "Audi.csv"},
        {"utf8", "中国/比亚迪.csv", QString::fromUtf8("中国/比亚迪.csv")},
        {"gbk", "\xD6\xD0\xB9\xFA/\xB1\xC8\xD1\xC7\xB5\xCF.csv", {}},
        {"utf8ThenAStrayByte", "\xE4\xB8\xAD\x80", {}},
        {"highestByte", "\xFF", {}},
    };
    for (const Case &c : cases) {
        const QString text = DirListing::fromNative(c.bytes);
        EXPECT_EQ(DirListing::toNative(text), c.bytes) << c.name;
        if (!c.text.isEmpty())
            EXPECT_EQ(text, c.text) << c.name;
        else
            EXPECT_NE(text, QString::fromUtf8(c.bytes)) << c.name;
    }
    EXPECT_EQ(DirListing::printable(DirListing::fromNative("a\xFF/b\x80")), QStringLiteral("a\\xff/b\\x80"));
}

// Names made on Windows and unpacked as their code page's bytes: a folder and a
// file named in GBK show in GBK and open by their bytes; a name GBK cannot read
// either shows as nothing and comes last.
TEST(DirListing, NamesThatAreNotUtf8ShowInTheCodePage)
{
    QTemporaryDir dir;
    const auto removeRawNames = qScopeGuard([&] { TestSupport::removeTree(dir.path()); });
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArray china("\xD6\xD0\xB9\xFA");         // 中国
    const QByteArray maker("\xB1\xC8\xD1\xC7\xB5\xCF"); // 比亚迪
    ASSERT_EQ(::mkdir(QByteArray(root + china).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QByteArray(root + "\xFF\xFE").constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QByteArray(root + "Zeta").constData(), 0700), 0);
    std::FILE *sheet = std::fopen(QByteArray(root + china + '/' + maker + ".csv").constData(), "w");
    ASSERT_TRUE(sheet);
    std::fclose(sheet);

    const std::vector<DirListing::Name> folders =
        DirListing::names(dir.path(), DirListing::Kind::Folders, "GBK");
    ASSERT_EQ(folders.size(), 3u);
    // Qt can give no path to a name that is not UTF-8: the plain listings leave it out.
    EXPECT_EQ(DirListing::fileNames(dir.path(), DirListing::Kind::Folders), QStringList{"Zeta"});
    EXPECT_EQ(folders[0].shown, QStringLiteral("Zeta"));
    EXPECT_EQ(folders[1].shown, QStringLiteral("中国"));
    EXPECT_EQ(DirListing::toNative(folders[1].name), china);
    EXPECT_EQ(folders[2].shown, QString());
    EXPECT_EQ(DirListing::toNative(folders[2].name), QByteArray("\xFF\xFE"));

    const std::vector<DirListing::Name> files =
        DirListing::names(dir.filePath(folders[1].name), DirListing::Kind::Files, "GBK");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].shown, QStringLiteral("比亚迪.csv"));
    EXPECT_EQ(DirListing::toNative(dir.filePath(folders[1].name) + u'/' + files[0].name),
              root + china + '/' + maker + ".csv");
    EXPECT_TRUE(DirListing::isOrdinaryFile(dir.filePath(folders[1].name) + u'/' + files[0].name));
    // In a code page that reads no such bytes, the name reads in no way.
    EXPECT_EQ(DirListing::shownName(folders[1].name, "UTF-8"), QString());
}

// Only a regular file of a file system that stores files is a file: FIFOs,
// devices, folders and the kernel's files under /proc and /sys, behind a link
// or not, are passed over by the listings and refused by the checks.
TEST(DirListing, KernelFilesFifosAndDevicesAreNoFiles)
{
    QTemporaryDir dir;
    touch(dir.filePath("Plain.csv"));
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("Linked.csv"), dir.filePath("Plain.csv")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("Pipe.csv")).constData(), 0600), 0);
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("PipeLink.csv"), dir.filePath("Pipe.csv")));
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("Null.csv"), QStringLiteral("/dev/null")));
    QStringList refused{dir.filePath("Pipe.csv"), dir.filePath("PipeLink.csv"), dir.filePath("Null.csv"),
                        dir.path()};
#ifdef Q_OS_LINUX
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("Kernel.csv"), TestSupport::endlessKernelFile()));
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("Pagemap.csv"), QStringLiteral("/proc/self/pagemap")));
    ASSERT_TRUE(
        TestSupport::makeSymlink(dir.filePath("Sys.csv"), QStringLiteral("/sys/kernel/uevent_seqnum")));
    refused << dir.filePath("Kernel.csv") << dir.filePath("Pagemap.csv") << dir.filePath("Sys.csv")
            << TestSupport::endlessKernelFile();
#endif
    const QStringList files{"Linked.csv", "Plain.csv"};
    EXPECT_EQ(names(DirListing::entries(dir.path(), DirListing::Kind::Files)), files);
    QStringList listed;
    for (const DirListing::Name &n : DirListing::names(dir.path(), DirListing::Kind::Files, "GBK"))
        listed << n.shown;
    EXPECT_EQ(listed, files);
    EXPECT_EQ(DirListing::fileNames(dir.path(), DirListing::Kind::Files), files);
    for (const QString &path : refused)
        EXPECT_FALSE(DirListing::isOrdinaryFile(path)) << path.toStdString();
    EXPECT_TRUE(DirListing::isOrdinaryFile(dir.filePath("Linked.csv")));
    EXPECT_EQ(DirListing::findFile(dir.path(), "kernel.csv"), QString());

    // A save that renames a file into place takes the place of a file or of
    // nothing, never of a FIFO, a device or a folder.
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("Dangling.csv"), dir.filePath("gone.csv")));
    for (const QString &path : refused)
        EXPECT_FALSE(DirListing::savesOverAFileOrNothing(path)) << path.toStdString();
    for (const char *name : {"Plain.csv", "Linked.csv", "New.csv", "Dangling.csv"})
        EXPECT_TRUE(DirListing::savesOverAFileOrNothing(dir.filePath(QLatin1String(name)))) << name;
}

#endif

namespace {

// Where an export goes and the file it must not replace: the same file however
// the path spells it.
struct SameFileCase
{
    const char *name;
    const char *target;
    const char *file;
    bool same;
    bool sameOnWindows; // names differing in letter case only
    bool needsLinks;
};

class SameFile : public ::testing::TestWithParam<SameFileCase>
{
};

TEST_P(SameFile, FollowsEverySpellingOfOneFile)
{
    const SameFileCase &c = GetParam();
#ifndef Q_OS_UNIX
    if (c.needsLinks)
        GTEST_SKIP() << "links are made here on POSIX systems only";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("logs"));
    touch(dir.filePath("logs/journal.csv"));
    touch(dir.filePath("other.csv"));
#ifdef Q_OS_UNIX
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("link.csv"), dir.filePath("logs/journal.csv")));
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("logsLink"), QStringLiteral("logs")));
    ASSERT_TRUE(TestSupport::makeSymlink(dir.filePath("ahead.csv"), QStringLiteral("logs/new.csv")));
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("logs/journal.csv")).constData(),
                     QFile::encodeName(dir.filePath("hard.csv")).constData()),
              0);
#endif
    const auto path = [&dir](const char *p) { return *p ? dir.filePath(QString::fromUtf8(p)) : QString(); };
#ifdef Q_OS_WIN
    const bool same = c.same || c.sameOnWindows;
#else
    const bool same = c.same;
#endif
    EXPECT_EQ(DirListing::sameFile(path(c.target), path(c.file)), same);
    EXPECT_EQ(DirListing::sameFile(path(c.file), path(c.target)), same);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SameFile,
    ::testing::Values(
        SameFileCase{"samePath", "logs/journal.csv", "logs/journal.csv", true, true, false},
        SameFileCase{"dotsInThePath", "./logs/../logs/./journal.csv", "logs/journal.csv", true, true, false},
        SameFileCase{"anotherFile", "other.csv", "logs/journal.csv", false, false, false},
        SameFileCase{"otherLetterCase", "logs/JOURNAL.csv", "logs/journal.csv", false, true, false},
        SameFileCase{"sameNameElsewhere", "journal.csv", "logs/journal.csv", false, false, false},
        SameFileCase{"noPath", "", "logs/journal.csv", false, false, false},
        SameFileCase{"linkToTheFile", "link.csv", "logs/journal.csv", true, true, true},
        SameFileCase{"throughALinkedFolder", "logsLink/journal.csv", "logs/journal.csv", true, true, true},
        SameFileCase{"hardLink", "hard.csv", "logs/journal.csv", true, true, true},
        SameFileCase{"linkToAFileNotThereYet", "ahead.csv", "logs/new.csv", true, true, true},
        SameFileCase{"fileNotThereYetElsewhere", "new.csv", "logs/new.csv", false, false, false}),
    [](const ::testing::TestParamInfo<SameFileCase> &info) { return std::string(info.param.name); });

} // namespace
