#include "viewer/core/CatalogueDatabase.h"
#include "viewer/core/CatalogueBuild.h"
#include "viewer/core/CatalogueQuery.h"

#include "viewer/core/CarvioTexts.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"
#include "viewer/core/SheetWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPromise>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>
#include <memory>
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

    // The files of builds beside the catalogue: a build's new file and its journal.
    QStringList buildFiles() const
    {
        QStringList names =
            QDir(m_dir.path()).entryList({kDbName + u".build-*"_qs}, QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    void write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        ASSERT_TRUE(TestSupport::writeFile(path(name), bytes));
    }

    // The build job on this thread; the connection is closed first, as the
    // window closes it, since the build replaces the file under it.
    CatalogueBuild::Result build(const QString &password = kPassword)
    {
        m_db.closeConnection();
        return CatalogueBuild::BuildDataBase(m_dir.path() + u'/', kDbName, password);
    }

    CatalogueBuild::Request request() const { return {m_dir.path() + u'/', kDbName, kPassword}; }

    // The build job run on this thread through its promise, as a pool thread
    // runs it; `atStep` hears every step and may cancel the job's future. What
    // the job ended with, as a window reads it from the future.
    using StepHandler =
        std::function<void(const CatalogueBuild::Status &, QFuture<CatalogueBuild::Result> &)>;
    CatalogueBuild::Result runJob(CatalogueBuild::Request request, const StepHandler &atStep = {})
    {
        m_db.closeConnection();
        QPromise<CatalogueBuild::Result> promise;
        QFuture<CatalogueBuild::Result> future = promise.future();
        if (atStep)
            request.onStep = [&](const CatalogueBuild::Status &status) { atStep(status, future); };
        promise.start();
        CatalogueBuild::run(promise, request);
        promise.finish();
        return CatalogueBuild::resultOf(future, path(kDbName));
    }

    // A step as "sheet-of-sheets text percent", in the built-in language.
    static QString said(const CatalogueBuild::Status &status)
    {
        const CarvioTexts texts;
        return status.sheetText(texts) + u' ' + status.text(texts) + u' ' + QString::number(status.percent);
    }

    // A build leaves the connection closed: the rows are read from the file in
    // the catalogue's place.
    bool connect() { return m_db.isConnected() || m_db.Conn(path(kDbName), kPassword); }

    Rows rows(std::span<const bool> ticks = {}, const QString &keyword = {})
    {
        Rows out;
        if (!connect())
            return {"(no catalogue)"};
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
    // The folders image and Image are two regions only where names keep their case.
    if (!TestSupport::kCaseSensitiveNames)
        GTEST_SKIP() << TestSupport::kCaseInsensitiveNames;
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
    EXPECT_TRUE(result.built());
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

    QStringList steps;
    EXPECT_EQ(runJob(request(), [&steps](const auto &status, auto &) { steps << said(status); }).rows, 9);

    // Each sheet opens, loads (when it holds records) and is through, its
    // number of three beside it. Ten lines: the header is 10 %, each stored
    // line 10 % more; each value once.
    QStringList expected{u"第 1 个表，共 3 个 文件打开加载数据 0"_qs};
    for (int percent = 0; percent <= 100; percent += 10)
        expected << u"第 1 个表，共 3 个 Audi.csv表数据加载中... "_qs + QString::number(percent);
    expected << u"第 1 个表，共 3 个  100"_qs;
    for (const char16_t *sheet : {u"第 2 个表，共 3 个", u"第 3 个表，共 3 个"})
        expected << QString::fromUtf16(sheet) + u" 文件打开加载数据 0"_qs
                 << QString::fromUtf16(sheet) + u"  100"_qs;
    EXPECT_EQ(steps, expected);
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
    EXPECT_TRUE(result.built());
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
    ASSERT_TRUE(connect());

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

// Several words, phrases and years: every term in one of the ticked columns,
// a year also inside a span of the years-and-frequency column.
TEST_F(CatalogueDatabaseTest, SearchFindsEveryTermAndYearsInsideSpans)
{
    const auto line = [](const QString &model, const QString &years, const QString &part) {
        return SheetFile::dataLine({model, years, part, u"S-"_qs + part, u"原厂A"_qs, u"OBD"_qs});
    };
    write("Europe/Audi.csv", header() + line(u"A4"_qs, u"2015-2020 433MHz"_qs, u"5Q0907275B"_qs) +
                                 line(u"Q5"_qs, u"2015-2020 433MHz"_qs, u"4F0907275"_qs) +
                                 line(u"Q5"_qs, u"2008-2012"_qs, u"8R0907275"_qs) +
                                 line(u"X5 车型"_qs, u"2016 433MHz"_qs, u"36106"_qs) +
                                 line(u"Rio"_qs, u"2018- 433MHz"_qs, u"52933"_qs) +
                                 line(u"Golf 100%"_qs, u"-2016"_qs, u"1K0907"_qs) +
                                 line(u"O'Neil; DROP"_qs, u"~2019"_qs, u"1_2"_qs));
    ASSERT_TRUE(build().built());
    ASSERT_TRUE(connect());

    using CatalogueColumns::conditionTicks;
    const auto model = conditionTicks({CatalogueColumn::CarModel});
    const auto years = conditionTicks({CatalogueColumn::Year_rate});
    const auto part = conditionTicks({CatalogueColumn::OE_Part_Number});
    const auto modelPart = conditionTicks({CatalogueColumn::CarModel, CatalogueColumn::OE_Part_Number});
    const auto modelYears = conditionTicks({CatalogueColumn::CarModel, CatalogueColumn::Year_rate});
    const auto modelYearsPart = conditionTicks(
        {CatalogueColumn::CarModel, CatalogueColumn::Year_rate, CatalogueColumn::OE_Part_Number});
    QStringList seventeen(16, u"Q5"_qs);
    seventeen << u"nowhere"_qs;

    struct Case
    {
        const char *name;
        std::array<bool, CatalogueSql::kConditionCount> ticks;
        QString keyword;
        std::vector<int> ids;
    };
    const std::vector<Case> cases = {
        {"one word, _ a wildcard", part, u"0_0"_qs, {1, 2, 3, 6}},
        {"one word, % a wildcard", model, u"f%100"_qs, {6}},
        {"two words in two columns", modelPart, u"Q5 4F09"_qs, {2}},
        {"a word in no ticked column", part, u"Q5 4F09"_qs, {}},
        {"a phrase with a blank", model, u"\"Neil; DR\""_qs, {7}},
        {"a phrase is one term", modelYears, u"\"Q5 2016\""_qs, {}},
        {"wide words apart", model, u"车型 X5"_qs, {4}},
        {"Q5 2016 inside 2015-2020", modelYears, u"Q5 2016"_qs, {2}},
        {"Q5 2016, the years unticked", model, u"Q5 2016"_qs, {}},
        {"Q5 2016, the years and part", modelYearsPart, u"2016 Q5"_qs, {2}},
        {"a year inside spans and as text", years, u"2016"_qs, {1, 2, 4, 6, 7}},
        {"a year at a span's start", years, u"2015"_qs, {1, 2, 6, 7}},
        {"a year at a span's end", years, u"2020"_qs, {1, 2, 5}},
        {"a year after every closed span", years, u"2021"_qs, {5}},
        {"a year before an open start", years, u"2017"_qs, {1, 2, 7}},
        {"a year at an old span's start", years, u"2008"_qs, {3, 6, 7}},
        {"two years", years, u"2015 2020"_qs, {1, 2}},
        {"no year before 1980", years, u"1979"_qs, {}},
        {"a year, the years unticked", modelPart, u"2017"_qs, {}},
        {"SQL is text", model, u"O'Neil; DROP"_qs, {7}},
        {"SQL is text, in quotes", model, u"\"'); DROP TABLE TpmsTable; --\""_qs, {}},
        {"quotes only: every row", model, u"\"\" \""_qs, {1, 2, 3, 4, 5, 6, 7}},
        {"words past the sixteenth unsearched", model, seventeen.join(u' '), {2, 3}},
    };
    for (const Case &c : cases) {
        std::vector<int> ids;
        for (const std::string &r : rows(c.ticks, c.keyword))
            ids.push_back(std::stoi(r));
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    ASSERT_EQ(rows().size(), 7u); // the table survived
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
    // Several terms: each bound on its own, the year terms last.
    const QStringList terms{u"2016"_qs, u"Q5"_qs};
    const bool modelAndYears[8] = {false, false, true, true};
    EXPECT_EQ(
        CatalogueSql::searchCondition(modelAndYears, terms),
        u"((CarModel LIKE :t1) Or (Year_rate LIKE :t1)) And ((CarModel LIKE :t0) Or (Year_rate LIKE :t0)"
        " Or (yearspan(Year_rate, :y0)))"_qs);
    EXPECT_EQ(CatalogueSql::searchCondition(modelAndPart, terms),
              u"((CarModel LIKE :t1) Or (OE_Part_Number LIKE :t1)) And ((CarModel LIKE :t0)"
              " Or (OE_Part_Number LIKE :t0))"_qs);
    EXPECT_EQ(CatalogueSql::searchCondition(modelAndPart, {u"Q5"_qs}),
              CatalogueSql::searchCondition(modelAndPart));
    EXPECT_EQ(CatalogueSql::searchCondition(none, terms), QString());
    EXPECT_EQ(CatalogueSql::searchCondition(all, {}), QString());
    EXPECT_EQ(CatalogueSql::databasePath(u"/opt/shop/Carvio"_qs), u"/opt/shop/Carvio.tpms"_qs);
    EXPECT_EQ(CatalogueSql::databasePath(u"C:/shop/Carvio.exe"_qs), u"C:/shop/Carvio.tpms"_qs);
    EXPECT_EQ(CatalogueSql::databasePath(u"/opt/my.viewer.exe"_qs), u"/opt/my.viewer.tpms"_qs);
}

// What keeps a file from being searched, told apart: a password that does not
// open it (which the library cannot tell from a file that is no database), and
// everything that is no catalogue.
TEST_F(CatalogueDatabaseTest, ConnectionTellsWhyItRefuses)
{
    using Access = CatalogueDatabase::Access;
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    ASSERT_TRUE(build().built());
    EXPECT_EQ(m_db.open(path(kDbName), kPassword), Access::Open);
    EXPECT_EQ(m_db.open(path(kDbName), u"wrong"_qs), Access::PasswordMismatch);
    EXPECT_FALSE(m_db.isConnected());
    EXPECT_EQ(m_db.open(path(kDbName), QString()), Access::NoDatabase);
    EXPECT_EQ(m_db.open(path(u"missing.tpms"_qs), kPassword), Access::NoDatabase);
    EXPECT_FALSE(QFile::exists(path(u"missing.tpms"_qs))); // connecting never creates
    write("garbage.tpms", QByteArray(4096, '\x5a'));
    EXPECT_EQ(m_db.open(path(u"garbage.tpms"_qs), kPassword), Access::PasswordMismatch);
    write("empty.tpms", QByteArray());
    EXPECT_EQ(m_db.open(path(u"empty.tpms"_qs), kPassword),
              Access::NoDatabase); // a database without the table
    QDir().mkpath(path(u"folder.tpms"_qs));
    EXPECT_EQ(m_db.open(path(u"folder.tpms"_qs), kPassword), Access::NoDatabase);
#ifdef Q_OS_UNIX
    // Nobody writes to the FIFO: reading it would block for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"fifo.tpms"_qs)).constData(), 0600), 0);
    EXPECT_EQ(m_db.open(path(u"fifo.tpms"_qs), kPassword), Access::NoDatabase);
#endif
}

TEST_F(CatalogueDatabaseTest, TheFileIsEncryptedAndNoPasswordIsSavedInIt)
{
    write("Europe/Audi.csv", header() + row(u"PLAINTEXTMODEL"_qs, u"1"_qs));
    build();
    const QByteArray bytes = TestSupport::readFile(path(kDbName));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("PLAINTEXTMODEL"));
    EXPECT_FALSE(bytes.contains(kPassword.toUtf8()));
}

// Cells that read as numbers come back as the sheet holds them, in the table,
// in a search for them and as the search grid reads them.
TEST_F(CatalogueDatabaseTest, CellsAreStoredAsTextExactly)
{
    const QStringList cells = {u"0123"_qs, u"1.50"_qs, u"1e3"_qs,  u" 12 "_qs, u"00"_qs,
                               u"-0"_qs,   u"+5"_qs,   u"12.0"_qs, u"0x1F"_qs, u"9223372036854775808"_qs};
    QByteArray sheet = header();
    for (const QString &cell : cells)
        sheet += SheetFile::dataLine({cell, cell, cell, cell, cell, cell});
    write("Europe/Audi.csv", sheet);
    ASSERT_TRUE(build().built());
    ASSERT_TRUE(connect());

    Database::Statement types = m_db.connection().prepare(
        u"SELECT typeof(CarModel), typeof(Learn_type), typeof(ID), typeof(OldId) FROM TpmsTable"_qs);
    while (types.step())
        EXPECT_EQ(QStringList({types.text(0), types.text(1), types.text(2), types.text(3)}),
                  QStringList({u"text"_qs, u"text"_qs, u"integer"_qs, u"integer"_qs}));

    CatalogueQuery query(&m_db);
    ASSERT_TRUE(query.openAll());
    query.waitForFinished();
    ASSERT_EQ(query.rowCount(), cells.size());
    for (int r = 0; r < cells.size(); ++r) {
        // Every text column from CarModel on holds the sheet's cell as it stands.
        for (int c = CatalogueColumns::index(CatalogueColumn::CarModel); c < CatalogueSql::kFieldCount; ++c)
            EXPECT_EQ(query.cell(r, c), cells[r]) << "row " << r << " column " << c;
        EXPECT_EQ(query.partNumber(r), cells[r]);
    }
    const auto part = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});
    ASSERT_TRUE(query.search(part, u"0123"_qs));
    query.waitForFinished();
    ASSERT_EQ(query.rowCount(), 1);
    EXPECT_EQ(query.partNumber(0), u"0123"_qs);
    ASSERT_TRUE(query.search(part, u"1.50"_qs));
    query.waitForFinished();
    EXPECT_EQ(query.rowCount(), 1);
}

