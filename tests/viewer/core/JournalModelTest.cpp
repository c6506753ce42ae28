/*
 * Takes a journal from its CSV file through reading, filtering and export, and looks up the file's
 * path in an INI file. A JournalModel follows the file and holds its rows newest first, a
 * JournalFilter on top of it picks the rows that hold a text, and JournalExport writes the
 * filter's rows back as CSV. Model and filter may finish after the call that started them and tell
 * so by signals. A test therefore opens the model, makes it the filter's source, sets the text and
 * waits for each result before looking at rows.
 */
#include "viewer/core/JournalModel.h"
#include "common/DirListing.h"
#include "viewer/core/JournalExport.h"
#include "viewer/core/JournalFilter.h"
#include "viewer/core/JournalRows.h"
#include "viewer/core/JournalSource.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace TestSupport;

// An old journal (five columns) that went on with the vehicle, with quotes,
// commas and a line end inside fields, a broken line and a binary one.
QByteArray fixture()
{
    return "time,firmware,check_code,id,result\n"
           "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,1A2B3C4D,ok\n" +
           journalTimeToday(60) + ",TPS433B2.tphe,12AB,00000001,ok,\"Europe / Audi, A3\"\n" +
           journalTimeToday(61) +
           ",TPS433B2.tphe,12AB,00000002,\"刷机失败, \"\"超时\"\"\",\"North America / Ford\nF-150\"\n" +
           "a broken line\n\x00\xff\xfe,\x01\n" + journalTimeToday(62) + ",TPS315A1.tphe,CFFF,0000ABCD,ok,\n";
}

class JournalModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QSignalSpy::wait() runs an event loop, which needs an application object, so this comes
        // before any model is opened.
        coreApplication("carvio_core_tests");
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("journal.csv"));
    }

    // Opens the journal and waits for its first reading.
    void open(JournalModel &model, const QString &path)
    {
        // The spy is connected before open(), but wait() counts only signals that come after it is
        // called. The check of loaded() covers a reading that ended inside open(), which would
        // otherwise cost the full 30 seconds and fail.
        QSignalSpy updated(&model, &JournalModel::updated);
        model.open(path);
        if (!model.loaded()) {
            ASSERT_TRUE(updated.wait(30000));
        }
        // A failed ASSERT leaves only this helper, not the test that called it. That is why the
        // callers of openFiltered() wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(model.loaded());
    }

    // Waits until `model` holds `rows` rows.
    static bool waitForRows(JournalModel &model, int rows)
    {
        // At most 300 turns of 100 ms, so about 30 seconds. The result of wait() is ignored
        // because the row count decides: one update may bring only some of the rows, and a signal
        // missed between two spies costs a single turn.
        for (int i = 0; i < 300 && model.rowCount() != rows; ++i) {
            QSignalSpy updated(&model, &JournalModel::updated);
            updated.wait(100);
        }
        return model.rowCount() == rows;
    }

    // The fixture's journal opened into `model` and shown by `filter` for `text`.
    void openFiltered(JournalModel &model, JournalFilter &filter, const QString &text)
    {
        ASSERT_TRUE(writeFile(m_path, fixture()));
        open(model, m_path);
        filter.setSourceModel(&model);
        ASSERT_TRUE(filterBy(filter, text));
    }

    // Sets the filter's text and waits until the rows shown are its rows.
    static bool filterBy(JournalFilter &filter, const QString &text)
    {
        filter.setText(text);
        return waitForFilter(filter);
    }

    static bool waitForFilter(JournalFilter &filter)
    {
        // Returns at once when the filter is already current. After a change to the file, wait for
        // the model's rows first, or this may answer for the rows from before the change.
        for (int i = 0; i < 300 && !filter.isCurrent(); ++i) {
            QSignalSpy filtered(&filter, &JournalFilter::filtered);
            filtered.wait(100);
        }
        return filter.isCurrent();
    }

    // The identifiers of the rows `filter` shows, in order.
    static QStringList idsShown(const JournalFilter &filter)
    {
        QStringList ids;
        // Reads through the filter's own indexes, so the mapping from shown rows to the model's
        // rows is tested along with the choice of rows.
        for (int r = 0; r < filter.rowCount(); ++r)
            ids << filter.index(r, JournalModel::Id).data().toString();
        return ids;
    }

    QTemporaryDir m_dir;
    // SetUp only names this file. Each test decides what is there, be it a journal, junk, a FIFO
    // or at first nothing.
    QString m_path;
};

