#include "viewer/core/Catalogue.h"

#include "common/CodePage.h"
#include "common/DirListing.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetFile.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QStringList kExclude{QStringLiteral("image"), QStringLiteral("Firmware")};
const QStringList kExtensions{QStringLiteral(".CSV")};

// Lists as standard strings, so that a failure prints the entries.
std::vector<std::string> utf8(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// A program folder to scan.
class CatalogueTree : public testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    void folder(const QString &relative) { ASSERT_TRUE(QDir(m_dir.path()).mkpath(relative)); }
    void file(const QString &relative) { ASSERT_TRUE(TestSupport::writeFile(path(relative), "x")); }
    void fifo(const QString &relative)
    {
#ifdef Q_OS_UNIX
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(relative)).constData(), 0600), 0);
#else
        Q_UNUSED(relative);
#endif
    }

    Catalogue scan() const
    {
        Catalogue c;
        c.SearDirCreat(m_dir.path(), kExclude, kExtensions);
        return c;
    }

    static QStringList regions(const Catalogue &c)
    {
        QStringList out;
        for (int k = 1; k <= c.DataDirCount(); ++k)
            out << c.region(k).DirName;
        return out;
    }

    static QStringList makers(const Catalogue &c, int k)
    {
        QStringList out;
        const TTpmsDataDir &region = c.region(k);
        for (int n = 1; n <= region.ExcelFileNum; ++n)
            out << region.FileList.at(size_t(n)).FileName;
        return out;
    }

    QTemporaryDir m_dir;
};

// Folders named in the exclusion list are not regions, in that exact case only;
// files and the listing's own "." and ".." are never regions. Regions come in
// listing order (upper-cased names compared).
TEST_F(CatalogueTree, RegionsAreTheFoldersNotExcludedInExactCase)
{
    if (!TestSupport::kCaseSensitiveNames)
        GTEST_SKIP() << TestSupport::kCaseInsensitiveNames;
    for (const char *name : {"image", "Firmware", "IMAGE", "firmware", "europe", "Asia", "~Old", ".hidden"})
        folder(name);
    file("readme.txt");
    file("Carvio.ini");
    const Catalogue c = scan();
    EXPECT_EQ(utf8(regions(c)),
              (std::vector<std::string>{".hidden", "Asia", "europe", "firmware", "IMAGE", "~Old"}));
    ASSERT_EQ(c.DataDirs().size(), 7u);
    EXPECT_TRUE(c.DataDirs()[0].DirName.isEmpty());
    for (int k = 1; k <= c.DataDirCount(); ++k) {
        EXPECT_TRUE(c.region(k).ShowFlag);
        // A region without sheets is still a region, with an empty file list.
        EXPECT_EQ(c.region(k).ExcelFileNum, 0);
        EXPECT_EQ(c.region(k).FileList.size(), 1u);
    }
}

// Only regular files whose extension, upper-cased in ASCII, is ".CSV" and whose
// name without it is neither empty nor begins with "~".
TEST_F(CatalogueTree, MakerFilesAreTheCsvFilesWithAName)
{
    folder("Asia");
    for (const char *name : {"Toyota.csv", "Ford.CSV", "~Temp.csv", "readme.txt", "Old.csv.bak", ".csv",
                             "CSV", "Kia.cSv", "Mazda.csv~", "Odd.cſv"})
        file(QStringLiteral("Asia/") + QString::fromUtf8(name));
    folder("Asia/Folder.csv");
    fifo("Asia/Pipe.csv");

    const Catalogue c = scan();
    ASSERT_EQ(c.DataDirCount(), 1);
    EXPECT_EQ(utf8(makers(c, 1)), (std::vector<std::string>{"Ford", "Kia", "Toyota"}));
    const TTpmsDataDir &asia = c.region(1);
    EXPECT_EQ(asia.ExcelFileNum, 3);
    ASSERT_EQ(asia.FileList.size(), 4u);
    EXPECT_TRUE(asia.FileList[0].PathFilename.isEmpty());
    const TFileData &ford = asia.FileList[1];
    EXPECT_EQ(ford.PathFilename, QDir::toNativeSeparators(path("Asia/Ford.CSV")));
    EXPECT_FALSE(ford.DecFlag);
    EXPECT_FALSE(ford.IsCreat);
}

