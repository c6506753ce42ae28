#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/CatalogueQuery.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString kPassword = QStringLiteral("s3cret 'pass\"word");
const QString kDbName = QStringLiteral("Carvio.tpms");

// One stored row as text: "ID|DirName|FileName|OldId|CarModel|...|Learn_type".
using Rows = std::vector<std::string>;

QByteArray header()
{
    return SheetFile::headerLine({QStringLiteral("序号"), QStringLiteral("车型"), QStringLiteral("年份"),
                                  QStringLiteral("配件号"), QStringLiteral("印刷号"), QStringLiteral("原厂"),
                                  QStringLiteral("学习")});
}

QByteArray row(const QString &model, const QString &part, const QString &learn = QStringLiteral("OBD"))
{
    return SheetFile::dataLine({model, QStringLiteral("2015-2020 433MHz"), part, QStringLiteral("S-") + part,
                                QStringLiteral("原厂A"), learn});
}

class CatalogueDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CodePage::setCurrent("GBK");
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        ASSERT_TRUE(TestSupport::writeFile(path(name), bytes));
    }

    CatalogueDatabase::BuildResult build()
    {
        return m_db.BuildDataBase(m_dir.path() + u'/', kDbName, kPassword);
    }

    Rows rows(std::span<const bool> ticks = {}, const QString &keyword = {})
    {
        Rows out;
        Database::Statement s = m_db.select(ticks, keyword);
        while (s.step()) {
            QStringList cells;
            for (int c = 0; c < s.columnCount(); ++c)
                cells << s.text(c);
            out.push_back(cells.join(u'|').toStdString());
        }
        return out;
    }

    QTemporaryDir m_dir;
    CatalogueDatabase m_db;
};

TEST_F(CatalogueDatabaseTest, BuildStoresEveryRegionsSheetsInListingOrder)
{
    write("Europe/Audi.csv",
          header() + row(u"A4"_qs, u"5Q0907275B/DMT1"_qs) + ",ignored\r\n" + row(u"Q5"_qs, u"4F0907275"_qs));
    write("Europe/BMW.CSV", header() + row(u"X5 车型"_qs, u"36106"_qs));
    write("Europe/~Audi.csv", header() + row(u"lock"_qs, u"0"_qs));
    write("Europe/Ford.xlsx", header() + row(u"xlsx"_qs, u"0"_qs));
    write("Europe/.csv", header() + row(u"dot"_qs, u"0"_qs));
    write("image/Logo.csv", header() + row(u"icon"_qs, u"0"_qs));
    write("Image/Kia.csv", header() + row(u"Rio"_qs, u"52933"_qs));
    write("Firmware/Fw.csv", header() + row(u"Fw"_qs, u"F1"_qs));
    // A header, then fields 0 of x, empty and y: OldId 1 and 2 without a gap;
    // a short line leaves its missing columns empty, a one-character field is
    // empty, fields after the seventh are not stored.
    write("North America/Ford.csv", "ID,a,b,c,d,e,f\r\nx,4\r\n,4142H\r\ny,4142H,Z,,43H,44H,45H,46H,47H\r\n");

    const auto result = build();
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.rows, 7);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(rows(), (Rows{
                          "1|Europe|Audi|1|A4|2015-2020 433MHz|5Q0907275B/DMT1|S-5Q0907275B/DMT1|原厂A|OBD",
                          "2|Europe|Audi|2|Q5|2015-2020 433MHz|4F0907275|S-4F0907275|原厂A|OBD",
                          "3|Europe|BMW|1|X5 车型|2015-2020 433MHz|36106|S-36106|原厂A|OBD",
                          "4|Firmware|Fw|1|Fw|2015-2020 433MHz|F1|S-F1|原厂A|OBD",
                          "5|Image|Kia|1|Rio|2015-2020 433MHz|52933|S-52933|原厂A|OBD",
                          "6|North America|Ford|1||||||",
                          "7|North America|Ford|2|AB|||C|D|E",
                      }));
}