TEST_F(JournalModelTest, readsOldAndNewLinesNewestFirst)
{
    ASSERT_TRUE(writeFile(m_path, fixture()));
    JournalModel model;
    open(model, m_path);
    // The header and the broken line give no row, and the line end inside the quoted vehicle of
    // 00000002 does not split that row in two.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(model.at(0).id, "0000ABCD");
    // A doubled quote inside a quoted field reads as one quote.
    EXPECT_EQ(model.at(1).result, "刷机失败, \"超时\"");
    EXPECT_EQ(model.at(1).vehicle, "North America / Ford\nF-150");
    EXPECT_EQ(model.at(2).vehicle, "Europe / Audi, A3");
    // The oldest row has five columns, so its vehicle is empty rather than the row being dropped.
    EXPECT_EQ(model.at(3).vehicle, "");
    // The time is shown as the file has it, with its offset, and is not converted to local time.
    EXPECT_EQ(model.data(model.index(3, JournalModel::Time)).toString(), "2026-12-14T09:00:00+08:00");
    EXPECT_EQ(model.data(model.index(2, JournalModel::Vehicle)).toString(), "Europe / Audi, A3");
    EXPECT_EQ(model.data(model.index(2, JournalModel::CheckCode)).toString(), "12AB");
    // Shown on one line, the tooltip too; the row keeps the field as written.
    EXPECT_EQ(model.data(model.index(1, JournalModel::Vehicle)).toString(), "North America / Ford F-150");
    EXPECT_EQ(model.data(model.index(1, JournalModel::Vehicle), Qt::ToolTipRole).toString(),
              "North America / Ford F-150");
}

// A direction control from a catalogue cell turns no shown text round; the
// wheel shows by its name, an older line's as none, a code of no wheel as it is.
TEST_F(JournalModelTest, showsFieldsInTheirOwnOrderAndTheWheelByName)
{
    ASSERT_TRUE(
        writeFile(m_path, "time,firmware,check_code,id,result,vehicle\n" + journalTimeToday(60) +
                              ",TPS315A1.tphe,CFFF,00000001,ok,Europe / Audi / Q5\xe2\x80\xae 2016-2020\n" +
                              journalTimeToday(61) + ",TPS315A1.tphe,CFFF,00000002,ok,Q5,RR\n" +
                              journalTimeToday(62) + ",TPS315A1.tphe,CFFF,00000003,ok,Q5,XX\n"));
    JournalModel model;
    // The names are given in a fixed order of wheels: RR takes the third one, 右后. A line without
    // the column shows an empty text, not the sixth name, 无.
    model.setWheelNames(QStringLiteral("左前,右前,右后,左后,备胎,无").split(u','));
    open(model, m_path);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, JournalModel::Vehicle)).toString(), "Europe / Audi / Q5 2016-2020");
    // The bytes e2 80 ae in the file are U+202E, the right-to-left override. Only the shown text
    // loses it; the row keeps it, so the field stays what the file says.
    EXPECT_EQ(model.at(2).vehicle, QStringLiteral("Europe / Audi / Q5\u202E 2016-2020"));
    EXPECT_EQ(model.data(model.index(2, JournalModel::Position)).toString(), "");
    EXPECT_EQ(model.data(model.index(1, JournalModel::Position)).toString(), "右后");
    EXPECT_EQ(model.at(1).position, "RR");
    EXPECT_EQ(model.data(model.index(0, JournalModel::Position)).toString(), "XX");
}

