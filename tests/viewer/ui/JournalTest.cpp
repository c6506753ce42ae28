/*
 * Drives a TJournalForm over CSV journals written to a temporary folder and checks the rows shown,
 * the counts for today, the CSV export and the job card. A test with a journal writes the file,
 * builds the form on its path and waits for the grid's model to hold the expected rows before
 * going on, as the rows are not taken to be there when the constructor returns. The save dialog is
 * replaced by a function that gives a preset answer and records the question, so it has to be set
 * before the button or action is used. Error boxes are caught during each test, and cleanup()
 * fails a test that leaves one behind.
 */
#include "common/WheelPosition.h"
#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/JournalModel.h"
#include "viewer/core/UserStore.h"
#include "viewer/ui/TJournalForm.h"
#include "widgets/RecordGrid.h"
#include "widgets/TitlePanel.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The journal window over a journal that Burnix keeps writing.
class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filtersCountsAndFollows();
    void withoutAJournalItSaysWhichSettingTurnsItOn();
    void exportsTheRowsShown();
    void exportsWhereTheDialogSays_data();
    void exportsWhereTheDialogSays();
    void proposesADatedNameInTheLastExportFolder();
    void jobCardOfTheCarOrOfTheLinesChosen();

private:
    // The file the export button asks for: answers `answer` and keeps what was proposed.
    void answerDialogWith(const QString &answer);

    // Exists only between init() and cleanup(). A test that expects a box must empty its messages
    // before it ends.
    std::unique_ptr<TestSupport::ErrorBoxSpy> m_boxes;
    QStringList m_asked; // the window, the dialog's caption and its filter
    // One entry per question in the order asked, kept when answerDialogWith() is called again, so
    // a test can compare the first proposal with the second.
    QStringList m_proposed;
};

namespace {

// Three records, oldest first: one with a fixed time, so that its exported bytes can be written
// out literally, then a success and a failure of today. The quoted fields hold commas, and the
// last one doubled quotes too, so a reader that merely splits at commas would get them wrong.
// There is no position column here, which is why the exports below gain an empty last field.
QByteArray journal()
{
    return "time,firmware,check_code,id,result,vehicle\n"
           "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,1A2B3C4D,ok,\n" +
           TestSupport::journalTimeToday(60) + ",TPS433B2.tphe,12AB,00000001,ok,\"Europe / Audi, A3\"\n" +
           TestSupport::journalTimeToday(61) + ",TPS433B2.tphe,12AB,00000002,\"刷机失败, \"\"超时\"\"\",\n";
}

// Finds a widget below the form by type and object name. A missing one ends the whole run through
// qFatal(), which is why callers use the result without a null check.
template <typename T> T *child(QWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

} // namespace

void JournalTest::init()
{
    m_boxes = std::make_unique<TestSupport::ErrorBoxSpy>();
    m_asked.clear();
    m_proposed.clear();
    // The folder of the last export is remembered between forms, so without this an earlier test
    // would decide what a later one is offered.
    UserStore::open().clear();
}

void JournalTest::cleanup()
{
    // The function set by answerDialogWith() captures this test object, so it is taken away after
    // each test and a later one cannot get an old answer.
    TJournalForm::setSaveAsker(nullptr);
    // The messages are copied and the spy dropped before the check, because QVERIFY2 returns from
    // the function on failure and nothing after it would run.
    const QStringList boxes = m_boxes->messages;
    m_boxes.reset();
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'\n')));
}

// Replaces the save dialog until cleanup(). The answer is captured by value, as the function runs
// long after this call has returned; an empty answer stands for a cancelled dialog.
void JournalTest::answerDialogWith(const QString &answer)
{
    TJournalForm::setSaveAsker([this, answer](QWidget *parent, const QString &caption,
                                              const QString &proposed, const QString &filter) {
        m_asked << parent->objectName() + u'|' + caption + u'|' + filter;
        m_proposed << proposed;
        return answer;
    });
}

