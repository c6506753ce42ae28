// The catalogue table as its CREATE TABLE makes it and the INSERT that fills
// it: every column by name, place, declared type and key, and the parameter of
// the INSERT that lands in it.
#include "viewer/core/CatalogueDatabase.h"

#include "viewer/core/Database.h"

#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Column
{
    const char *name;
    const char *type;      // as declared: "integer" for the two numbers, TEXT for the cells
    bool key;              // the primary key
    const char *parameter; // the INSERT's parameter that fills it; null for ID
    const char *stored;    // what the INSERT below leaves there, as text
    const char *kind;      // typeof() of that value
};

// The INSERT binds each parameter to its own value: the column that holds a
// value names the parameter that went there.
const Column kColumns[] = {
    {"ID", "integer", true, nullptr, "1", "integer"},
    {"DirName", "TEXT", false, ":a", "value of :a", "text"},
    {"FileName", "TEXT", false, ":b", "value of :b", "text"},
    {"OldId", "integer", false, ":OldID", "42", "integer"},
    {"CarModel", "TEXT", false, ":d", "value of :d", "text"},
    {"Year_rate", "TEXT", false, ":e", "value of :e", "text"},
    {"OE_Part_Number", "TEXT", false, ":g", "value of :g", "text"},
    {"Sensor", "TEXT", false, ":h", "value of :h", "text"},
    {"OE_Manufactuer", "TEXT", false, ":i", "value of :i", "text"},
    {"Learn_type", "TEXT", false, ":j", "value of :j", "text"},
};
constexpr int kColumnCount = int(std::size(kColumns));

// A keyed database with the table and one row stored through the INSERT.
class CatalogueTable : public testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_db = new Database::Connection;
        s_db->open(s_dir->filePath(QStringLiteral("Carvio.tpms")), QStringLiteral("key"), true);
        s_db->exec(CatalogueSql::createTable());
        Database::Statement insert = s_db->prepare(CatalogueSql::insertRow());
        for (const Column &c : kColumns) {
            if (!c.parameter)
                continue;
            const int index = insert.parameterIndex(c.parameter);
            if (QByteArray(c.kind) == "integer")
                insert.bind(index, qint64(QByteArray(c.stored).toLongLong()));
            else
                insert.bind(index, QString::fromLatin1(c.stored));
        }
        insert.step();
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        delete s_dir;
    }

    static QTemporaryDir *s_dir;
    static Database::Connection *s_db;
};

QTemporaryDir *CatalogueTable::s_dir = nullptr;
Database::Connection *CatalogueTable::s_db = nullptr;

TEST_P(CatalogueTable, ColumnAsCreated)
{
    const Column &c = kColumns[GetParam()];
    Database::Statement info = s_db->prepare(QStringLiteral("PRAGMA table_info(TpmsTable)"));
    int cid = 0;
    bool found = false;
    while (info.step()) {
        if (cid++ != GetParam())
            continue;
        found = true;
        // cid, name, type, notnull, dflt_value, pk
        EXPECT_EQ(info.text(1).toStdString(), c.name);
        EXPECT_EQ(info.text(2).toStdString(), c.type);
        EXPECT_EQ(info.integer(5) != 0, c.key);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(cid, kColumnCount); // no column more
}

TEST_P(CatalogueTable, FilledByItsParameter)
{
    const Column &c = kColumns[GetParam()];
    Database::Statement insert = s_db->prepare(CatalogueSql::insertRow());
    // The parameters in the order of the columns they fill, one each.
    if (c.parameter) {
        EXPECT_EQ(insert.parameterIndex(c.parameter), GetParam());
    }
    Database::Statement row =
        s_db->prepare(QStringLiteral("SELECT %1, typeof(%1) FROM TpmsTable").arg(c.name));
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0).toStdString(), c.stored);
    EXPECT_EQ(row.text(1).toStdString(), c.kind);
    EXPECT_FALSE(row.step());
}

INSTANTIATE_TEST_SUITE_P(EveryColumn, CatalogueTable, testing::Range(0, kColumnCount),
                         [](const testing::TestParamInfo<int> &info) { return kColumns[info.param].name; });

// The statements' own text: twelve lines, one table, nine parameters and no
// other statement in either.
TEST(CatalogueStatements, Text)
{
    const QStringList lines = CatalogueSql::createTable().split(u'\n');
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), QStringLiteral("CREATE TABLE TpmsTable("));
    EXPECT_EQ(lines.at(1), QStringLiteral("ID integer PRIMARY KEY AUTOINCREMENT,"));
    EXPECT_EQ(lines.last(), QStringLiteral(")"));
    EXPECT_EQ(
        CatalogueSql::insertRow(),
        QStringLiteral("INSERT INTO TpmsTable(DirName, FileName,OldId,CarModel,Year_rate,OE_Part_Number,"
                       "Sensor,OE_Manufactuer,Learn_type) VALUES(:a, :b, :OldID, :d, :e, :g, :h, :i, :j)"));

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const QString &sql : {CatalogueSql::createTable(), CatalogueSql::insertRow()}) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *rest = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, &rest), SQLITE_OK)
            << sqlite3_errmsg(db);
        EXPECT_STREQ(rest, "") << sql.toStdString();
        if (sql == CatalogueSql::insertRow()) {
            EXPECT_EQ(sqlite3_bind_parameter_count(stmt), 9);
        }
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// ID numbers the rows in the order they are stored and, with AUTOINCREMENT,
// never gives a number twice, even the last one's after it was deleted.
TEST(CatalogueStatements, IdsFollowTheImportOrder)
{
    QTemporaryDir dir;
    Database::Connection db;
    db.open(dir.filePath(QStringLiteral("Carvio.tpms")), QStringLiteral("key"), true);
    db.exec(CatalogueSql::createTable());
    Database::Statement insert = db.prepare(CatalogueSql::insertRow());
    const auto store = [&insert](qint64 oldId) {
        insert.bind(3, oldId);
        insert.step();
        insert.reset();
    };
    store(7);
    store(3);
    db.exec(QStringLiteral("DELETE FROM TpmsTable WHERE OldId = 3"));
    store(9);
    Database::Statement rows = db.prepare(QStringLiteral("SELECT ID, OldId FROM TpmsTable ORDER BY ID"));
    std::string seen;
    while (rows.step())
        seen += std::to_string(rows.integer(0)) + ':' + std::to_string(rows.integer(1)) + ' ';
    EXPECT_EQ(seen, "1:7 3:9 ");
}

} // namespace
