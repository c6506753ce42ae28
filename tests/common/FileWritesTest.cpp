#include "common/FileWrites.h"

#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct WriteCase
{
    const char *name;
    QByteArray data;
    qint64 sizeLimit; // this process's file-size limit while writing; 0: none set
    bool written;     // all of it went out
    QByteArray kept;  // what the file holds afterwards
    const char *why;  // the reason given; empty: none
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileWritesAll : public ::testing::TestWithParam<WriteCase>
{
};

// A write the system takes only in part fails with the system's own reason
// (Qt's buffered write says "Unknown error" for it), and what went out stays.
TEST_P(FileWritesAll, saysTheSystemsReason)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "needs a file-size limit";
#else
    const WriteCase &c = GetParam();
    QTemporaryDir dir;
    QFile file(dir.filePath("out"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QString why;
    {
        std::optional<TestSupport::FileSizeLimit> limit;
        if (c.sizeLimit > 0) {
            limit.emplace(c.sizeLimit);
            ASSERT_TRUE(limit->set());
        }
        EXPECT_EQ(FileWrites::writeAll(file, c.data, &why), c.written);
    }
    EXPECT_EQ(why, QString::fromLatin1(c.why));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.kept);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FileWritesAll,
    ::testing::Values(WriteCase{"whole", "0123456789abcdef", 0, true, "0123456789abcdef", ""},
                      WriteCase{"crossesTheSizeLimit", "0123456789abcdef", 10, false, "0123456789",
                                "File too large"},
                      WriteCase{"atTheSizeLimit", "0123456789", 10, true, "0123456789", ""}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

#ifdef Q_OS_LINUX
// A full disk, as the system reports it.
TEST(FileWrites, aFullDiskSaysSo)
{
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    QString why;
    EXPECT_FALSE(FileWrites::writeAll(full, "a line\n", &why));
    EXPECT_EQ(why, QStringLiteral("No space left on device"));
}
#endif

} // namespace