void JournalTest::filtersCountsAndFollows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    QVERIFY(TestSupport::writeFile(path, journal()));
    CarvioTexts texts;
    TJournalForm form(path, texts, nullptr);
    form.resize(900, 400);
    form.show();
    QCOMPARE(form.objectName(), QStringLiteral("JournalForm"));
    auto *grid = child<RecordGrid>(form, "GridJournal");
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 3, 30000);
    // The newest line comes first: 00000002 is the last record of the file and row 0 of the grid.
    QCOMPARE(grid->model()->index(0, JournalModel::Id).data().toString(), QStringLiteral("00000002"));
    QCOMPARE(grid->model()->headerData(JournalModel::Vehicle, Qt::Horizontal).toString(),
             QStringLiteral("车型"));
    auto *today = child<QLabel>(form, "LabToday");
    // Only the two records of today count, one ok and one failed; the one with the fixed time is
    // listed but left out.
    QCOMPARE(today->text(), QStringLiteral("今日已刷 1 个，失败 1 个"));

    auto *filter = child<QLineEdit>(form, "EdtFilter");
    // Lower case on purpose: it has to match "Europe / Audi, A3" in the vehicle column, which
    // leaves just record 00000001.
    QTest::keyClicks(filter, QStringLiteral("audi"));
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 1, 30000);
    QCOMPARE(grid->model()->index(0, JournalModel::Id).data().toString(), QStringLiteral("00000001"));
    filter->clear();
    // Compared without waiting, so clearing the filter must bring all the rows back at once.
    QCOMPARE(grid->model()->rowCount(), 3);

    // Burnix appends: the new line comes on top and counts.
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(TestSupport::journalTimeToday(62) + ",TPS315A1.tphe,CFFF,0000ABCD,ok,\n");
    // Closing flushes the line to disk; the form can only pick it up from there while the next
    // check runs the event loop.
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, 30000);
    QCOMPARE(grid->model()->index(0, JournalModel::Id).data().toString(), QStringLiteral("0000ABCD"));
    QTRY_COMPARE_WITH_TIMEOUT(today->text(), QStringLiteral("今日已刷 2 个，失败 1 个"), 30000);
}

// An empty path means that no journal is kept. The grid must still have a model, with no rows, and
// the title has to name both the file and the setting.
void JournalTest::withoutAJournalItSaysWhichSettingTurnsItOn()
{
    CarvioTexts texts;
    TJournalForm form(QString(), texts, nullptr);
    form.show();
    const QString said = child<TitlePanel>(form, "PanTitle")->text();
    QVERIFY2(said.contains(QStringLiteral("Burnix.ini")) && said.contains(QStringLiteral("Journal")),
             qPrintable(said));
    QVERIFY(!child<QPushButton>(form, "BtnExport")->isEnabled());
    QCOMPARE(child<RecordGrid>(form, "GridJournal")->model()->rowCount(), 0);
}

void JournalTest::exportsTheRowsShown()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    QVERIFY(TestSupport::writeFile(path, journal()));
    CarvioTexts texts;
    TJournalForm form(path, texts, nullptr);
    auto *grid = child<RecordGrid>(form, "GridJournal");
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 3, 30000);
    // Matches the id 1A2B3C4D whatever the case, so one of the three records is left to export.
    child<QLineEdit>(form, "EdtFilter")->setText(QStringLiteral("1a2b"));
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 1, 30000);
    const QString target = dir.filePath(QStringLiteral("shown.csv"));
    QVERIFY(form.exportTo(target));
    // The heading has the position column that the source lacks, so the record ends in two commas:
    // an empty vehicle and an empty position.
    QCOMPARE(TestSupport::readFile(target),
             QByteArray("time,firmware,check_code,id,result,vehicle,position\n"
                        "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,1A2B3C4D,ok,,\n"));
}