#ifdef Q_OS_UNIX
// An archive made on Windows unpacks its names as the code page's bytes: such a
// region and sheet show as GBK reads them, and the sheet opens by its bytes.
// A folder, or a file named like a sheet, that reads in no way is passed over
// and named once; other files are not named at all. Links to kernel files and
// FIFOs named like sheets are no sheets.
TEST_F(CatalogueTree, NamesInTheCodePageShowAndTheUnreadableAreNamed)
{
    CodePage::setCurrent("GBK");
    const auto removeRawNames = qScopeGuard([&] { TestSupport::removeTree(m_dir.path()); });
    const QByteArray root = QFile::encodeName(m_dir.path()) + '/';
    const QByteArray china("\xD6\xD0\xB9\xFA");           // 中国
    const QByteArray byd("\xB1\xC8\xD1\xC7\xB5\xCF.csv"); // 比亚迪.csv
    ASSERT_EQ(::mkdir(QByteArray(root + china).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QByteArray(root + "\xFF\xFF").constData(), 0700), 0);
    folder("Europe");
    ASSERT_TRUE(TestSupport::writeFile(path("Europe/Audi.csv"), "ID,A\n1,41H\n"));
    for (const QByteArray &name : {byd, QByteArray("\xFF\xFE.csv"), QByteArray("\xFF\xFE.txt")}) {
        std::FILE *f = std::fopen(QByteArray(root + china + '/' + name).constData(), "w");
        ASSERT_TRUE(f);
        std::fputs("ID,A\n1,41H\n", f);
        std::fclose(f);
    }
#ifdef Q_OS_LINUX
    ASSERT_TRUE(TestSupport::makeSymlink(path("Europe/Kernel.csv"), TestSupport::endlessKernelFile()));
#endif
    fifo("Europe/Pipe.csv");

    const Catalogue c = scan();
    EXPECT_EQ(utf8(regions(c)), (std::vector<std::string>{"Europe", "中国"}));
    EXPECT_EQ(utf8(makers(c, 1)), std::vector<std::string>{"Audi"});
    EXPECT_EQ(utf8(makers(c, 2)), std::vector<std::string>{"比亚迪"});
    const TFileData &sheet = c.region(2).FileList.at(1);
    EXPECT_EQ(DirListing::toNative(sheet.PathFilename), root + china + '/' + byd);
    const SheetData data = SheetFile::OpenCSVFile(sheet.PathFilename, false, QStringLiteral("序号"));
    EXPECT_TRUE(data.opened) << data.error.toStdString();
    EXPECT_EQ(data.records, 2);
    EXPECT_EQ(c.find(QStringLiteral("中国"), QStringLiteral("比亚迪")), std::make_pair(2, 1));

    QStringList passed;
    for (const QString &p : c.passedOver())
        passed << DirListing::printable(p);
    EXPECT_EQ(utf8(passed),
              (std::vector<std::string>{
                  (m_dir.path() + QStringLiteral("/\\xff\\xff")).toStdString(),
                  (m_dir.path() + QStringLiteral("/\\xd6\\xd0\\xb9\\xfa/\\xff\\xfe.csv")).toStdString()}));
}
#endif

// The root with or without its final separator gives the same paths.
TEST_F(CatalogueTree, RootWithOrWithoutSeparator)
{
    folder("Asia");
    file("Asia/Toyota.csv");
    for (const QString &root : {m_dir.path(), m_dir.path() + QDir::separator()}) {
        Catalogue c;
        c.SearDirCreat(root, kExclude, kExtensions);
        ASSERT_NE(c.file(1, 1), nullptr) << root.toStdString();
        EXPECT_EQ(c.file(1, 1)->PathFilename, QDir::toNativeSeparators(path("Asia/Toyota.csv")));
    }
}

// Beyond 100 regions and 1000 sheets per region, entries are dropped: the last
// ones in listing order.
TEST_F(CatalogueTree, TheHundredAndFirstRegionAndThousandAndFirstFileAreIgnored)
{
    for (int k = 1; k <= Catalogue::kMaxRegions + 1; ++k)
        folder(QStringLiteral("R%1").arg(k, 3, 10, QLatin1Char('0')));
    for (int n = 1; n <= Catalogue::kMaxFiles + 1; ++n)
        file(QStringLiteral("R001/M%1.csv").arg(n, 4, 10, QLatin1Char('0')));

    const Catalogue c = scan();
    ASSERT_EQ(c.DataDirCount(), Catalogue::kMaxRegions);
    EXPECT_EQ(c.region(Catalogue::kMaxRegions).DirName, QStringLiteral("R100"));
    EXPECT_EQ(c.region(1).ExcelFileNum, Catalogue::kMaxFiles);
    EXPECT_EQ(c.file(1, Catalogue::kMaxFiles)->FileName, QStringLiteral("M1000"));
    EXPECT_EQ(c.find(QStringLiteral("R001"), QStringLiteral("M1001")), (std::pair<int, int>{0, 0}));
}

TEST_F(CatalogueTree, MissingRootGivesNoRegionsAndARescanStartsAfresh)
{
    folder("Asia");
    Catalogue c = scan();
    EXPECT_EQ(c.DataDirCount(), 1);
    c.SearDirCreat(path("missing"), kExclude, kExtensions);
    EXPECT_EQ(c.DataDirCount(), 0);
    EXPECT_EQ(c.DataDirs().size(), 1u);
}