TEST_F(JournalModelTest, countsTodaysProgrammedAndFailed)
{
    ASSERT_TRUE(writeFile(m_path, fixture()));
    JournalModel model;
    open(model, m_path);
    const JournalModel::Counts today = model.countsOn(QDate::currentDate());
    // 00000001 and 0000ABCD are today's two with ok, and 00000002 is the failed one. 1A2B3C4D is
    // ok as well, but its line carries a fixed date of its own and must stay out.
    EXPECT_EQ(today.programmed, 2);
    EXPECT_EQ(today.failed, 1);
    const JournalModel::Counts before = model.countsOn(QDate::currentDate().addDays(-400));
    EXPECT_EQ(before.programmed + before.failed, 0);
}

struct FilterCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QString text;
    QStringList ids; // newest first
};

class JournalFilterTest : public JournalModelTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(JournalFilterTest, keepsTheRowsThatHoldTheText)
{
    JournalModel model;
    JournalFilter filter;
    // Without this wrapper a failed opening would go on to compare rows that were never filtered.
    ASSERT_NO_FATAL_FAILURE(openFiltered(model, filter, GetParam().text));
    EXPECT_EQ(idsShown(filter), GetParam().ids);
}

// The text is looked for in the decoded fields, whatever its letter case: "audi, a3" matches
// across a comma that the file keeps inside quotes. "超时" stands in the result of 00000002 and
// still finds nothing, as results are not searched. Blanks around the text are dropped before the
// search.
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalFilterTest,
    ::testing::Values(FilterCase{"empty", QString(), {"0000ABCD", "00000002", "00000001", "1A2B3C4D"}},
                      FilterCase{"identifier", "1a2b", {"1A2B3C4D"}},
                      FilterCase{"firmware", "tps433", {"00000002", "00000001"}},
                      FilterCase{"vehicle", "audi, a3", {"00000001"}},
                      FilterCase{"vehicleOnItsSecondLine", "F-150", {"00000002"}},
                      FilterCase{"date", "2026-12-14", {"1A2B3C4D"}},
                      FilterCase{"resultIsNotSearched", "超时", {}},
                      FilterCase{"blanksAround", "  0000ABCD ", {"0000ABCD"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A journal of many rows whose fields mix letter cases, scripts and dates,
// and the identifiers of its rows that hold a text as the filter's rule says,
// worked out on the decoded texts, newest first.
struct ManyRows
{
    QByteArray file = "time,firmware,check_code,id,result,vehicle\n";
    QList<QStringList> rows; // time, firmware, id, vehicle; in file order

    // Each field cycles with its own period, so one row number gives one known row. Row 7 has day
    // 10 (7 % 7 = 0), hour 07, id 1A2B0007, firmware tps433b2.TPHE (7 % 3 = 1) and the vehicle
    // "Straße / ÄÖÜ" (7 % 8 = 7). As 3 and 8 share no factor, 24 rows in a row pair each firmware
    // with each vehicle.
    explicit ManyRows(int count)
    {
        static const char *const firmwares[] = {"TPS315A1.tphe", "tps433b2.TPHE", "TPS433C7.tphe"};
        static const char *const vehicles[] = {"",
                                               "Europe / Audi, A3 \"8V\"",
                                               "Europe / Škoda / OCTAVIA",
                                               "Europe / ŠKODA / Superb",
                                               "North America / Ford\nF-150",
                                               "亚洲 / 丰田 / 凯美瑞",
                                               "Kelvin \u212a",
                                               "Straße / ÄÖÜ"};
        for (int n = 0; n < count; ++n) {
            const QByteArray time = QStringLiteral("2026-12-%1T%2:00:00+08:00")
                                        .arg(10 + n % 7)
                                        .arg(n % 24, 2, 10, QLatin1Char('0'))
                                        .toUtf8();
            // Counting up from 0x1A2B0000 keeps the identifiers unique, so a list of them tells
            // exactly which rows are shown.
            const QByteArray id = QByteArray::number(0x1A2B0000 + n, 16).toUpper();
            const QByteArray vehicle = vehicles[n % 8];
            const QByteArray firmware = firmwares[n % 3];
            QByteArray quoted = vehicle;
            // Only the file gets doubled quotes; `rows` keeps the plain vehicle, since the
            // expected rows are worked out on decoded text.
            quoted.replace('"', "\"\"");
            file += time + ',' + firmware + ",CFFF," + id + (n % 4 ? ",ok," : ",刷机失败 ok,") + '"' +
                    quoted + "\"\n";
            // The order here must stay time, firmware, id, vehicle: holding() takes the identifier
            // from position 2. The result is left out because the filter does not search it.
            rows << QStringList{QString::fromUtf8(time), QString::fromUtf8(firmware), QString::fromUtf8(id),
                                QString::fromUtf8(vehicle)};
        }
    }

    QStringList holding(const QString &text) const
    {
        QStringList ids;
        // Walks backwards because the file has its oldest row first and the filter shows the
        // newest first. QString's case-insensitive search folds by Unicode, so "k" also finds the
        // Kelvin sign U+212A and "škoda" finds "ŠKODA"; the filter has to agree with that.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            if (std::any_of(row->begin(), row->end(),
                            [&](const QString &field) { return field.contains(text, Qt::CaseInsensitive); }))
                ids << row->at(2);
        }
        return ids;
    }
};