TEST_F(CatalogueDatabaseTest, ProgressAndStatusFollowTheImport)
{
    QByteArray sheet = header();
    for (int i = 0; i < 9; ++i)
        sheet += row(QString::number(i), QString::number(i));
    write("Europe/Audi.csv", sheet);
    write("Europe/Empty.csv", "");
    write("Europe/HeaderOnly.csv", header());

    QSignalSpy shown(&m_db, &CatalogueDatabase::statusShown);
    QSignalSpy texts(&m_db, &CatalogueDatabase::statusText);
    QSignalSpy percents(&m_db, &CatalogueDatabase::progress);
    EXPECT_EQ(build().rows, 9);

    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.first().first().toBool());
    EXPECT_FALSE(shown.last().first().toBool());
    QStringList said;
    for (const auto &args : texts)
        said << args.first().toString();
    EXPECT_EQ(said,
              (QStringList{u"文件打开加载数据"_qs, u"文件打开加载数据"_qs, u"Audi.csv表数据加载中..."_qs,
                           QString(), u"文件打开加载数据"_qs, QString(), u"文件打开加载数据"_qs, QString()}));
    // Ten lines: the header is 10 %, each stored line 10 % more; each value once.
    QList<int> values;
    for (const auto &args : percents)
        values << args.first().toInt();
    EXPECT_EQ(values.mid(0, 11), (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST_F(CatalogueDatabaseTest, LimitsOfRegionsAndFiles)
{
    for (int i = 0; i < 101; ++i)
        QDir().mkpath(path(QStringLiteral("R%1").arg(i, 3, 10, QChar(u'0'))));
    write("R100/Last.csv", header() + row(u"late"_qs, u"1"_qs)); // the 101st region
    for (int i = 0; i < 1002; ++i)
        write(QStringLiteral("R000/M%1.csv").arg(i, 4, 10, QChar(u'0')), header() + row(u"m"_qs, u"p"_qs));

    const auto result = build();
    EXPECT_EQ(result.rows, 1001);
    EXPECT_EQ(rows().back(), "1001|R000|M1000|1|m|2015-2020 433MHz|p|S-p|原厂A|OBD");
}

TEST_F(CatalogueDatabaseTest, NoRegionsLeaveAnEmptyTable)
{
    const auto result = build();
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.rows, 0);
    ASSERT_TRUE(m_db.Conn(path(kDbName), kPassword));
    EXPECT_TRUE(rows().empty());
}

TEST_F(CatalogueDatabaseTest, SearchBindsTheKeywordOnceForEveryTickedColumn)
{
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"5293/X"_qs) + row(u"Q5 5293"_qs, u"777"_qs) +
                                 row(u"O'Neil; DROP TABLE TpmsTable"_qs, u"1_2"_qs) +
                                 row(u"100%"_qs, u"102"_qs));
    build();
    ASSERT_TRUE(m_db.Conn(path(kDbName), kPassword));

    struct Case
    {
        const char *name;
        std::vector<bool> ticks;
        QString keyword;
        std::vector<int> ids;
    };
    const bool t = true, f = false;
    const std::vector<Case> cases = {
        {"part number only", {f, f, f, f, t, f, f, f}, u"5293"_qs, {1}},
        {"model and part number", {f, f, t, f, t, f, f, f}, u"5293"_qs, {1, 2}},
        {"blanks around the keyword", {f, f, t, f, t, f, f, f}, u" \t5293\u3000 "_qs, {1, 2}},
        {"no box ticked: every row", {f, f, f, f, f, f, f, f}, u"5293"_qs, {1, 2, 3, 4}},
        {"only blanks: every row", {t, t, t, t, t, t, t, t}, u"  "_qs, {1, 2, 3, 4}},
        {"a quote and a semicolon are text", {f, f, t, f, f, f, f, f}, u"O'Neil; DROP"_qs, {3}},
        {"underscore is a wildcard", {f, f, f, f, t, f, f, f}, u"1_2"_qs, {3, 4}},
        {"percent is a wildcard", {f, f, t, f, f, f, f, f}, u"1%"_qs, {4}},
        {"the maker column", {f, t, f, f, f, f, f, f}, u"aud"_qs, {1, 2, 3, 4}},
        {"boxes past the eighth search nothing", {f, f, f, f, f, f, f, f, t}, u"5293"_qs, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<bool[]> ticks(new bool[c.ticks.size()]);
        std::copy(c.ticks.begin(), c.ticks.end(), ticks.get());
        std::vector<int> ids;
        for (const std::string &r : rows({ticks.get(), c.ticks.size()}, c.keyword))
            ids.push_back(std::stoi(r));
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    ASSERT_EQ(rows().size(), 4u); // the table survived
}

TEST(CatalogueSqlTest, ConditionText)
{
    const bool none[8] = {};
    const bool modelAndPart[8] = {false, false, true, false, true};
    const bool all[8] = {true, true, true, true, true, true, true, true};
    EXPECT_EQ(CatalogueSql::searchCondition(none), QString());
    EXPECT_EQ(CatalogueSql::searchCondition(modelAndPart),
              u"((CarModel LIKE :Text) Or (OE_Part_Number LIKE :Text))"_qs);
    EXPECT_EQ(
        CatalogueSql::searchCondition(all),
        u"((DirName LIKE :Text) Or (FileName LIKE :Text) Or (CarModel LIKE :Text) Or (Year_rate LIKE :Text)"
        " Or (OE_Part_Number LIKE :Text) Or (Sensor LIKE :Text) Or (OE_Manufactuer LIKE :Text)"
        " Or (Learn_type LIKE :Text))"_qs);
    EXPECT_EQ(CatalogueSql::databasePath(u"/opt/shop/Carvio"_qs), u"/opt/shop/Carvio.tpms"_qs);
    EXPECT_EQ(CatalogueSql::databasePath(u"C:/shop/Carvio.exe"_qs), u"C:/shop/Carvio.tpms"_qs);
    EXPECT_EQ(CatalogueSql::databasePath(u"/opt/my.viewer.exe"_qs), u"/opt/my.viewer.tpms"_qs);
}

TEST_F(CatalogueDatabaseTest, ConnectionRefusesWhatIsNoCatalogue)
{
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    ASSERT_TRUE(build().created);
    EXPECT_TRUE(m_db.Conn(path(kDbName), kPassword));
    EXPECT_FALSE(m_db.Conn(path(kDbName), u"wrong"_qs));
    EXPECT_FALSE(m_db.isConnected());
    EXPECT_FALSE(m_db.Conn(path(kDbName), QString()));
    EXPECT_FALSE(m_db.Conn(path(u"missing.tpms"_qs), kPassword));
    EXPECT_FALSE(QFile::exists(path(u"missing.tpms"_qs))); // connecting never creates
    write("garbage.tpms", QByteArray(4096, '\x5a'));
    EXPECT_FALSE(m_db.Conn(path(u"garbage.tpms"_qs), kPassword));
    write("empty.tpms", QByteArray());
    EXPECT_FALSE(m_db.Conn(path(u"empty.tpms"_qs), kPassword)); // a database without the table
    QDir().mkpath(path(u"folder.tpms"_qs));
    EXPECT_FALSE(m_db.Conn(path(u"folder.tpms"_qs), kPassword));
#ifdef Q_OS_UNIX
    // Nobody writes to the FIFO: reading it would block for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"fifo.tpms"_qs)).constData(), 0600), 0);
    EXPECT_FALSE(m_db.Conn(path(u"fifo.tpms"_qs), kPassword));
#endif
}

TEST_F(CatalogueDatabaseTest, TheFileIsEncryptedAndNoPasswordIsSavedInIt)
{
    write("Europe/Audi.csv", header() + row(u"PLAINTEXTMODEL"_qs, u"1"_qs));
    build();
    m_db.disconnect();
    const QByteArray bytes = TestSupport::readFile(path(kDbName));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("PLAINTEXTMODEL"));
    EXPECT_FALSE(bytes.contains(kPassword.toUtf8()));
}

