#include "common/DirListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
}

TEST(DirListing, FindFilePrefersTheExactNameThenAnyCase)
{
    QTemporaryDir dir;
    touch(dir.filePath("Logo.Jpg"));
    EXPECT_EQ(DirListing::findFile(dir.path(), "Logo.Jpg"), dir.filePath("Logo.Jpg"));
    EXPECT_EQ(DirListing::findFile(dir.path(), "logo.jpg"), dir.filePath("Logo.Jpg"));
    touch(dir.filePath("logo.jpg"));
    EXPECT_EQ(DirListing::findFile(dir.path(), "logo.jpg"), dir.filePath("logo.jpg"));
    EXPECT_EQ(DirListing::findFile(dir.path(), "other.jpg"), QString());
    EXPECT_EQ(DirListing::findFile(dir.path(), ""), QString());
    // Only a regular file is found: a FIFO named like one would block its reader.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("Carvio.dat")).constData(), 0600), 0);
    EXPECT_EQ(DirListing::findFile(dir.path(), "carvio.dat"), QString());
}