// A keyword whose "%" signs would hold the library's own LIKE for minutes over
// long cells is answered, with the right rows; one over the library's pattern
// limit is refused before it runs.
TEST_F(CatalogueDatabaseTest, HostileAndOverlongKeywords)
{
    const QString longCell = QString(2000, u'A');
    write("Europe/Audi.csv",
          header() + row(longCell, longCell) + row(longCell, longCell + u'B') + row(u"A4"_qs, u"AAB"_qs));
    ASSERT_TRUE(build().built());
    ASSERT_TRUE(connect());
    const auto part = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});
    const auto ids = [&](const QString &keyword) {
        std::vector<int> found;
        for (const std::string &r : rows(part, keyword))
            found.push_back(std::stoi(r));
        return found;
    };
    EXPECT_EQ(ids(u"A%A%B"_qs), (std::vector<int>{2, 3}));
    EXPECT_EQ(ids(u"A%A%A%A%A%A%B"_qs), (std::vector<int>{2}));
    EXPECT_EQ(ids(u"A%A%A%A%A%A%C"_qs), (std::vector<int>{}));

    const int limit = m_db.keywordLimit();
    EXPECT_EQ(limit, 50000 - 2); // the library's limit, less the two "%" around the keyword
    const bool none[8] = {};
    const QString atLimit(limit, u'x');
    EXPECT_TRUE(m_db.keywordFits(part, atLimit));
    EXPECT_TRUE(ids(atLimit).empty());
    EXPECT_FALSE(m_db.keywordFits(part, atLimit + u'x'));
    EXPECT_FALSE(m_db.keywordFits(part, QString(limit / 3 + 1, u'中'))); // bytes, not characters
    EXPECT_TRUE(m_db.keywordFits(part, u"  "_qs + atLimit + u"  "_qs));  // as trimmed
    EXPECT_TRUE(m_db.keywordFits(none, atLimit + u'x'));                 // not searched for
    // Each term on its own.
    EXPECT_TRUE(m_db.keywordFits(part, atLimit + u' ' + atLimit));
    EXPECT_FALSE(m_db.keywordFits(part, u"A4 "_qs + atLimit + u'x'));
    EXPECT_FALSE(m_db.keywordFits(part, u"A4 \""_qs + atLimit + u" x\""_qs)); // a phrase is one term
    EXPECT_TRUE(ids(u"AAB "_qs + atLimit).empty());
}