class JournalFilterRule : public JournalModelTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(JournalFilterRule, showsTheRowsTheRuleSays)
{
    const ManyRows journal(3000);
    ASSERT_TRUE(writeFile(m_path, journal.file));
    JournalModel model;
    open(model, m_path);
    ASSERT_EQ(model.rowCount(), 3000);
    JournalFilter filter;
    filter.setSourceModel(&model);
    const QString text = QString::fromUtf8(GetParam());
    ASSERT_TRUE(filterBy(filter, text));
    const QStringList expected = journal.holding(text);
    // Guards the case itself: with nothing expected, a filter that shows no rows at all would
    // pass.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(idsShown(filter), expected);
}

// The texts are chosen where searching the raw bytes of the file could go astray: letters whose
// cases differ outside ASCII, a quote that the file doubles, and a line end inside a field.
// "1a2b0" holds for all 3000 identifiers, while "1a2B00f" holds for 16, 1A2B00F0 to 1A2B00FF.
// Cases are named by index because test names cannot hold such characters.
INSTANTIATE_TEST_SUITE_P(Journal, JournalFilterRule,
                         ::testing::Values("1a2b0", "1a2B00f", "TPS433", "tphe", "škoda", "ŠKODA", "octavia",
                                           "ÄÖü", "straße", "\u212a", "k", "丰田", "a3 \"8v", "d\nf-",
                                           "2026-12-13", "T07:00", "+08"),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// Texts typed one after the other, faster than a job ends: only the last
// one's rows are ever shown.
TEST_F(JournalModelTest, theLastTextTypedWins)
{
    // So many rows give a job enough work to be overtaken by the next text.
    const ManyRows journal(60000);
    ASSERT_TRUE(writeFile(m_path, journal.file));
    JournalModel model;
    open(model, m_path);
    JournalFilter filter;
    filter.setSourceModel(&model);
    const QStringList expected = journal.holding(QStringLiteral("tps433c7"));
    QList<int> published;
    // Notes the row count at each reset, so rows of an overtaken text would show up as an extra
    // entry.
    QObject::connect(&filter, &QAbstractItemModel::modelReset, [&] { published << filter.rowCount(); });
    filter.setText(QStringLiteral("1"));
    QCoreApplication::processEvents(); // the first job may have ended or not
    published.clear();
    for (const char *typed : {"t", "tp", "tps", "tps4", "tps43", "tps433", "tps433c", "tps433c7"})
        filter.setText(QString::fromLatin1(typed));
    ASSERT_TRUE(waitForFilter(filter));
    EXPECT_EQ(idsShown(filter), expected);
    // One reset in all, for the last text. Every third row has the firmware TPS433C7, so it brings
    // 20000 of the 60000 rows.
    EXPECT_EQ(published, QList<int>{int(expected.size())});
    // A letter typed and taken back: the rows shown are already the text's.
    published.clear();
    filter.setText(QStringLiteral("tps433c7x"));
    filter.setText(QStringLiteral("tps433c7"));
    EXPECT_TRUE(filter.isCurrent());
    // Gives a late result of the withdrawn text the chance to arrive; even then nothing may be
    // reset.
    QCoreApplication::processEvents();
    EXPECT_EQ(idsShown(filter), expected);
    EXPECT_TRUE(published.isEmpty());
}

// Rows appended while a text filters are looked at alone and come on top,
// the rows shown before staying as they were.
TEST_F(JournalModelTest, rowsAppendedWhileFilteredAreFilteredToo)
{
    JournalModel model;
    JournalFilter filter;
    ASSERT_NO_FATAL_FAILURE(openFiltered(model, filter, QStringLiteral("tps433")));
    ASSERT_EQ(idsShown(filter), (QStringList{"00000002", "00000001"}));
    // Both spies start after the first filtering, so they count only what the appended lines
    // cause.
    QSignalSpy reset(&filter, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&filter, &QAbstractItemModel::rowsInserted);
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(journalTimeToday(70) + ",TPS433B2.tphe,12AB,00000003,ok,\n" + journalTimeToday(71) +
               ",TPS315A1.tphe,CFFF,00000004,ok,\n");
    file.close();
    model.refresh();
    // The order of the two waits matters: until the model has the new rows, the filter is still
    // current for the old ones and the second wait would return at once.
    ASSERT_TRUE(waitForRows(model, 6));
    ASSERT_TRUE(waitForFilter(filter));
    EXPECT_EQ(idsShown(filter), (QStringList{"00000003", "00000002", "00000001"}));
    // A reset would make a view lose its selection and scroll position, so new rows must come as
    // an insertion.
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last. Both 0 means a single row on top:
    // of the two lines appended, only 00000003 holds "tps433".
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    // Without a text every row is shown again, the newest first.
    ASSERT_TRUE(filterBy(filter, QString()));
    EXPECT_EQ(idsShown(filter).mid(0, 2), (QStringList{"00000004", "00000003"}));
    EXPECT_EQ(filter.rowCount(), 6);
}

TEST_F(JournalModelTest, followsWhatIsAppendedAndALineOnlyOnceWhole)
{
    ASSERT_TRUE(writeFile(m_path, fixture()));
    JournalModel model;
    open(model, m_path);
    ASSERT_EQ(model.rowCount(), 4);
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Half a line: not a row until its line feed comes.
    file.write(journalTimeToday(70) + ",TPS315A1.tphe,CFFF,0000FFFF,o");
    // Pushes the half line out of QFile's buffer; without this, both halves could reach the file
    // in one piece and the case would not be tested.
    file.flush();
    // Whether this reading meets the half line or already the whole one, the outcome must be the
    // same: one new row whose result is ok, not a cut one with "o".
    model.refresh();
    file.write("k,\n");
    file.flush();
    ASSERT_TRUE(waitForRows(model, 5));
    EXPECT_EQ(model.at(0).id, "0000FFFF");
    EXPECT_EQ(model.at(0).result, "ok");
    EXPECT_EQ(model.at(1).id, "0000ABCD");
    EXPECT_EQ(model.countsOn(QDate::currentDate()).programmed, 3);
}

TEST_F(JournalModelTest, readsAShrunkOrReplacedFileAnew)
{
    ASSERT_TRUE(writeFile(m_path, fixture()));
    JournalModel model;
    open(model, m_path);
    ASSERT_EQ(model.rowCount(), 4);
    // Shorter: only what it holds now.
    ASSERT_TRUE(writeFile(m_path, "time,firmware,check_code,id,result,vehicle\n" + journalTimeToday(5) +
                                      ",TPS315A1.tphe,CFFF,11111111,ok,\n"));
    // No refresh() is called here or after the replacement below, so the model has to notice both
    // changes by itself.
    ASSERT_TRUE(waitForRows(model, 1));
    EXPECT_EQ(model.at(0).id, "11111111");
#ifdef Q_OS_WIN
    // The skip returns from the test, so on Windows only the shrunk file is checked.
    GTEST_SKIP() << "a file another thread may be reading cannot be replaced on this system";
#endif
    // Another file in its place, longer than the first: its own rows only.
    const QString other = m_dir.filePath(QStringLiteral("other.csv"));
    // Being longer than the file it replaces, this one looks by its size like an append. Its first
    // line is already a row, with no header, so 1 + 5 lines give six rows.
    QByteArray longer = journalTimeToday(9) + ",TPS433C7.tphe,0001,22222222,ok,\n";
    for (int i = 0; i < 5; ++i)
        longer += journalTimeToday(10 + i) + ",TPS433C7.tphe,0001,3333333" + QByteArray::number(i) + ",ok,\n";
    ASSERT_TRUE(writeFile(other, longer));
    // QFile::rename() does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(m_path));
    ASSERT_TRUE(QFile::rename(other, m_path));
    ASSERT_TRUE(waitForRows(model, 6));
    EXPECT_EQ(model.at(5).id, "22222222");
}

TEST_F(JournalModelTest, aFifoIsAnErrorAndNoWait)
{
    if (!makeFifo(m_path))
        GTEST_SKIP() << "the system has no FIFOs";
    JournalModel model;
    // Opening a FIFO for reading normally blocks until somebody writes to it. The first reading
    // must end nonetheless, with an error in place of rows.
    open(model, m_path);
    EXPECT_EQ(model.rowCount(), 0);
    // The file is named before the reason.
    EXPECT_EQ(model.error(), QDir::toNativeSeparators(m_path) + QStringLiteral(": is not a regular file"));
}

TEST_F(JournalModelTest, aBinaryFileGivesNoRows)
{
    QByteArray junk(300000, '\0');
    // The bytes depend on i alone, so each run reads the same junk. i * 131 stays below 40
    // million, well within an int.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131 + i / 7) & 0xff);
    ASSERT_TRUE(writeFile(m_path, junk));
    JournalModel model;
    open(model, m_path);
    EXPECT_TRUE(model.error().isEmpty());
    // Rows that the junk happens to form are tolerated; what counts is that reading gives no error
    // and that no time field grows past 64 * 1024 characters.
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_LE(model.at(r).time.size(), 64 * 1024);
}

TEST_F(JournalModelTest, aMissingFileIsAnErrorUntilItComes)
{
    JournalModel model;
    open(model, m_path);
    // A first reading that finds no file still counts as loaded, or open() would have failed
    // before this line. The error then goes away once the file can be read.
    EXPECT_FALSE(model.error().isEmpty());
    ASSERT_TRUE(writeFile(m_path, fixture()));
    ASSERT_TRUE(waitForRows(model, 4));
    EXPECT_TRUE(model.error().isEmpty());
}

TEST_F(JournalModelTest, exportWritesTheRowsShownAsAJournal)
{
    JournalModel model;
    JournalFilter filter;
    ASSERT_NO_FATAL_FAILURE(openFiltered(model, filter, QStringLiteral("TPS433")));
    const QString target = m_dir.filePath(QStringLiteral("export.csv"));
    QString error;
    ASSERT_EQ(JournalExport::write(target, filter, model, &error), JournalExport::Outcome::Written)
        << error.toStdString();
    // The header has all seven columns even though the journal was written with fewer, and the
    // empty position leaves a comma at the end of each row. Fields are quoted only when they hold
    // a comma, a quote or a line end.
    EXPECT_EQ(readFile(target),
              "time,firmware,check_code,id,result,vehicle,position\n" + journalTimeToday(61) +
                  ",TPS433B2.tphe,12AB,00000002,\"刷机失败, \"\"超时\"\"\",\"North America / "
                  "Ford\nF-150\",\n" +
                  journalTimeToday(60) + ",TPS433B2.tphe,12AB,00000001,ok,\"Europe / Audi, A3\",\n");
    // What was written reads back as the same rows.
    JournalModel again;
    open(again, target);
    ASSERT_EQ(again.rowCount(), 2);
    // The export is written as shown, newest first, and reading turns the order round again.
    // 00000002 is written first and so comes back as row 1, which is also its row in the
    // unfiltered model.
    EXPECT_EQ(again.at(1).result, model.at(1).result);
    // A folder cannot be written over: said, nothing lost.
    EXPECT_EQ(JournalExport::write(m_dir.path(), filter, model, &error), JournalExport::Outcome::Failed);
    EXPECT_FALSE(error.isEmpty());
}

// An export the system takes only in part (a full disk, the file-size limit)
// says the system's reason, and the file it would have replaced stays whole.
TEST_F(JournalModelTest, exportThatCannotBeWrittenSaysWhy)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "needs a file-size limit";
#else
    ASSERT_TRUE(writeFile(m_path, fixture()));
    JournalModel model;
    open(model, m_path);
    JournalFilter filter;
    filter.setSourceModel(&model);
    const QString target = m_dir.filePath(QStringLiteral("export.csv"));
    ASSERT_TRUE(writeFile(target, "before\n"));
    QString error;
    {
        // The header takes 52 bytes, so a limit of 64 is reached within the first row, after part
        // of the export has been accepted. The block keeps the limit to this one export.
        const FileSizeLimit limit(64);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(JournalExport::write(target, filter, model, &error), JournalExport::Outcome::Failed);
    }
    EXPECT_EQ(error, QStringLiteral("File too large"));
    EXPECT_EQ(readFile(target), "before\n");
    // No partly written file may be left beside the two that were there before.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("export.csv"), QStringLiteral("journal.csv")}));
#endif
}