TEST_F(CatalogueDatabaseTest, AnOldFileThatCannotGoIsAFailureAndImportsNothing)
{
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    write(kDbName + u"/keep"_qs, "a folder where the database goes");
    const auto result = build();
    EXPECT_FALSE(result.created);
    EXPECT_EQ(result.rows, 0);
    EXPECT_FALSE(m_db.isConnected());
    EXPECT_TRUE(QFile::exists(path(kDbName + u"/keep"_qs)));

    // Without a password the file would be written in the clear: refused.
    QDir(path(kDbName)).removeRecursively();
    EXPECT_FALSE(m_db.BuildDataBase(m_dir.path() + u'/', kDbName, QString()).created);
    EXPECT_FALSE(QFile::exists(path(kDbName)));
}

// A second program's build would delete the file under the running one: it is
// refused and the database stays as it was. A lock its owner left behind on
// dying is taken over.
TEST_F(CatalogueDatabaseTest, ASecondBuildAtTheSameTimeTouchesNothing)
{
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    ASSERT_EQ(build().rows, 1);
    m_db.disconnect();
    const QByteArray before = TestSupport::readFile(path(kDbName));
    {
        QLockFile running(path(kDbName + u".lock"_qs));
        ASSERT_TRUE(running.tryLock(0));
        const auto refused = build();
        EXPECT_FALSE(refused.created);
        EXPECT_EQ(refused.rows, 0);
        EXPECT_EQ(TestSupport::readFile(path(kDbName)), before);
    }
    write(kDbName + u".lock"_qs, "999999\n\n\n"); // no such process on this machine
    EXPECT_EQ(build().rows, 1);
}

