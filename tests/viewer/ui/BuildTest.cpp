// The database build as the frame shows it: the build's status bar with the
// sheet's text, which sheet of how many and its percentage, for each step the
// build's future passes on; the bar gone at the end, and the main status bar
// saying how the build ended; a build cancelled before it could say how it
// ended is told as interrupted.

#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/TDM.h"
#include "viewer/ui/DatabaseBuild.h"
#include "viewer/ui/TMDIForm.h"
#include "widgets/ElidedLabel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

namespace {

using Stage = CatalogueBuild::Status::Stage;
constexpr int kBuildTimeoutMs = 30000;

const QStringList kTitles{"No", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"};

QByteArray sheet(int rows)
{
    QList<QStringList> records;
    for (int i = 1; i <= rows; ++i)
        records << QStringList{QStringLiteral("Model %1").arg(i), "2020 433MHz", "TPS433B2", "S", "M", "OBD"};
    return CarvioWindowTest::sheetFile(kTitles, records);
}

} // namespace

class BuildTest : public CarvioWindowTest
{
    Q_OBJECT

private slots:
    void init()
    {
        setUpWindowTest();
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n");
        write("Europe/Audi.csv", sheet(3));
        write("Europe/BMW.CSV", sheet(2));
        write("中国/吉利.csv", sheet(4));
    }
    void cleanup() { tearDownWindowTest(); }

    // One step of a build, as its future passes it on, in the panes.
    void statusShowsTheStep_data()
    {
        QTest::addColumn<int>("sheetNo");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sheetText");
        QTest::newRow("first sheet opening") << 1 << 60 << Stage::Opening << 0 << "Audi.csv"
                                             << "文件打开加载数据"
                                             << "第 1 个表，共 60 个";
        QTest::newRow("a sheet loading") << 7 << 60 << Stage::Loading << 42 << "BMW.CSV"
                                         << "BMW.CSV表数据加载中..."
                                         << "第 7 个表，共 60 个";
        QTest::newRow("the last sheet loaded") << 60 << 60 << Stage::Loading << 100 << "吉利.csv"
                                               << "吉利.csv表数据加载中..."
                                               << "第 60 个表，共 60 个";
        QTest::newRow("between sheets") << 3 << 4 << Stage::Done << 100 << "Ford.csv"
                                        << ""
                                        << "第 3 个表，共 4 个";
    }
    void statusShowsTheStep()
    {
        QFETCH(int, sheetNo);
        QFETCH(int, sheets);
        QFETCH(Stage, stage);
        QFETCH(int, percent);
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, sheetText);
        makeForm();
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        QPromise<CatalogueBuild::Result> job;
        build()->watch(job.future());
        job.start();
        QVERIFY(!pane("StatusBar")->isVisible()); // nothing loads yet

        CatalogueBuild::Status status;
        status.sheet = sheetNo;
        status.sheets = sheets;
        status.stage = stage;
        status.percent = percent;
        job.setProgressRange(0, CatalogueBuild::Status::maximum(sheets));
        job.setProgressValueAndText(status.value(), file);
        QTRY_VERIFY(pane("StatusBar")->isVisible());
        QCOMPARE(label("Rsp_Txt")->text(), text);
        QCOMPARE(label("Rsp_Sheet")->text(), sheetText);
        QCOMPARE(pane<QProgressBar>("Rsp_Progress")->value(), percent);

        CatalogueBuild::Result built;
        built.outcome = CatalogueBuild::Result::Outcome::Built;
        built.rows = 9;
        job.addResult(built);
        job.finish();
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toLongLong(), 9);
        QVERIFY(!pane("StatusBar")->isVisible());
    }

    // The bar lies over the foot of the client area, from the window's left
    // edge to its right, just above the main status bar: showing it lays
    // nothing out anew, so a web page under it is not drawn again.
    void theBarMovesNothingUnderIt()
    {
        makeForm();
        QWidget *client = pane("ClientArea");
        const auto placeOf = [this](const QWidget *w) {
            return QRect(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
        };
        const QRect before = placeOf(client);
        QPromise<CatalogueBuild::Result> job;
        build()->watch(job.future());
        job.start();
        CatalogueBuild::Status status;
        status.sheet = status.sheets = 1;
        job.setProgressRange(0, CatalogueBuild::Status::maximum(1));
        job.setProgressValueAndText(status.value(), QStringLiteral("Audi.csv"));
        QWidget *bar = pane("StatusBar");
        QTRY_VERIFY(bar->isVisible());
        QCoreApplication::sendPostedEvents(); // any layout it asked for
        QCOMPARE(placeOf(client), before);
        const QRect shown = placeOf(bar);
        QCOMPARE(shown.left(), 0);
        QCOMPARE(shown.width(), m_form->width());
        QCOMPARE(shown.bottom() + 1, m_form->statusBar()->y());
        QVERIFY(shown.height() >= label("Rsp_Txt")->sizeHint().height());
        job.finish();
        QTRY_VERIFY(!bar->isVisible());
        m_spy->messages.clear(); // the job gave no result: told as interrupted
    }

    // A real build: its last step, the last sheet of three done, is always
    // shown, however few of the steps before it a busy window was shown.
    void aBuildShowsItsLastSheet()
    {
        makeForm();
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toLongLong(), 9);
        QCOMPARE(label("Rsp_Sheet")->text(), QStringLiteral("第 3 个表，共 3 个"));
        QCOMPARE(pane<QProgressBar>("Rsp_Progress")->value(), 100);
        QVERIFY(!pane("StatusBar")->isVisible());
        // The main status bar says what the catalogue now holds.
        auto *end = pane<ElidedLabel>("stsBuild");
        QVERIFY(end->isVisible());
        QCOMPARE(end->fullText(), QStringLiteral("资料库：9 条记录（已整理）"));
    }

    // Cancelled before it could give its result (the window closed, or before
    // the job had started): told as interrupted, with what is left of the
    // catalogue from before.
    void aCancelledBuildIsInterrupted_data()
    {
        QTest::addColumn<bool>("oldCatalogue");
        QTest::newRow("first build") << false;
        QTest::newRow("rebuild") << true;
    }
    void aCancelledBuildIsInterrupted()
    {
        QFETCH(bool, oldCatalogue);
        makeForm();
        if (oldCatalogue)
            QVERIFY(TestSupport::writeFile(m_form->DM()->databasePath(), "the catalogue from before"));
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        QPromise<CatalogueBuild::Result> job;
        build()->watch(job.future());
        job.start();
        build()->stop();
        QVERIFY(job.isCanceled());
        job.finish();
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const CarvioTexts texts;
        const QString said = texts[CarvioText::BuildStoppedTxt] + u' ' +
                             texts[oldCatalogue ? CarvioText::OldDbKeptTxt : CarvioText::NoDbMadeTxt];
        QCOMPARE(m_spy->messages, QStringList{said});
        m_spy->messages.clear();
        // The status bar says so too, and no count.
        QCOMPARE(pane<ElidedLabel>("stsBuild")->fullText(), said);
    }

private:
    DatabaseBuild *build() const
    {
        auto *b = m_form->findChild<DatabaseBuild *>();
        if (!b)
            qFatal("no database build");
        return b;
    }
    template <typename W = QWidget> W *pane(const char *name) const
    {
        // The frame's own, not a sheet window's of the same name.
        auto *w = m_form->findChild<W *>(QLatin1String(name));
        if (!w)
            qFatal("no pane %s", name);
        return w;
    }
    QLabel *label(const char *name) const { return pane<QLabel>(name); }
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    BuildTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BuildTest.moc"