// A FIFO named as the export's file stays a FIFO: the export says why it did
// not write, and waits for no reader.
TEST_F(JournalModelTest, exportOntoAFifoIsRefused)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "needs a FIFO";
#else
    ASSERT_TRUE(writeFile(m_path, fixture()));
    JournalModel model;
    open(model, m_path);
    JournalFilter filter;
    filter.setSourceModel(&model);
    const QString target = m_dir.filePath(QStringLiteral("export.csv"));
    ASSERT_TRUE(TestSupport::makeFifo(target));
    QString error;
    EXPECT_EQ(JournalExport::write(target, filter, model, &error), JournalExport::Outcome::Failed);
    EXPECT_EQ(error, QStringLiteral("not a regular file"));
    EXPECT_FALSE(DirListing::isOrdinaryFile(target));
    // Together with the check above, this shows that the FIFO was neither replaced by a regular
    // file nor removed.
    EXPECT_TRUE(QFileInfo(target).exists());
#endif
}

// The journal itself, under any name that reaches it, is never written over by
// an export of some of its rows.
TEST_F(JournalModelTest, exportRefusesTheJournalItself)
{
    // The folder has to exist for "sub/../journal.csv" to lead to the journal on systems that walk
    // through each part of a path.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    JournalModel model;
    JournalFilter filter;
    ASSERT_NO_FATAL_FAILURE(openFiltered(model, filter, QStringLiteral("TPS433")));
    // The second name differs as text but reaches the same file, so comparing the two strings
    // alone would not be enough.
    for (const QString &name : {QStringLiteral("journal.csv"), QStringLiteral("sub/../journal.csv")}) {
        QString error;
        EXPECT_EQ(JournalExport::write(m_dir.filePath(name), filter, model, &error),
                  JournalExport::Outcome::OntoJournal)
            << name.toStdString();
    }
    EXPECT_EQ(readFile(m_path), fixture());
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed. The folder "sub" does not appear among files.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"journal.csv"});
}

