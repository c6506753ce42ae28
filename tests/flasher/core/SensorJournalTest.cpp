/*
 * Runs SensorJournal, a CSV log with one line per entry, against real files in temporary folders.
 * entry() builds entries whose time and id are fixed, so csvLine() of an equal entry gives the
 * very bytes append() should have left, and readAll() fetches the file to compare. Each test that
 * writes makes its own folder, so no state passes between tests.
 */
#include "flasher/core/SensorJournal.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened reads as empty, so it shows up as a failed comparison. Without the
// Text flag the line ends are compared byte for byte.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SensorJournal::Entry entry(const QString &firmware, const QString &result)
{
    // The offset is given in seconds, 8 * 3600 = 28800 for UTC+8, so the written time does not
    // depend on the time zone of the machine.
    return {QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5), Qt::OffsetFromUTC, 8 * 3600),
            firmware,
            "CFFF",
            "1A2B3C4D",
            result,
            QString()};
}

} // namespace

TEST(SensorJournal, AppendsBehindWhatIsThereAndQuotesWhereCsvNeedsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.csv");
    const SensorJournal journal(path);
    ASSERT_TRUE(journal.append(entry("TPS315A1.tphe", "ok")));
    ASSERT_TRUE(journal.append(entry("odd, \"name\".tphe", QStringLiteral("刷机故障！故障代码：258"))));
    const QByteArray written = readAll(path);
    const QList<QByteArray> lines = written.split('\n');
    // The header, two entries and the empty piece behind the last newline make four.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "time,firmware,check_code,id,result,vehicle,position");
    // split() took the newline away, so the one that ends csvLine() is chopped off too.
    EXPECT_EQ(lines[1], SensorJournal::csvLine(entry("TPS315A1.tphe", "ok")).chopped(1));
    EXPECT_TRUE(lines[1].endsWith(",TPS315A1.tphe,CFFF,1A2B3C4D,ok,,")) << lines[1].constData();
    EXPECT_TRUE(lines[2].contains(",\"odd, \"\"name\"\".tphe\",")) << lines[2].constData();
    // The punctuation here is full-width, not the ASCII comma, so the field stays unquoted.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("刷机故障！故障代码：258,,").toUtf8()));

    // A later run (another program, say) adds behind the lines already there.
    ASSERT_TRUE(SensorJournal(path).append(entry("B.tphe", "ok")));
    EXPECT_TRUE(readAll(path).startsWith(written));
    EXPECT_EQ(readAll(path).count("time,firmware"), 1);
}