// The export button asks for a file and writes the rows shown there; a file
// that is the journal itself, however it is named, is refused and the journal
// keeps its records; a failure names the file and the system's reason.
void JournalTest::exportsWhereTheDialogSays_data()
{
    QTest::addColumn<QString>("answer"); // in the journal's folder; "" cancels
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("said"); // the start of the error box's text, "%1" the file
    QTest::newRow("a new file") << "shown.csv" << true << "";
    QTest::newRow("cancelled") << "" << false << "";
    QTest::newRow("the journal") << "journal.csv" << false << "%1 是操作记录本身";
    // Names the same file by another path, so comparing the path texts would not be enough to
    // refuse it. The test makes the logs folder so that the path resolves.
    QTest::newRow("the journal spelt otherwise") << "logs/../journal.csv" << false << "%1 是操作记录本身";
#ifdef Q_OS_UNIX
    QTest::newRow("a link to the journal") << "link.csv" << false << "%1 是操作记录本身";
#endif
    QTest::newRow("a folder that is not there") << "missing/shown.csv" << false << "无法导出到 %1：";
}

void JournalTest::exportsWhereTheDialogSays()
{
    QFETCH(QString, answer);
    QFETCH(bool, written);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    QVERIFY(TestSupport::writeFile(path, journal()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logs")));
#ifdef Q_OS_UNIX
    QVERIFY(TestSupport::makeSymlink(dir.filePath(QStringLiteral("link.csv")), path));
#endif
    CarvioTexts texts;
    TJournalForm form(path, texts, nullptr);
    auto *grid = child<RecordGrid>(form, "GridJournal");
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 3, 30000);
    child<QLineEdit>(form, "EdtFilter")->setText(QStringLiteral("1a2b"));
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 1, 30000);
    // A cancel has to be an empty string; filePath() with an empty name would give the folder
    // itself.
    const QString target = answer.isEmpty() ? QString() : dir.filePath(answer);
    answerDialogWith(target);
    child<QPushButton>(form, "BtnExport")->click();

    QCOMPARE(m_asked, QStringList{QStringLiteral("JournalForm|导出|CSV (*.csv)")});
    QCOMPARE(m_proposed.size(), 1);
    QCOMPARE(TestSupport::readFile(path), journal()); // the journal keeps every record
    const QByteArray shown("time,firmware,check_code,id,result,vehicle,position\n"
                           "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,1A2B3C4D,ok,,\n");
    if (written)
        QCOMPARE(TestSupport::readFile(target), shown);
    if (said.isEmpty()) {
        QCOMPARE(m_boxes->messages, QStringList());
    } else {
        QCOMPARE(m_boxes->messages.size(), 1);
        // The box shows the path with the system's own separators, so the expected text is built
        // the same way.
        const QString expected = said.arg(QDir::toNativeSeparators(target));
        QVERIFY2(m_boxes->messages[0].startsWith(expected), qPrintable(m_boxes->messages[0]));
        // The text must go on after the expected start; for the missing folder that is the reason
        // following the colon.
        QVERIFY2(m_boxes->messages[0].size() > expected.size(), qPrintable(m_boxes->messages[0]));
        // This box was expected, and cleanup() would otherwise fail the test for it.
        m_boxes->messages.clear();
    }
    // Nothing is left beside the files: no part of an export.
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // The journal and the link were put there by the test. Hidden and system entries are listed as
    // well, so a leftover with a dotted name or a broken link would show up; folders such as logs
    // are not listed.
    files.removeAll(QStringLiteral("journal.csv"));
    files.removeAll(QStringLiteral("link.csv"));
    QCOMPARE(files, written ? QStringList{answer} : QStringList());
}