struct ProposedCase
{
    const char *name;
    const char *prefix;
    const char *journal; // in the export folder
    const char *proposed;
};

class ProposedName : public ::testing::TestWithParam<ProposedCase>
{
};

TEST_P(ProposedName, IsDatedAndNeverTheJournal)
{
    const ProposedCase &c = GetParam();
    QTemporaryDir dir;
    const QString journal = dir.filePath(QString::fromUtf8(c.journal));
    // The journal has to be on disk, as it is the one file that can take the proposed name.
    ASSERT_TRUE(writeFile(journal, "time,firmware,check_code,id,result,vehicle\n"));
    EXPECT_EQ(
        JournalExport::proposedPath(dir.path(), QString::fromUtf8(c.prefix), QDate(2026, 12, 18), journal),
        dir.filePath(QString::fromUtf8(c.proposed)));
}

// When the journal already has the dated name, " (2)" is put before the ending. Each character
// that a file name cannot hold on Windows becomes one underscore, so the ? and \" side by side in
// the last case give two.
INSTANTIATE_TEST_SUITE_P(
    Names, ProposedName,
    ::testing::Values(ProposedCase{"chinese", "操作记录", "journal.csv", "操作记录-2026-12-18.csv"},
                      ProposedCase{"english", "operation-log", "journal.csv", "operation-log-2026-12-18.csv"},
                      ProposedCase{"journalTakesTheName", "操作记录", "操作记录-2026-12-18.csv",
                                   "操作记录-2026-12-18 (2).csv"},
                      ProposedCase{"noFolderInTheName", "a/b\\c:d*e?\"f<g>h|i", "journal.csv",
                                   "a_b_c_d_e__f_g_h_i-2026-12-18.csv"}),
    [](const ::testing::TestParamInfo<ProposedCase> &info) { return std::string(info.param.name); });