// The database's name taken by a folder: nothing is read, and the folder keeps
// its content. Without a password the file would be written in the clear: the
// build is refused and makes nothing.
TEST_F(CatalogueDatabaseTest, AnOldFileThatCannotGoIsAFailureAndImportsNothing)
{
    using Outcome = CatalogueBuild::Result::Outcome;
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    write(kDbName + u"/keep"_qs, "a folder where the database goes");
    QStringList steps;
    const auto result = runJob(request(), [&steps](const auto &status, auto &) { steps << said(status); });
    EXPECT_EQ(result.outcome, Outcome::CannotCreate);
    EXPECT_EQ(result.rows, 0);
    EXPECT_FALSE(result.oldKept);
    EXPECT_EQ(steps, QStringList());
    EXPECT_FALSE(m_db.isConnected());
    EXPECT_TRUE(QFile::exists(path(kDbName + u"/keep"_qs)));
    EXPECT_EQ(buildFiles(), QStringList());

    QDir(path(kDbName)).removeRecursively();
    EXPECT_EQ(build(QString()).outcome, Outcome::CannotCreate);
    EXPECT_FALSE(QFile::exists(path(kDbName)));
    EXPECT_EQ(buildFiles(), QStringList());
}

// A build another program runs holds the lock: a second build is refused
// before it touches anything (the old catalogue, the running build's file), and
// a search is told to wait.
TEST_F(CatalogueDatabaseTest, ALiveLockRefusesBuildAndSearch)
{
    using Outcome = CatalogueBuild::Result::Outcome;
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    ASSERT_EQ(build().rows, 1);
    const QByteArray before = TestSupport::readFile(path(kDbName));
    {
        QLockFile running(path(kDbName + u".lock"_qs));
        ASSERT_TRUE(running.tryLock(0));
        write(kDbName + u".build-run123"_qs, "the running build's file");
        const auto refused = build();
        EXPECT_EQ(refused.outcome, Outcome::Running);
        EXPECT_TRUE(refused.oldKept);
        EXPECT_EQ(refused.rows, 0);
        EXPECT_EQ(TestSupport::readFile(path(kDbName)), before);
        EXPECT_EQ(buildFiles(), QStringList{kDbName + u".build-run123"_qs});
        EXPECT_EQ(m_db.open(path(kDbName), kPassword), CatalogueDatabase::Access::BuildRunning);
        EXPECT_FALSE(m_db.isConnected());
    }
    // The build ended: its lock goes with it, and the next build removes what
    // a build left.
    EXPECT_EQ(m_db.open(path(kDbName), kPassword), CatalogueDatabase::Access::Open);
    EXPECT_TRUE(build().built());
    EXPECT_EQ(buildFiles(), QStringList());
}