TEST(SensorJournal, ReportsWhatCannotBeWritten)
{
    QTemporaryDir dir;
    // A folder cannot be written as a file, and the second path lies in a folder that does not
    // exist.
    QStringList refused{dir.path(), dir.filePath("missing/journal.csv")};
    // Nobody reads from this FIFO, so a plain blocking open for writing would wait for ever;
    // append() has to come back with an error.
    if (TestSupport::kHaveFifos) {
        const QString fifo = dir.filePath("fifo.csv");
        ASSERT_TRUE(TestSupport::makeFifo(fifo));
        refused << fifo;
    }
    for (const QString &path : refused) {
        QString error;
        EXPECT_FALSE(SensorJournal(path).append(entry("A.tphe", "ok"), &error)) << path.toStdString();
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
    // A journal without a path is switched off, and appending to it counts as success.
    EXPECT_FALSE(SensorJournal().enabled());
    EXPECT_TRUE(SensorJournal().append(entry("A.tphe", "ok")));
}

// The vehicle and the wheel are the last fields of every line, quoted where
// CSV needs it.
TEST(SensorJournal, TheVehicleAndTheWheelAreTheLastFields)
{
    struct Case
    {
        QString vehicle;
        QString position;
        QByteArray ending;
    };
    // Slashes and spaces need no quotes. The comma and quotes of the last vehicle do: the field is
    // wrapped and each inner quote doubled.
    const std::vector<Case> cases{
        {QString(), QString(), ",ok,,\n"},
        {QStringLiteral("Europe / Audi / A3 / 2013-2018 433MHz"), QStringLiteral("FL"),
         ",ok,Europe / Audi / A3 / 2013-2018 433MHz,FL\n"},
        {QStringLiteral("中国 / 比亚迪 / 唐, \"DM\""), QStringLiteral("SP"),
         ",ok,\"中国 / 比亚迪 / 唐, \"\"DM\"\"\",SP\n"},
    };
    for (const Case &c : cases) {
        SensorJournal::Entry e = entry("A.tphe", "ok");
        e.vehicle = c.vehicle;
        e.position = c.position;
        EXPECT_TRUE(SensorJournal::csvLine(e).endsWith(c.ending)) << SensorJournal::csvLine(e).constData();
    }
}

// A journal begun before the vehicle or the wheel was kept keeps its header and
// its lines: new lines carry them all the same, and only a new file gets the
// new header.
TEST(SensorJournal, AnOlderHeaderIsNeverRewritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.csv");
    const QByteArray old = "time,firmware,check_code,id,result\n"
                           "2026-12-14T09:00:00+08:00,OLD.tphe,CFFF,00000001,ok\n";
    ASSERT_TRUE(TestSupport::writeFile(path, old));
    SensorJournal::Entry e = entry("A.tphe", "ok");
    e.vehicle = QStringLiteral("Europe / Audi");
    ASSERT_TRUE(SensorJournal(path).append(e));
    // The new line has seven fields under a header that names five; the old bytes must come
    // through unchanged.
    EXPECT_EQ(readAll(path), old + SensorJournal::csvLine(e));

    const QString fresh = dir.filePath("new.csv");
    ASSERT_TRUE(SensorJournal(fresh).append(e));
    EXPECT_EQ(readAll(fresh),
              "time,firmware,check_code,id,result,vehicle,position\n" + SensorJournal::csvLine(e));
}

// A line cut short by a program that ended while writing it stays as it is;
// the next line starts on a line of its own.
TEST(SensorJournal, ALastLineCutShortIsNotJoinedToTheNext)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.csv");
    // The missing newline at the end is what marks the last line as cut short.
    const QByteArray cut =
        "time,firmware,check_code,id,result,vehicle,position\n2026-12-14T09:00:00+08:00,OLD.tp";
    ASSERT_TRUE(TestSupport::writeFile(path, cut));
    const SensorJournal::Entry e = entry("A.tphe", "ok");
    ASSERT_TRUE(SensorJournal(path).append(e));
    EXPECT_EQ(readAll(path), cut + "\n" + SensorJournal::csvLine(e));
}

// Programs that find the journal missing at the same moment: exactly one
// header, at the top, and every line whole.
TEST(SensorJournal, WritersThatCreateTheFileAtOnceWriteOneHeader)
{
    constexpr int kWriters = 16;
    constexpr int kLinesEach = 4;
    // The file is missing only once per folder, so each round takes a new folder to give the race
    // another chance.
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.csv");
        // Holds every thread until all 16 have arrived, so that their first appends meet while
        // there is no file yet.
        std::latch start(kWriters);
        std::vector<std::thread> writers;
        std::atomic<int> failed = 0;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                // Each thread has a journal object of its own, as separate programs would, so a
                // lock kept inside one object would not be enough.
                const SensorJournal journal(path);
                start.arrive_and_wait();
                for (int i = 0; i < kLinesEach; ++i) {
                    if (!journal.append(entry(QStringLiteral("W%1-%2.tphe").arg(w).arg(i), "ok")))
                        ++failed;
                }
            });
        }
        // All writers must be done before the count and the file are read, and before the locals
        // they hold by reference go away.
        for (std::thread &t : writers)
            t.join();
        EXPECT_EQ(failed, 0);
        const QList<QByteArray> lines = readAll(path).split('\n');
        // One header, 16 * 4 = 64 entries and the empty piece behind the last newline: 66.
        ASSERT_EQ(lines.size(), 1 + kWriters * kLinesEach + 1) << readAll(path).constData();
        EXPECT_EQ(lines.first(), SensorJournal::headerLine().chopped(1));
        EXPECT_EQ(lines.count(SensorJournal::headerLine().chopped(1)), 1);
        for (int w = 0; w < kWriters; ++w) {
            for (int i = 0; i < kLinesEach; ++i) {
                const QByteArray line =
                    SensorJournal::csvLine(entry(QStringLiteral("W%1-%2.tphe").arg(w).arg(i), "ok"));
                // Finding each line exactly once shows that none was lost, doubled or mixed with
                // another; their order is left open.
                EXPECT_EQ(lines.count(line.chopped(1)), 1) << line.constData();
            }
        }
    }
}
