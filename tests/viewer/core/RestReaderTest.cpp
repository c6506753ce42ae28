#include "viewer/core/RestReader.h"

#include "tests/support/CoreApplication.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A list of `total` rows that hands out `batch` more at each fetch, as a
// statement read while a view scrolls does.
class LazyRows : public QAbstractListModel
{
public:
    LazyRows(int total, int batch) : m_total(total), m_batch(batch) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && m_rows < m_total;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid() || m_rows >= m_total)
            return;
        const int added = std::min(m_batch, m_total - m_rows);
        beginInsertRows({}, m_rows, m_rows + added - 1);
        m_rows += added;
        endInsertRows();
        ++fetches;
    }
    // A new result of `total` rows, the first batch read.
    void restart(int total)
    {
        beginResetModel();
        m_total = total;
        m_rows = 0;
        endResetModel();
        fetchMore({});
    }

    int fetches = 0;

private:
    int m_rows = 0;
    int m_total;
    int m_batch;
};

class RestReaderTest : public testing::Test
{
protected:
    static constexpr int kWaitMs = 30000;

    static void SetUpTestSuite() { TestSupport::coreApplication("carvio_core_tests"); }
};

// The rest is read in steps with the loop running between them; every step
// tells the rows read so far, and the end says the result is whole.
TEST_F(RestReaderTest, ReadsTheRestInStepsAndSaysItIsWhole)
{
    LazyRows rows(5000, 256);
    rows.fetchMore({});
    RestReader reader;
    reader.setFetchesPerStep(3);
    QSignalSpy progress(&reader, &RestReader::progress);
    QSignalSpy finished(&reader, &RestReader::finished);
    ASSERT_TRUE(reader.start(&rows));
    EXPECT_TRUE(reader.isRunning());
    // The first step runs at once, the others from the loop.
    EXPECT_EQ(rows.rowCount(), 4 * 256);
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_FALSE(reader.isRunning());
    EXPECT_EQ(rows.rowCount(), 5000);
    // 19 fetches after the first, three a step.
    ASSERT_EQ(progress.size(), 7);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 4 * 256);
    EXPECT_EQ(progress.last().at(0).toInt(), 5000);
}

// Nothing to read: nothing starts, nothing is said.
TEST_F(RestReaderTest, NothingLeftStartsNothing)
{
    LazyRows rows(100, 256);
    rows.fetchMore({});
    RestReader reader;
    QSignalSpy finished(&reader, &RestReader::finished);
    EXPECT_FALSE(reader.start(&rows));
    EXPECT_FALSE(reader.start(nullptr));
    EXPECT_FALSE(reader.isRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
}

// A cancel, a new result in the model's place, or the model gone: the reading
// ends where it was, not whole, and no step runs after it.
TEST_F(RestReaderTest, EndsEarlyWhenCancelledResetOrGone)
{
    enum class Stop { Cancel, Reset, Gone };
    for (const Stop stop : {Stop::Cancel, Stop::Reset, Stop::Gone}) {
        auto rows = std::make_unique<LazyRows>(100000, 10);
        rows->fetchMore({});
        RestReader reader;
        reader.setFetchesPerStep(1);
        QSignalSpy finished(&reader, &RestReader::finished);
        QObject::connect(&reader, &RestReader::progress, [&](int read) {
            if (read < 50)
                return;
            if (stop == Stop::Cancel)
                reader.cancel();
            else if (stop == Stop::Reset)
                rows->restart(100000);
            else
                QTimer::singleShot(0, [&rows] { rows.reset(); });
        });
        ASSERT_TRUE(reader.start(rows.get()));
        ASSERT_TRUE(finished.wait(kWaitMs)) << int(stop);
        EXPECT_EQ(finished.at(0).at(0).toBool(), false) << int(stop);
        EXPECT_FALSE(reader.isRunning());
        const int fetches = rows ? rows->fetches : -1;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (rows) {
            EXPECT_EQ(rows->fetches, fetches) << "fetched after the end";
            EXPECT_LT(rows->rowCount(), 100000);
        }
        EXPECT_EQ(finished.size(), 1) << int(stop);
    }
}

// A second start while one runs is refused; after a cancel the next reading
// runs on its own, with no step of the old one left over.
TEST_F(RestReaderTest, OneReadingAtATime)
{
    LazyRows rows(3000, 100);
    rows.fetchMore({});
    RestReader reader;
    reader.setFetchesPerStep(1);
    QSignalSpy finished(&reader, &RestReader::finished);
    ASSERT_TRUE(reader.start(&rows));
    EXPECT_FALSE(reader.start(&rows));
    reader.cancel();
    ASSERT_EQ(finished.size(), 1);
    ASSERT_TRUE(reader.start(&rows));
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(finished.at(1).at(0).toBool(), true);
    EXPECT_EQ(rows.rowCount(), 3000);
}

} // namespace