// A pair names a maker file only inside the table; IsCreat is the one field
// that changes after the scan.
TEST_F(CatalogueTree, FileSetCreatedAndFindStayInsideTheTable)
{
    folder("Asia");
    folder("Europe");
    file("Asia/Toyota.csv");
    file("Europe/Ford.csv");
    file("Europe/Toyota.csv");
    Catalogue c = scan();

    EXPECT_EQ(c.find(QStringLiteral("Europe"), QStringLiteral("Toyota")), (std::pair<int, int>{2, 2}));
    EXPECT_EQ(c.find(QStringLiteral("Asia"), QStringLiteral("Toyota")), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(c.find(QStringLiteral("asia"), QStringLiteral("Toyota")), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(c.find(QStringLiteral("Asia"), QStringLiteral("Ford")), (std::pair<int, int>{0, 0}));

    for (auto [k, n] : {std::pair{0, 1}, {1, 0}, {1, 2}, {3, 1}, {-1, -1}}) {
        EXPECT_EQ(c.file(k, n), nullptr) << k << "," << n;
        EXPECT_FALSE(c.setCreated(k, n, true)) << k << "," << n;
    }
    EXPECT_TRUE(c.setCreated(2, 2, true));
    EXPECT_TRUE(c.file(2, 2)->IsCreat);
    EXPECT_FALSE(c.file(1, 1)->IsCreat);
    EXPECT_TRUE(c.setCreated(2, 2, false));
    EXPECT_FALSE(c.file(2, 2)->IsCreat);
}

// Icons are found whatever the letter case of their name, ASCII letters only;
// folders and missing folders give none.
TEST_F(CatalogueTree, IconsAreFoundInAnyAsciiCase)
{
    folder("image");
    for (const char *name : {"toyota.ico", "ASIA.ICO", "Ford.Ico", "丰田.ico", "S.ico", "Kia.ico.png"})
        file(QStringLiteral("image/") + QString::fromUtf8(name));
    folder("image/Mazda.ico");
    const QString images = path("image");
    struct Case
    {
        const char *base;
        const char *found; // empty: none
    };
    for (const Case &k : std::vector<Case>{{"Toyota", "toyota.ico"},
                                           {"Asia", "ASIA.ICO"},
                                           {"ford", "Ford.Ico"},
                                           {"丰田", "丰田.ico"},
                                           // "ſ" upper-cases to "S" outside ASCII.
                                           {"ſ", ""},
                                           {"Kia", ""},
                                           {"Mazda", ""},
                                           {"Nissan", ""}}) {
        const QString want =
            *k.found ? QDir::toNativeSeparators(images + u'/' + QString::fromUtf8(k.found)) : QString();
        EXPECT_EQ(CatalogueNames::findIcon(images, QString::fromUtf8(k.base)), want) << k.base;
    }
    EXPECT_TRUE(CatalogueNames::findIcon(path("missing"), QStringLiteral("Toyota")).isEmpty());
}

TEST(CatalogueNames, ExtractFileNameNoExtCutsAtTheLastDotSeparatorOrColon)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"Toyota.csv", "Toyota"}, {"Old.csv.bak", "Old.csv"}, {".csv", ""}, {"NoExtension", ""}, {"a:b", "a"},
        {"dir.x/file", "dir.x"},  {"dir/f.csv", "dir/f"},     {"", ""},
    };
    for (const auto &[name, want] : cases)
        EXPECT_EQ(CatalogueNames::ExtractFileNameNoExt(QString::fromUtf8(name)).toStdString(), want) << name;
}

TEST(CatalogueNames, ExtIsIncludeComparesExactly)
{
    EXPECT_TRUE(CatalogueNames::ExtIsInclude(QStringLiteral("image"), kExclude));
    EXPECT_FALSE(CatalogueNames::ExtIsInclude(QStringLiteral("Image"), kExclude));
    EXPECT_FALSE(CatalogueNames::ExtIsInclude(QStringLiteral("image "), kExclude));
    EXPECT_FALSE(CatalogueNames::ExtIsInclude(QString(), {}));
}

TEST_F(CatalogueTree, PathKindTellsFoldersFromRegularFiles)
{
    folder("Asia");
    file("Asia/Toyota.csv");
    fifo("Pipe");
    EXPECT_EQ(CatalogueNames::PathKind(path("Asia")), 1);
    EXPECT_EQ(CatalogueNames::PathKind(path("Asia/Toyota.csv")), 2);
    EXPECT_EQ(CatalogueNames::PathKind(path("missing")), 0);
#ifdef Q_OS_UNIX
    EXPECT_EQ(CatalogueNames::PathKind(path("Pipe")), 0);
#endif
}

} // namespace
