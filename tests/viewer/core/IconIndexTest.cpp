/*
 * Checks the lookup of icon files by base name: in a folder of mixed letter cases, in a missing
 * folder and with no folder at all. The fixture fills a new temporary folder for each of its
 * tests. The index reads the folder in its constructor, so a file written afterwards reaches only
 * an index made later.
 */
#include "viewer/core/IconIndex.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An image folder with icons in several letter cases, a folder and a file
// that only look like icons.
class IconFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("image")));
        // S.ico is there for the "ſ" case: an index that folded case beyond ASCII would answer
        // that name with it. Kia.ico.png ends in png, so asking for Kia must find nothing.
        for (const char *name : {"toyota.ico", "ASIA.ICO", "Ford.Ico", "丰田.ico", "S.ico", "Kia.ico.png"})
            ASSERT_TRUE(TestSupport::writeFile(images() + u'/' + QString::fromUtf8(name), "icon"));
        ASSERT_TRUE(QDir(images()).mkpath(QStringLiteral("Mazda.ico")));
    }
    QString images() const { return m_dir.filePath(QStringLiteral("image")); }
    QString icon(const char *name) const
    {
        // find() answers with native separators, and the tests compare whole path strings.
        return QDir::toNativeSeparators(images() + u'/' + QString::fromUtf8(name));
    }

    QTemporaryDir m_dir;
};

TEST_F(IconFolder, FindsANameInAnyAsciiCase)
{
    const IconIndex index(images());
    struct Case
    {
        const char *base;
        const char *found; // empty: none
    };
    for (const Case &k : std::vector<Case>{{"Toyota", "toyota.ico"},
                                           {"TOYOTA", "toyota.ico"},
                                           {"asia", "ASIA.ICO"},
                                           {"ford", "Ford.Ico"},
                                           {"丰田", "丰田.ico"},
                                           // "ſ" upper-cases to "S" only outside ASCII.
                                           {"ſ", ""},
                                           {"Kia", ""},
                                           {"Mazda", ""},
                                           {"Nissan", ""},
                                           {"", ""}}) {
        const QString want = *k.found ? icon(k.found) : QString();
        EXPECT_EQ(index.find(QString::fromUtf8(k.base)), want) << k.base;
    }
    // Toyota, ASIA, Ford, 丰田 and S make five; Kia.ico.png and the folder Mazda.ico are not
    // counted.
    EXPECT_EQ(index.size(), 5);
}

// The folder is listed once, when the index is made: an icon that comes later
// waits for the next index.
TEST_F(IconFolder, ListsTheFolderOnce)
{
    const IconIndex index(images());
    ASSERT_TRUE(TestSupport::writeFile(images() + QStringLiteral("/Nissan.ico"), "icon"));
    EXPECT_TRUE(index.find(QStringLiteral("Nissan")).isEmpty());
    EXPECT_EQ(IconIndex(images()).find(QStringLiteral("Nissan")), icon("Nissan.ico"));
}

TEST(IconIndex, AMissingFolderHasNoIcons)
{
    QTemporaryDir dir;
    const IconIndex index(dir.filePath(QStringLiteral("image")));
    EXPECT_EQ(index.size(), 0);
    EXPECT_TRUE(index.find(QStringLiteral("Toyota")).isEmpty());
    // An index made without a folder answers like one whose folder is missing.
    EXPECT_TRUE(IconIndex().find(QStringLiteral("Toyota")).isEmpty());
}

} // namespace
