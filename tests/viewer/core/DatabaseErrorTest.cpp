// What the database layer says when the library fails: SQLite's words, and
// the system's after them where the library kept the system's error.
#include "viewer/core/Database.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

#ifdef Q_OS_LINUX
struct ErrorCase
{
    const char *name;
    const char *message; // SQLite's
    int code;            // the extended result code
    int systemError;     // what the library kept of the system's error
    const char *said;
};

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class DatabaseErrorText : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(DatabaseErrorText, AddsTheSystemsWordsOnlyWhereTheLibraryKeptThem)
{
    const ErrorCase &c = GetParam();
    EXPECT_EQ(Database::errorText(c.message, c.code, c.systemError), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DatabaseErrorText,
    testing::Values(ErrorCase{"writeOverTheSizeLimit", "disk I/O error", SQLITE_IOERR_WRITE, EFBIG,
                              "disk I/O error: File too large"},
                    ErrorCase{"syncOnAFullDisk", "disk I/O error", SQLITE_IOERR_FSYNC, ENOSPC,
                              "disk I/O error: No space left on device"},
                    ErrorCase{"primaryCodeOnly", "disk I/O error", SQLITE_IOERR, EIO,
                              "disk I/O error: Input/output error"},
                    ErrorCase{"openInAMissingFolder", "unable to open database file", SQLITE_CANTOPEN, ENOENT,
                              "unable to open database file: No such file or directory"},
                    // Nothing kept: the library's words alone.
                    ErrorCase{"noSystemError", "disk I/O error", SQLITE_IOERR_WRITE, 0, "disk I/O error"},
                    // After other failures the kept error is an earlier one's, not theirs.
                    ErrorCase{"fullSaysItself", "database or disk is full", SQLITE_FULL, ENOSPC,
                              "database or disk is full"},
                    ErrorCase{"constraintKeepsNoSystemError", "UNIQUE constraint failed: t.a",
                              SQLITE_CONSTRAINT_UNIQUE, EIO, "UNIQUE constraint failed: t.a"}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

// The library itself keeps the system's reason for a file it cannot open.
TEST(DatabaseError, AFileThatCannotBeOpenedSaysTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Database::Connection connection;
    try {
        connection.open(QDir(dir.path()).filePath(QStringLiteral("missing/catalogue.tpms")),
                        QStringLiteral("secret"), true);
        FAIL() << "opened a file in a folder that does not exist";
    } catch (const Database::Error &e) {
        EXPECT_EQ(std::string(e.what()), "unable to open database file: No such file or directory");
        EXPECT_EQ(e.code() & 0xFF, SQLITE_CANTOPEN);
    }
}
#endif

} // namespace
