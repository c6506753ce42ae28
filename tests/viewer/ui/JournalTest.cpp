#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/JournalModel.h"
#include "viewer/ui/TJournalForm.h"
#include "widgets/RecordGrid.h"
#include "widgets/TitlePanel.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The journal window over a journal that Burnix keeps writing.
class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void filtersCountsAndFollows();
    void withoutAJournalItSaysWhichSettingTurnsItOn();
    void exportsTheRowsShown();
};

namespace {

QByteArray journal()
{
    return "time,firmware,check_code,id,result,vehicle\n"
           "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,1A2B3C4D,ok,\n" +
           TestSupport::journalTimeToday(60) + ",TPS433B2.tphe,12AB,00000001,ok,\"Europe / Audi, A3\"\n" +
           TestSupport::journalTimeToday(61) + ",TPS433B2.tphe,12AB,00000002,\"刷机失败, \"\"超时\"\"\",\n";
}

template <typename T> T *child(QWidget &form, const char *name)
{
    T *w = form.findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

} // namespace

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
    QCOMPARE(grid->model()->index(0, JournalModel::Id).data().toString(), QStringLiteral("00000002"));
    QCOMPARE(grid->model()->headerData(JournalModel::Vehicle, Qt::Horizontal).toString(),
             QStringLiteral("车型"));
    auto *today = child<QLabel>(form, "LabToday");
    QCOMPARE(today->text(), QStringLiteral("今日已刷 1 个，失败 1 个"));

    auto *filter = child<QLineEdit>(form, "EdtFilter");
    QTest::keyClicks(filter, QStringLiteral("audi"));
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, JournalModel::Id).data().toString(), QStringLiteral("00000001"));
    filter->clear();
    QCOMPARE(grid->model()->rowCount(), 3);

    // Burnix appends: the new line comes on top and counts.
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(TestSupport::journalTimeToday(62) + ",TPS315A1.tphe,CFFF,0000ABCD,ok,\n");
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, 30000);
    QCOMPARE(grid->model()->index(0, JournalModel::Id).data().toString(), QStringLiteral("0000ABCD"));
    QTRY_COMPARE_WITH_TIMEOUT(today->text(), QStringLiteral("今日已刷 2 个，失败 1 个"), 30000);
}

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
    child<QLineEdit>(form, "EdtFilter")->setText(QStringLiteral("1a2b"));
    const QString target = dir.filePath(QStringLiteral("shown.csv"));
    QVERIFY(form.exportTo(target));
    QCOMPARE(TestSupport::readFile(target),
             QByteArray("time,firmware,check_code,id,result,vehicle\n"
                        "2026-12-14T09:00:00+08:00,TPS315A1.tphe,CFFF,1A2B3C4D,ok,\n"));
}

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    JournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "JournalTest.moc"
