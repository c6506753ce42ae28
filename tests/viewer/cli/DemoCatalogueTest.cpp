// The demo catalogue as Carvio sees it: tpms-demo-data writes a bundle folder and
// tpms-catalog reads it back.

#include "CatalogCliRun.h"

#include "common/DirListing.h"
#include "tests/support/TestFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

using namespace CatalogCliTest;

class DemoCatalogue : public CatalogCli
{
protected:
    void SetUp() override
    {
        CatalogCli::SetUp();
        // The bundle's welcome page lies beside the regions.
        write(QStringLiteral("Welcome.html"), "<html></html>");
        generate(folder(), 0);
    }

    // The demo data of the tool's `run`th run in `bundle`. A cross build's
    // runs were made before the test, by the build machine's tool.
    static void generate(const QString &bundle, int run)
    {
#ifdef TPMS_DEMO_DATA_WRITTEN
        const QDir written(QStringLiteral(TPMS_DEMO_DATA_WRITTEN "/%1").arg(run));
        ASSERT_TRUE(written.exists()) << written.path().toStdString();
        QDirIterator it(written.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = QDir(bundle).filePath(written.relativeFilePath(file));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
            QFile::remove(copy);
            ASSERT_TRUE(QFile::copy(file, copy)) << copy.toStdString();
        }
#else
        Q_UNUSED(run);
        const ToolRun ran = runProgram(QStringLiteral(TPMS_DEMO_DATA_PATH), {bundle});
        ASSERT_TRUE(ran.finished);
        ASSERT_EQ(ran.exitCode, 0) << describe(ran).toStdString();
#endif
    }

    QJsonObject json(const QStringList &args) const
    {
        const ToolRun run = runCatalog(withDir(args + QStringList{QStringLiteral("--json")}));
        EXPECT_EQ(run.exitCode, 0) << describe(run).toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }

    // Every file under the folder with its bytes, by relative path.
    static QMap<QString, QByteArray> files(const QString &root, const QStringList &suffixes)
    {
        QMap<QString, QByteArray> map;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            for (const QString &suffix : suffixes) {
                if (file.endsWith(suffix))
                    map.insert(QDir(root).relativeFilePath(file), TestSupport::readFile(file));
            }
        }
        return map;
    }
};

// Three regions, one of them Chinese, of eight to twelve makers in all, each
// with its icon; the other folders of the bundle are no regions.
TEST_F(DemoCatalogue, hasThreeRegionsOfMakersWithIcons)
{
    const QJsonArray regions = json({QStringLiteral("regions")}).value(QStringLiteral("regions")).toArray();
    QStringList names;
    int makers = 0;
    for (const QJsonValue &value : regions) {
        const QJsonObject region = value.toObject();
        const QString name = region.value(QStringLiteral("name")).toString();
        names << name;
        EXPECT_FALSE(region.value(QStringLiteral("makers")).toArray().isEmpty()) << name.toStdString();
        EXPECT_FALSE(
            DirListing::findFile(path(QStringLiteral("image")), name + QStringLiteral(".ico")).isEmpty())
            << name.toStdString();
        for (const QJsonValue &maker : region.value(QStringLiteral("makers")).toArray()) {
            ++makers;
            const QByteArray icon = TestSupport::readFile(
                path(QStringLiteral("image/") + maker.toString() + QStringLiteral(".ico")));
            EXPECT_TRUE(icon.startsWith(QByteArray("\0\0\1\0", 4))) << maker.toString().toStdString();
        }
    }
    EXPECT_EQ(names, (QStringList{"Europe", "North America", "中国"}));
    EXPECT_GE(makers, 8);
    EXPECT_LE(makers, 12);
}

// A few hundred plausible rows per maker, each naming a demo firmware first, so
// that a hand-off from any row loads one in Burnix.
TEST_F(DemoCatalogue, sheetsNameTheDemoFirmware)
{
    QStringList firmware;
    for (const QFileInfo &file :
         DirListing::entries(path(QStringLiteral("Firmware")), DirListing::Kind::Files))
        firmware << file.fileName();
    ASSERT_EQ(firmware.size(), 3);

    static const QRegularExpression years(QStringLiteral("^(\\d{4})-(\\d{4}) (315|433)MHz$"));
    const QStringList learnTypes{"自学习", "OBD", "手动"};
    bool chinese = false;
    const QJsonArray regions = json({QStringLiteral("regions")}).value(QStringLiteral("regions")).toArray();
    for (const QJsonValue &value : regions) {
        const QJsonObject region = value.toObject();
        for (const QJsonValue &maker : region.value(QStringLiteral("makers")).toArray()) {
            const QString name = region.value(QStringLiteral("name")).toString() + u'/' + maker.toString();
            SCOPED_TRACE(name.toStdString());
            const QJsonObject sheet = json({QStringLiteral("sheet"), name});
            EXPECT_EQ(sheet.value(QStringLiteral("header")).toArray().at(0).toString(),
                      QStringLiteral("序号"));
            const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
            EXPECT_GE(rows.size(), 150);
            for (qsizetype r = 0; r < rows.size(); ++r) {
                const QJsonArray row = rows.at(r).toArray();
                ASSERT_EQ(row.size(), 7);
                EXPECT_EQ(row.at(0).toString(), QString::number(r + 1));
                for (const int column : {1, 3, 5, 6})
                    EXPECT_FALSE(row.at(column).toString().isEmpty()) << r << ' ' << column;
                const QRegularExpressionMatch match = years.match(row.at(2).toString());
                ASSERT_TRUE(match.hasMatch()) << row.at(2).toString().toStdString();
                EXPECT_LE(match.captured(1).toInt(), match.captured(2).toInt());
                // The first firmware name fits the row's frequency.
                const QString first = row.at(3).toString().section(u'/', 0, 0);
                EXPECT_TRUE(first.startsWith(QStringLiteral("TPS") + match.captured(3)))
                    << first.toStdString();
                EXPECT_EQ(
                    firmware.filter(QRegularExpression(u'^' + QRegularExpression::escape(first))).size(), 1)
                    << first.toStdString();
                EXPECT_TRUE(learnTypes.contains(row.at(6).toString())) << row.at(6).toString().toStdString();
                chinese =
                    chinese || row.at(5).toString().contains(QRegularExpression(QStringLiteral("\\p{Han}")));
            }
        }
    }
    EXPECT_TRUE(chinese) << "no sensor maker with a Chinese name";
}

// The same seed gives the same files; a second run changes nothing.
TEST_F(DemoCatalogue, isTheSameEveryTime)
{
    const QStringList kinds{QStringLiteral(".csv"), QStringLiteral(".ico")};
    const QMap<QString, QByteArray> first = files(folder(), kinds);
    ASSERT_FALSE(first.isEmpty());
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    generate(other.path(), 1);
    const QMap<QString, QByteArray> second = files(other.path(), kinds);
    EXPECT_EQ(second.keys(), first.keys());
    for (auto it = first.begin(); it != first.end(); ++it)
        EXPECT_TRUE(second.value(it.key()) == it.value()) << it.key().toStdString();
}

} // namespace