TEST_F(JournalModelTest, exportKeepsASpreadsheetFromRunningACell)
{
    // Catalogue text reaches the vehicle column and a device's words the result.
    ASSERT_TRUE(writeFile(m_path, "time,firmware,check_code,id,result,vehicle\n" + journalTimeToday(60) +
                                      ",TPS433B2.tphe,12AB,00000001,-2+3,=HYPERLINK(\"http://x\")\n" +
                                      journalTimeToday(61) +
                                      ",@SUM(A1),12AB,00000002,+1,Europe / Audi / A3 / 2015-2020\n"));
    JournalModel model;
    open(model, m_path);
    JournalFilter filter;
    // With no text set, the filter shows all rows at once, so the export needs no wait.
    filter.setSourceModel(&model);
    const QString target = m_dir.filePath(QStringLiteral("export.csv"));
    QString error;
    ASSERT_EQ(JournalExport::write(target, filter, model, &error), JournalExport::Outcome::Written)
        << error.toStdString();
    // A spreadsheet may take a cell that starts with =, +, - or @ for a formula; an apostrophe put
    // in front makes it plain text. It goes in before the CSV quoting, so in the =HYPERLINK cell
    // it stands inside the outer quotes, while '+1 needs no quotes at all.
    EXPECT_EQ(readFile(target),
              "time,firmware,check_code,id,result,vehicle,position\n" + journalTimeToday(61) +
                  ",'@SUM(A1),12AB,00000002,'+1,Europe / Audi / A3 / 2015-2020,\n" + journalTimeToday(60) +
                  ",TPS433B2.tphe,12AB,00000001,'-2+3,\"'=HYPERLINK(\"\"http://x\"\")\",\n");
}