// The name proposed is dated and never the journal's; its folder is the one the
// last export went to, at first the user's documents.
void JournalTest::proposesADatedNameInTheLastExportFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    QVERIFY(TestSupport::writeFile(path, journal()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("exports")));
    CarvioTexts texts;
    TJournalForm form(path, texts, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(child<RecordGrid>(form, "GridJournal")->model()->rowCount(), 3, 30000);
    const QString name =
        QStringLiteral("操作记录-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ".csv";
    auto *button = child<QPushButton>(form, "BtnExport");

    // This export has to succeed, as its folder is what the second proposal is checked against.
    // Its own name, mine.csv, must not come back there.
    answerDialogWith(dir.filePath(QStringLiteral("exports/mine.csv")));
    button->click();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents may not exist on the machine running the test; the home folder is expected then.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QCOMPARE(m_proposed.value(0), QDir(first).filePath(name));

    // Cancelling is enough here: the proposal is recorded before the answer is given.
    answerDialogWith(QString());
    button->click();
    QCOMPARE(m_proposed.value(1), dir.filePath(QStringLiteral("exports/")) + name);
    QCOMPARE(m_boxes->messages, QStringList());
}

// The job card: the car of the current line, each wheel's latest line; the
// lines chosen when two or more are; saved as a PDF where the dialog says.
void JournalTest::jobCardOfTheCarOrOfTheLinesChosen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    // Shown newest first, so row 0 is 00000004, row 1 is 00000003, row 2 is 00000002 and row 3 is
    // 00000001. Q5 has two lines for FR, a failure and then a success, and the A3 line falls
    // between those of Q5.
    QVERIFY(TestSupport::writeFile(path,
                                   "time,firmware,check_code,id,result,vehicle,position\n"
                                   "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,00000001,ok,Q5,FL\n"
                                   "2026-12-14T09:01:00+08:00,TPS315A1.tphe,CFFF,00000002,ok,A3,FL\n"
                                   "2026-12-14T09:02:00+08:00,TPS315A1.tphe,CFFF,00000003,刷机失败,Q5,FR\n"
                                   "2026-12-14T09:03:00+08:00,TPS315A1.tphe,CFFF,00000004,ok,Q5,FR\n"));
    CarvioTexts texts;
    TJournalForm form(path, texts, nullptr);
    form.setShopName(QStringLiteral("老王轮胎店"));
    auto *grid = child<RecordGrid>(form, "GridJournal");
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, 30000);
    QVERIFY(child<QPushButton>(form, "BtnJobCard")->isEnabled());
    const auto ids = [](const JobCard &card) {
        QStringList placed;
        for (const JobCard::Sensor &s : card.sensors)
            placed << WheelPosition::code(s.wheel) + u'=' + s.idHex;
        return placed;
    };
    grid->setCurrentIndex(grid->model()->index(0, JournalModel::Id)); // the newest line, Q5's
    JobCard card = form.jobCard();
    QCOMPARE(card.vehicle, QStringLiteral("Q5"));
    QCOMPARE(card.shop, QStringLiteral("老王轮胎店"));
    // Of the Q5 lines, 00000004 replaces the earlier 00000003 on FR, 00000001 is the only one on
    // FL, and the A3 line stays out.
    QCOMPARE(ids(card), (QStringList{"FL=00000001", "FR=00000004"}));

    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // ClearAndSelect drops every earlier choice, so with the next call exactly rows 1 and 2 are
    // chosen. They belong to different cars and one is a failure, yet both must be on the card:
    // chosen lines are taken as they are.
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(ids(form.jobCard()), (QStringList{"FL=00000002", "FR=00000003"}));

    const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
    answerDialogWith(pdf);
    form.findChild<QAction *>(QStringLiteral("JobCardPdf"))->trigger();
    QCOMPARE(m_asked, QStringList{QStringLiteral("JournalForm|保存为 PDF…|PDF (*.pdf)")});
    // Every PDF file begins with these bytes, so this tells a real document from an empty or
    // missing file without depending on its layout.
    QVERIFY(TestSupport::readFile(pdf).startsWith("%PDF-"));
    QCOMPARE(m_boxes->messages, QStringList());
}

int main(int argc, char **argv)
{
    // Comes before the QApplication, which settles its platform while it is being constructed.
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    JournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "JournalTest.moc"