TEST_F(CatalogueDatabaseTest, ARebuildReplacesTheFileAndItsStaleJournal)
{
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs) + row(u"A6"_qs, u"2"_qs));
    ASSERT_EQ(build().rows, 2);
    m_db.disconnect();
    write(kDbName + u"-journal"_qs, QByteArray(2048, '\x01'));
    write("Europe/Audi.csv", header() + row(u"A8"_qs, u"3"_qs));
    ASSERT_EQ(build().rows, 1);
    EXPECT_FALSE(QFile::exists(path(kDbName + u"-journal"_qs)));
    EXPECT_EQ(rows(), Rows{"1|Europe|Audi|1|A8|2015-2020 433MHz|3|S-3|原厂A|OBD"});
}

TEST_F(CatalogueDatabaseTest, AnInsertThatFailsKeepsTheRowsBeforeItAndSaysWhy)
{
    QByteArray sheet = header();
    for (int i = 1; i <= 5; ++i)
        sheet += row(QString::number(i), QString::number(i));
    write("Europe/Audi.csv", sheet);
    write("Europe/BMW.csv", sheet);
    // The database refuses the third row of the first sheet, as a full disk would.
    QObject::connect(&m_db, &CatalogueDatabase::statusText, &m_db, [this](const QString &text) {
        if (text == u"Audi.csv表数据加载中..."_qs)
            m_db.connection().exec(u"CREATE TRIGGER full BEFORE INSERT ON TpmsTable WHEN NEW.OldId = 3 "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_qs);
    });
    QSignalSpy shown(&m_db, &CatalogueDatabase::statusShown);
    const auto result = build();
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.rows, 2);
    EXPECT_EQ(result.error, u"database or disk is full"_qs);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.last().first().toBool());

    CatalogueDatabase other;
    ASSERT_TRUE(other.Conn(path(kDbName), kPassword));
    Database::Statement count = other.connection().prepare(u"SELECT count(*) FROM TpmsTable"_qs);
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 2);
}

TEST_F(CatalogueDatabaseTest, AStopEndsTheBuildWithWhatWasStored)
{
    QByteArray sheet = header();
    for (int i = 1; i <= 50; ++i)
        sheet += row(QString::number(i), QString::number(i));
    write("Europe/Audi.csv", sheet);
    write("Europe/BMW.csv", sheet);
    QObject::connect(&m_db, &CatalogueDatabase::progress, &m_db, [this](int percent) {
        if (percent >= 50)
            m_db.requestStop();
    });
    const auto result = build();
    EXPECT_TRUE(result.created);
    EXPECT_GT(result.rows, 0);
    EXPECT_LT(result.rows, 50);
    EXPECT_EQ(int(rows().size()), result.rows);
    // The next build starts afresh.
    QObject::disconnect(&m_db, &CatalogueDatabase::progress, nullptr, nullptr);
    EXPECT_EQ(build().rows, 100);
}

TEST_F(CatalogueDatabaseTest, QueryFetchesAsTheViewAsksAndEmptiesOnDisconnect)
{
    QByteArray sheet = header();
    for (int i = 1; i <= 600; ++i)
        sheet += row(QString::number(i), i % 100 == 0 ? u"HIT"_qs + QString::number(i) : QString::number(i));
    write("Europe/Audi.csv", sheet);
    build();
    ASSERT_TRUE(m_db.Conn(path(kDbName), kPassword));

    CatalogueQuery query(&m_db);
    EXPECT_EQ(query.headerData(6, Qt::Horizontal).toString(), u"配件号 OE Part Number"_qs);
    ASSERT_TRUE(query.openAll());
    EXPECT_EQ(query.rowCount(), CatalogueQuery::kFetchRows);
    EXPECT_TRUE(query.canFetchMore());
    while (query.canFetchMore())
        query.fetchMore();
    EXPECT_EQ(query.rowCount(), 600);
    EXPECT_EQ(query.cell(599, 0), u"600"_qs);
    EXPECT_EQ(query.data(query.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    const bool part[8] = {false, false, false, false, true};
    ASSERT_TRUE(query.search(part, u"hit"_qs));
    EXPECT_EQ(query.rowCount(), 6);
    EXPECT_FALSE(query.canFetchMore());
    EXPECT_EQ(query.partNumber(0), u"HIT100"_qs);

    query.openAll();
    m_db.disconnect();
    EXPECT_EQ(query.rowCount(), 0);
    EXPECT_FALSE(query.isActive());
    EXPECT_FALSE(query.openAll());
}

} // namespace