TEST_F(JournalModelTest, findsTheJournalThatBurnixSettingsName)
{
    const QString burnix = m_dir.filePath(QStringLiteral("burnix"));
    ASSERT_TRUE(QDir().mkpath(burnix));
    // Without an INI file there is no path, and this is no failure.
    EXPECT_EQ(JournalSource::journalPath(burnix, QStringLiteral("Burnix"), m_dir.path()), QString());
    ASSERT_TRUE(writeFile(burnix + QStringLiteral("/burnix.INI"), "[System]\nJournal=logs/journal.csv\n"));
    // Two relative paths are resolved here: the folder "burnix" against the third argument, and
    // the Journal value against the folder that holds the INI file. The file is found although its
    // name differs in letter case from the name asked for.
    EXPECT_EQ(JournalSource::journalPath(QStringLiteral("burnix"), QStringLiteral("Burnix"), m_dir.path()),
              burnix + QStringLiteral("/logs/journal.csv"));
    ASSERT_TRUE(writeFile(burnix + QStringLiteral("/burnix.INI"), "[System]\nJournal=\n"));
    // A key without a value gives no path, rather than the folder itself.
    EXPECT_EQ(JournalSource::journalPath(burnix, QStringLiteral("Burnix"), m_dir.path()), QString());
}

} // namespace