struct StaleLock
{
    const char *name;
    QByteArray content;
    qint64 ageSeconds;
    bool takenOver;
};

void PrintTo(const StaleLock &c, std::ostream *os)
{
    *os << c.name;
}

// This program's name as the system tells it for a process number, which is
// how a lock file's owner is checked: the executable's file name, without its
// ".exe" on Windows.
QString ownProgramName()
{
    std::unique_ptr<QCoreApplication> app;
    int argc = 1;
    char name[] = "carvio_core_tests";
    char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QFileInfo program(QCoreApplication::applicationFilePath());
#ifdef Q_OS_WIN
    return program.completeBaseName();
#else
    return program.fileName();
#endif
}

class CatalogueDatabaseStaleLock : public CatalogueDatabaseTest, public testing::WithParamInterface<StaleLock>
{
};

// A lock file that no running program holds is taken over, whatever it says
// about its owner; only an empty one that may be in the making is left.
TEST_P(CatalogueDatabaseStaleLock, isTakenOverWhenItsOwnerIsGone)
{
    const StaleLock &c = GetParam();
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs));
    const QString lock = path(kDbName + u".lock"_qs);
    QByteArray content = c.content;
    content.replace("$PID", QByteArray::number(QCoreApplication::applicationPid()));
    content.replace("$APP", ownProgramName().toUtf8());
    content.replace("$HOST", QSysInfo::machineHostName().toUtf8());
    write(kDbName + u".lock"_qs, content);
    if (c.ageSeconds > 0) {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
    if (c.content.contains("$PID")) {
        // The file names a live owner, so QLockFile alone would keep out.
        QLockFile probe(lock);
        probe.setStaleLockTime(0);
        EXPECT_FALSE(probe.tryLock(0));
        EXPECT_EQ(probe.error(), QLockFile::LockFailedError);
    }
    EXPECT_EQ(m_db.open(path(kDbName), kPassword), CatalogueDatabase::Access::NoDatabase); // no one builds

    const auto result = build();
    if (c.takenOver) {
        EXPECT_TRUE(result.built());
        EXPECT_EQ(result.rows, 1);
        EXPECT_FALSE(QFile::exists(lock)); // the build's own, gone with it
    } else {
        EXPECT_EQ(result.outcome, CatalogueBuild::Result::Outcome::Running);
        EXPECT_FALSE(QFile::exists(path(kDbName)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, CatalogueDatabaseStaleLock,
    testing::Values(StaleLock{"processGoneFromThisMachine", "999999\nCarvio\n$HOST\n", 0, true},
                    StaleLock{"unreadableContent", "\x01\x02 no lock file of ours \xff", 0, true},
                    StaleLock{"writtenOnAnotherHost", "4242\nCarvio\nanother-shop-pc\n", 0, true},
                    // The number of a live process (this one) that does not hold the lock.
                    StaleLock{"liveProcessNotHoldingIt", "$PID\n$APP\n$HOST\n", 0, true},
                    StaleLock{"emptyAndOld", "", 3600, true},
                    // A build that has just made it takes the file's lock a moment later.
                    StaleLock{"emptyAndJustMade", "", 0, false}),
    [](const testing::TestParamInfo<StaleLock> &info) { return std::string(info.param.name); });

TEST_F(CatalogueDatabaseTest, ARebuildReplacesTheFileAndItsStaleJournal)
{
    write("Europe/Audi.csv", header() + row(u"A4"_qs, u"1"_qs) + row(u"A6"_qs, u"2"_qs));
    ASSERT_EQ(build().rows, 2);
    write(kDbName + u"-journal"_qs, QByteArray(2048, '\x01'));
    write("Europe/Audi.csv", header() + row(u"A8"_qs, u"3"_qs));
    ASSERT_EQ(build().rows, 1);
    EXPECT_FALSE(QFile::exists(path(kDbName + u"-journal"_qs)));
    EXPECT_EQ(rows(), Rows{"1|Europe|Audi|1|A8|2015-2020 433MHz|3|S-3|原厂A|OBD"});
}

// A cancel ends the build after the row it is storing, with the old catalogue
// as it was; a first build that is cancelled leaves no database. Neither leaves
// its new file behind, and nothing is heard of the build after the cancel.
TEST_F(CatalogueDatabaseTest, ACancelKeepsTheOldCatalogue)
{
    using Outcome = CatalogueBuild::Result::Outcome;
    QByteArray sheet = header();
    for (int i = 1; i <= 50; ++i)
        sheet += row(QString::number(i), QString::number(i));
    write("Europe/Audi.csv", sheet);
    write("Europe/BMW.csv", sheet);
    QStringList steps;
    const auto cancelHalfway = [&steps](const CatalogueBuild::Status &status, auto &future) {
        steps << said(status);
        if (status.stage == CatalogueBuild::Status::Stage::Loading && status.percent >= 50)
            future.cancel();
    };
    const auto first = runJob(request(), cancelHalfway);
    EXPECT_EQ(first.outcome, Outcome::Stopped);
    EXPECT_EQ(steps.last(), u"第 1 个表，共 2 个 Audi.csv表数据加载中... 51"_qs); // 26 of 51 lines
    EXPECT_FALSE(first.oldKept);
    EXPECT_FALSE(QFile::exists(path(kDbName)));
    EXPECT_EQ(buildFiles(), QStringList());

    // The next build starts afresh.
    ASSERT_EQ(build().rows, 100);
    const QByteArray before = TestSupport::readFile(path(kDbName));

    write("Europe/Ford.csv", sheet);
    steps.clear();
    const auto again = runJob(request(), cancelHalfway);
    EXPECT_EQ(again.outcome, Outcome::Stopped);
    EXPECT_TRUE(again.oldKept);
    EXPECT_EQ(steps.last(), u"第 1 个表，共 3 个 Audi.csv表数据加载中... 51"_qs);
    EXPECT_EQ(TestSupport::readFile(path(kDbName)), before);
    EXPECT_EQ(rows().size(), 100u);
    EXPECT_EQ(buildFiles(), QStringList());
}

// What a build that did not finish tells the shop, in its language: what
// happened, what is left, then the system's words.
TEST(CatalogueBuildMessage, SaysWhatHappenedAndWhatIsLeft)
{
    using Outcome = CatalogueBuild::Result::Outcome;
    const CarvioTexts texts;
    const auto message = [&texts](Outcome outcome, bool oldKept, const QString &error) {
        CatalogueBuild::Result result;
        result.outcome = outcome;
        result.oldKept = oldKept;
        result.error = error;
        return CatalogueBuild::message(result, texts);
    };
    EXPECT_EQ(message(Outcome::Built, false, {}), QString());
    EXPECT_EQ(message(Outcome::Failed, true, u"database or disk is full"_qs),
              u"数据整理失败。 原资料库保持不变，仍可查询。 database or disk is full"_qs);
    EXPECT_EQ(message(Outcome::Failed, false, u"disk I/O error"_qs),
              u"数据整理失败。 未生成资料库。 disk I/O error"_qs);
    EXPECT_EQ(message(Outcome::Stopped, true, {}), u"数据整理已中断。 原资料库保持不变，仍可查询。"_qs);
    EXPECT_EQ(message(Outcome::Stopped, false, {}), u"数据整理已中断。 未生成资料库。"_qs);
    EXPECT_EQ(message(Outcome::Running, true, {}), u"资料库正在整理中，请等整理完成后再试。"_qs);
    EXPECT_EQ(message(Outcome::CannotCreate, false, {}), texts[CarvioText::CreatDBTxt]);
    EXPECT_EQ(message(Outcome::CannotCreate, true, u"Permission denied"_qs),
              texts[CarvioText::CreatDBTxt] + u" 原资料库保持不变，仍可查询。 Permission denied"_qs);
}

TEST_F(CatalogueDatabaseTest, QueryReadsAsAJobAndEmptiesOnDisconnect)
{
    QByteArray sheet = header();
    for (int i = 1; i <= 600; ++i)
        sheet += row(QString::number(i), i % 100 == 0 ? u"HIT"_qs + QString::number(i) : QString::number(i));
    write("Europe/Audi.csv", sheet);
    build();
    ASSERT_TRUE(connect());

    CatalogueQuery query(&m_db);
    EXPECT_EQ(
        query.headerData(CatalogueColumns::index(CatalogueColumns::kPartNumber), Qt::Horizontal).toString(),
        u"配件号 OE Part Number"_qs);
    ASSERT_TRUE(query.openAll());
    EXPECT_EQ(query.state(), CatalogueQuery::State::Running);
    EXPECT_TRUE(query.keyword().isEmpty());
    query.waitForFinished();
    EXPECT_EQ(query.state(), CatalogueQuery::State::Done);
    EXPECT_FALSE(query.canFetchMore());
    EXPECT_EQ(query.rowCount(), 600);
    EXPECT_EQ(query.cell(599, CatalogueColumn::ID), u"600"_qs);
    EXPECT_EQ(
        query.data(query.index(0, CatalogueColumns::index(CatalogueColumn::OldId)), Qt::TextAlignmentRole)
                .value<Qt::Alignment>() &
            Qt::AlignRight,
        Qt::AlignRight);

    const auto part = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});
    ASSERT_TRUE(query.search(part, u" hit "_qs));
    EXPECT_EQ(query.keyword(), u"hit"_qs);
    query.waitForFinished();
    EXPECT_EQ(query.rowCount(), 6);
    EXPECT_FALSE(query.canFetchMore());
    EXPECT_EQ(query.partNumber(0), u"HIT100"_qs);

    query.openAll();
    m_db.closeConnection();
    EXPECT_FALSE(m_db.searchRunning());
    EXPECT_EQ(query.rowCount(), 0);
    EXPECT_FALSE(query.isActive());
    EXPECT_FALSE(query.openAll());
}

// A result knows what it was searched for: the keyword box and the boxes that
// would search it again are its own; anything else typed or ticked is not.
TEST_F(CatalogueDatabaseTest, AResultKnowsWhatItWasSearchedFor)
{
    write("Europe/Audi.csv", header() + row(u"Q5"_qs, u"HIT1"_qs) + row(u"A4"_qs, u"2"_qs));
    build();
    ASSERT_TRUE(connect());
    using Ticks = std::array<bool, CatalogueColumns::kConditionCount>;
    const Ticks none{};
    const Ticks part = CatalogueColumns::conditionTicks({CatalogueColumns::kPartNumber});
    const Ticks modelAndPart =
        CatalogueColumns::conditionTicks({CatalogueColumn::CarModel, CatalogueColumns::kPartNumber});
    // Two boxes more than the eight: they stand for no column.
    const std::array<bool, 10> partAndTwoMore{false, false, false, false, true,
                                              false, false, false, true,  true};
    CatalogueQuery query(&m_db);

    ASSERT_TRUE(query.search(part, u" hit "_qs));
    EXPECT_EQ(query.keyword(), u"hit"_qs);
    EXPECT_EQ(query.ticks(), part);
    struct Case
    {
        const char *name;
        std::span<const bool> ticks;
        QString typed;
        bool isResult;
    };
    const Case afterKeyword[] = {
        {"the keyword as typed", part, u" hit "_qs, true},
        {"as searched", part, u"hit"_qs, true},
        {"other blanks around it", part, u"\thit\u3000"_qs, true},
        {"boxes past the eighth", partAndTwoMore, u"hit"_qs, true},
        {"another keyword", part, u"hi"_qs, false},
        {"another letter case", part, u"HIT"_qs, false},
        {"another box ticked too", modelAndPart, u"hit"_qs, false},
        {"no box ticked", none, u"hit"_qs, false},
        {"the box emptied", part, QString(), false},
        {"only a quoted blank", part, u"\" \""_qs, false},
    };
    for (const Case &c : afterKeyword)
        EXPECT_EQ(query.isResultOf(c.ticks, c.typed), c.isResult) << c.name;
    query.waitForFinished();
    EXPECT_EQ(query.rowCount(), 1);

    // Every row, whichever way: an empty keyword, one without a term, no box.
    const std::pair<Ticks, QString> allRows[] = {{part, QString()}, {part, u"\"\""_qs}, {none, u"hit"_qs}};
    for (const auto &[ticks, typed] : allRows) {
        ASSERT_TRUE(query.search(ticks, typed));
        EXPECT_TRUE(query.keyword().isEmpty()) << typed.toStdString();
        EXPECT_EQ(query.ticks(), none) << typed.toStdString();
        query.waitForFinished();
        EXPECT_EQ(query.rowCount(), 2) << typed.toStdString();
    }
    const Case afterAllRows[] = {
        {"an empty box", part, QString(), true},
        {"blanks", modelAndPart, u"  "_qs, true},
        {"an empty box and no box ticked", none, QString(), true},
        {"a keyword typed", part, u"hit"_qs, false},
        {"a keyword typed with no box ticked", none, u"hit"_qs, false},
    };
    for (const Case &c : afterAllRows)
        EXPECT_EQ(query.isResultOf(c.ticks, c.typed), c.isResult) << c.name;

    ASSERT_TRUE(query.search(modelAndPart, u"Q5"_qs));
    query.close();
    EXPECT_TRUE(query.keyword().isEmpty());
    EXPECT_EQ(query.ticks(), none);
}

// A search cancelled while it waits for the file ends quietly where it was:
// no failure is told, and the next search runs whole.
TEST_F(CatalogueDatabaseTest, ACancelledSearchEndsQuietly)
{
    QByteArray sheet = header();
    for (int i = 1; i <= 300; ++i)
        sheet += row(QString::number(i), QString::number(i));
    write("Europe/Audi.csv", sheet);
    build();
    ASSERT_TRUE(connect());
    CatalogueQuery query(&m_db);
    QSignalSpy failed(&query, &CatalogueQuery::readFailed);
    {
        // Another program writing the file: the search waits for it.
        Database::Connection writer;
        writer.open(path(kDbName), kPassword, false);
        writer.exec(u"BEGIN EXCLUSIVE"_qs);
        ASSERT_TRUE(query.openAll());
        m_db.cancelSearch();
        query.waitForFinished();
        EXPECT_EQ(query.state(), CatalogueQuery::State::Stopped);
        EXPECT_EQ(query.rowCount(), 0);
        writer.exec(u"ROLLBACK"_qs);
    }
    EXPECT_TRUE(failed.isEmpty());

    ASSERT_TRUE(query.openAll());
    query.waitForFinished();
    EXPECT_EQ(query.rowCount(), 300);
    EXPECT_EQ(query.state(), CatalogueQuery::State::Done);
    EXPECT_TRUE(failed.isEmpty());
}

// A search running on another thread is stopped in the middle of its step
// from this one.
TEST_F(CatalogueDatabaseTest, ASearchIsCancelledFromAnotherThread)
{
    QByteArray sheet = header();
    for (int i = 1; i <= 3000; ++i)
        sheet += row(QString::number(i), QString::number(i));
    write("Europe/Audi.csv", sheet);
    build();
    ASSERT_TRUE(connect());
    // Nine million pairs of rows to compare: far longer than it takes to cancel.
    Database::Statement search = m_db.connection().prepare(
        u"SELECT count(*) FROM TpmsTable a, TpmsTable b WHERE a.CarModel || b.CarModel LIKE '%x%'"_qs);
    std::promise<void> started;
    std::future<std::string> outcome = std::async(std::launch::async, [&search, &started] {
        started.set_value();
        try {
            search.step();
            return std::string("finished");
        } catch (const Database::Error &error) {
            return std::string(error.interrupted() ? "interrupted" : error.what());
        }
    });
    started.get_future().wait();
    m_db.cancelSearch();
    EXPECT_EQ(outcome.get(), "interrupted");
}

} // namespace
