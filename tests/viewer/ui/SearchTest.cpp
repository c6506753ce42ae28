// The catalogue database built from the main window and the search window over
// it: a small catalogue made with the sheet writer, the build through the frame's
// action, the window without a database, the search table, the stored ticks and
// widths, and the firmware handed to Burnix from a result row.

#include "common/IniFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/CatalogueBuild.h"
#include "viewer/core/CatalogueQuery.h"
#include "viewer/core/Database.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/RestReader.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/TDM.h"
#include "viewer/ui/EndKeyReader.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/TSearchForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

const QStringList kTitles{"No", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"};
const QList<int> kDefaultWidths{5, 9, 6, 5, 15, 36, 21, 25, 14, 8};
constexpr int kCarModel = 4;    // the column
constexpr int kCarModelBox = 2; // its condition box
constexpr int kBuildTimeoutMs = 30000;

QByteArray sheet(const QList<QStringList> &rows)
{
    return CarvioWindowTest::sheetFile(kTitles, rows);
}

QString text(CarvioText id)
{
    return CarvioTexts()[id];
}

} // namespace

class SearchTest : public CarvioWindowTest
{
    Q_OBJECT

private slots:
    void init()
    {
        setUpWindowTest();
        const QDir root(m_dir->path());
        for (const char *folder : {"Europe", "中国", "image"})
            QVERIFY(root.mkpath(QString::fromUtf8(folder)));
        write("Europe/Audi.csv", sheet({{"A4", "2016 433MHz", "A/B", "S-1", "VDO", "自学习"},
                                        {"Q5", "2017 315MHz", "", "S-2", "O'Neil", "OBD"}}));
        write("Europe/BMW.CSV", sheet({{"X5", "2019 433MHz", "TPS433C7", "B-9", "Schrader", "手动"},
                                       {"X3", "2018 433MHz", "X", "B-8", "Schrader", "手动"}}));
        write("中国/Audi.csv", sheet({{"A6L", "2018 433MHz", "TPS433B2", "C-1", "VDO", "自学习"}}));
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n");
        // Burnix's default firmware folder beside it: every name handed over
        // below has a file there, "B" none.
        QVERIFY(root.mkpath(QStringLiteral("Firmware")));
        for (const char *file : {"TPS433B2.tphe", "TPS433C7.tphe", "A1.tphe", "X1.tphe", "0123.tphe"})
            write(QStringLiteral("Firmware/") + QString::fromUtf8(file), "x");
    }
    void cleanup() { tearDownWindowTest(); }

    // Without a database: the red hint, no searching, and closing keeps the
    // settings file as it was.
    void firstOpeningWithoutDatabase()
    {
        makeForm();
        TSearchForm *form = openSearch();
        QCOMPARE(form->objectName(), QStringLiteral("SearchForm"));
        QCOMPARE(form->windowTitle(), text(CarvioText::SearchTitle));
        QCOMPARE(form->focusWidget(), form->findChild<QLineEdit *>(QStringLiteral("RE_Search")));
        QVERIFY(m_form->clientArea()->activeSubWindow()->isMaximized());
        QVERIFY(m_form->SearchFormOpen());
        QVERIFY(!m_form->findChild<QWidget *>(QStringLiteral("RzSizePanel1"))->isVisible());
        QCOMPARE(title(form)->text(), text(CarvioText::TitleHint));
        QCOMPARE(title(form)->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(!button(form)->isEnabled());
        QCOMPARE(grid(form)->model()->rowCount(), 0);
        QCOMPARE(pixels(form), shown(form, kDefaultWidths)); // an empty grid is headed as a full one
        // The conditions' captions keep their padding.
        QCOMPARE(form->findChild<QGroupBox *>(QStringLiteral("ChkGupSearchCondition"))->title(),
                 QStringLiteral("查询条件"));
        QCOMPARE(check(form, 2)->text(), QStringLiteral("按车型    "));
        QCOMPARE(check(form, 7)->text(), QStringLiteral("按学习类型   "));
        // The panel takes the height the group needs, whose frame holds its boxes whole.
        auto *group = form->findChild<QGroupBox *>(QStringLiteral("ChkGupSearchCondition"));
        QTRY_VERIFY(group->height() >= group->minimumSizeHint().height());
        QVERIFY(group->parentWidget()->rect().contains(group->geometry()));
        for (int i = 0; i < CatalogueSql::kConditionCount; ++i)
            QVERIFY(group->rect().contains(check(form, i)->geometry()));

        // A second TpmsSearch brings the same window forward.
        m_form->action("TpmsSearch")->trigger();
        QCOMPARE(m_form->childCount(), 1);

        const QByteArray before = TestSupport::readFile(settingsPath());
        check(form, 0)->setChecked(true);
        grid(form)->horizontalHeader()->resizeSection(3, 200);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        QVERIFY(!m_form->SearchFormOpen());
        QCOMPARE(TestSupport::readFile(settingsPath()), before);
    }

    // The build empties the open window's grid at once and takes the frame's
    // input; at its end the window shows every row with the stored set-up.
    void buildReinitialisesTheOpenWindow()
    {
        makeForm();
        TSearchForm *form = openSearch();
        QVERIFY(!button(form)->isEnabled());
        QCOMPARE(build(), 5);
        QVERIFY(button(form)->isEnabled());
        QCOMPARE(title(form)->text(), text(CarvioText::SearchTitle));
        QVERIFY(title(form)->palette().color(QPalette::WindowText) != QColor(Qt::red));
        QCOMPARE(rows(form).size(), 5);
        QVERIFY(!m_form->findChild<QWidget *>(QStringLiteral("StatusBar"))->isVisible());

        write("Europe/Ford.csv", sheet({{"Focus", "2015 433MHz", "F-1", "F", "Ford", "OBD"}}));
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(m_form->databaseBuildRunning());
        QCOMPARE(grid(form)->model()->rowCount(), 0);
        QVERIFY(!m_form->action("TpmsSearch")->isEnabled());
        QVERIFY(!m_form->action("ZB_CreatDataBase")->isEnabled());
        QVERIFY(!m_form->menuBar()->isEnabled());
        QVERIFY(!m_form->clientArea()->isEnabled());
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toLongLong(), 6);
        QCOMPARE(rows(form).size(), 6);
        QVERIFY(m_form->action("TpmsSearch")->isEnabled());
        QVERIFY(m_form->clientArea()->isEnabled());
        QVERIFY(m_form->menuBar()->isEnabled());
        QVERIFY(!m_form->action("BZ_About")->isEnabled()); // as it was before the build
        QVERIFY(m_form->action("WindowClose1")->isEnabled());

        // Without Burnix nothing is offered or handed over.
        grid(form)->setCurrentIndex(grid(form)->model()->index(0, 0));
        form->CreateFlashPopupMenu();
        QVERIFY(form->popupMenu()->isEmpty());
        emit grid(form)->doubleClicked(grid(form)->model()->index(0, 0));
        QVERIFY(firmwareChecked(form));
        QVERIFY(m_starts.isEmpty());
    }

    void searchTable_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("box"); // the keyword box afterwards
        const QStringList all{"A4", "A6L", "Q5", "X3", "X5"};
        QTest::newRow("blanks around the keyword")
            << QList<int>{1} << "  udi  " << QStringList{"A4", "A6L", "Q5"} << u"共 3 条"_qs << "udi";
        QTest::newRow("only blanks: all rows") << QList<int>{4} << "   " << all << u"共 5 条"_qs << "";
        QTest::newRow("only an empty phrase: all rows")
            << QList<int>{4} << "\"\"" << all << u"共 5 条"_qs << "";
        QTest::newRow("no box ticked: all rows") << QList<int>{} << "Schrader" << all << u"共 5 条"_qs << "";
        QTest::newRow("% is a wildcard")
            << QList<int>{4} << "TPS%B2" << QStringList{"A6L"} << u"共 1 条"_qs << "TPS%B2";
        QTest::newRow("_ is a wildcard")
            << QList<int>{4} << "TPS433_7" << QStringList{"X5"} << u"共 1 条"_qs << "TPS433_7";
        QTest::newRow("a quote is found literally")
            << QList<int>{6} << "O'Neil" << QStringList{"Q5"} << u"共 1 条"_qs << "O'Neil";
        QTest::newRow("a lone quote over all columns")
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << "'" << QStringList{"Q5"} << u"共 1 条"_qs << "'";
        QTest::newRow("two boxes: either column")
            << QList<int>{2, 4} << "X" << QStringList{"X3", "X5"} << u"共 2 条"_qs << "X";
        QTest::newRow("two words: each in a ticked column")
            << QList<int>{2, 4} << "X TPS" << QStringList{"X5"} << u"共 1 条"_qs << "X TPS";
        QTest::newRow("a phrase: its words together")
            << QList<int>{3} << "\"2018 433\"" << QStringList{"A6L", "X3"} << u"共 2 条"_qs << "\"2018 433\"";
        QTest::newRow("no row matches: said with the keyword and the condition")
            << QList<int>{4} << " nothing " << QStringList{} << u"没有找到“nothing”（查询条件：按配件号）"_qs
            << "nothing";
        QTest::newRow("a wildcard that matches nothing")
            << QList<int>{4} << "Z%Z" << QStringList{} << u"没有找到“Z%Z”（查询条件：按配件号）"_qs << "Z%Z";
        QTest::newRow("nothing in two columns: both named, without their padding")
            << QList<int>{2, 3} << "Q5 2016" << QStringList{}
            << u"没有找到“Q5 2016”（查询条件：按车型、按年份频率）"_qs << "Q5 2016";
    }
    void searchTable()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QString, keyword);
        QFETCH(QStringList, models);
        QFETCH(QString, status);
        QFETCH(QString, box);
        makeForm();
        build();
        TSearchForm *form = openSearch();
        for (int i = 0; i < CatalogueSql::kConditionCount; ++i)
            check(form, i)->setChecked(ticked.contains(i));
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("RE_Search"));
        edit->setText(keyword);
        // Enter in the keyword box searches: the button is the window's default.
        QTest::keyClick(edit, Qt::Key_Return);
        QStringList found;
        for (const QStringList &row : rows(form))
            found << row.at(kCarModel);
        found.sort();
        QCOMPARE(found, models);
        QCOMPARE(statusText(form), status);
        QCOMPARE(edit->text(), box);
    }

    // The keyword box holds what the grid shows: the last search's keyword, or
    // nothing when every row is shown again (TpmsSearch, a rebuild). A keyword
    // typed, or a box ticked, and not searched yet is said in the status, which
    // then counts no rows as theirs.
    void theBoxHoldsWhatTheGridShows()
    {
        makeForm();
        build();
        TSearchForm *form = openSearch();
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("RE_Search"));
        searchFor(form, {kCarModelBox}, QStringLiteral("X"));
        QCOMPARE(rows(form).size(), 2);
        QCOMPARE(statusText(form), u"共 2 条"_qs);

        QTest::keyClicks(edit, QStringLiteral("5"));
        QCOMPARE(statusText(form), text(CarvioText::NotSearchedTxt));
        QCOMPARE(rows(form).size(), 2);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(statusText(form), u"共 2 条"_qs);
        check(form, 4)->setChecked(true);
        QCOMPARE(statusText(form), text(CarvioText::NotSearchedTxt));
        check(form, 4)->setChecked(false);
        QCOMPARE(statusText(form), u"共 2 条"_qs);

        m_form->action("TpmsSearch")->trigger();
        QCOMPARE(rows(form).size(), 5);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(statusText(form), u"共 5 条"_qs);
        // Boxes ticked over every row search for nothing new.
        check(form, 0)->setChecked(true);
        QCOMPARE(statusText(form), u"共 5 条"_qs);

        searchFor(form, {kCarModelBox}, QStringLiteral("X"));
        QCOMPARE(rows(form).size(), 2);
        QCOMPARE(build(), 5);
        QCOMPARE(rows(form).size(), 5);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(statusText(form), u"共 5 条"_qs);
    }

    // Nothing found names the conditions searched as their boxes show them, in
    // the language in force; a language chosen afterwards says it anew.
    void nothingFoundInTheLanguage()
    {
        write("Shop.lng",
              "[Carvio]\r\nVer=4.0.7\r\nNotFoundTxt=No \"%s\" in %s\r\nListSepTxt=\" + \"\r\n"
              "[CarvioSearch]\r\nChkGupSearchConditionItem=Region,Maker,&Model   ,Years,Part,Sensor,OE,"
              "Learn\r\n");
        makeForm();
        build();
        TSearchForm *form = openSearch();
        auto *panel = form->findChild<QWidget *>(QStringLiteral("PanSearch"));
        QTRY_VERIFY(panel->height() >= 56);
        const int height = panel->height();
        searchFor(form, {kCarModelBox, 4}, QStringLiteral("nothing"));
        QVERIFY(rows(form).isEmpty());
        QCOMPARE(statusText(form), u"没有找到“nothing”（查询条件：按车型、按配件号）"_qs);
        // However long, the status never makes the panel grow.
        QApplication::processEvents(); // the panel lays itself out anew on a posted request
        QCOMPARE(panel->height(), height);
        language("Shop")->trigger();
        QCOMPARE(statusText(form), u"No \"nothing\" in Model + Part"_qs);
    }

    // A column's title fits it: a column whose title is wider than its width
    // is as wide as its title, unless the user chose the width (stored, or
    // dragged); so are the titles of a new language. The fields keep their
    // widths in characters, which is what closing stores, so a column widened
    // for its title fits its title again next time.
    void titlesFitTheirColumns()
    {
        write("Shop.lng", "[Carvio]\r\nVer=4.0.7\r\n[CarvioSearch]\r\n"
                          "FDQuery1CarModel=Car model as the maker names it\r\n"
                          "FDQuery1Sensor=Number printed on the case of the sensor\r\n"
                          "FDQuery1Learn_type=Relearn procedure of the sensor\r\n");
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n[Search]\r\nCol7=3\r\n");
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QHeaderView *header = grid(form)->horizontalHeader();
        QList<int> expected = kDefaultWidths;
        expected[7] = 3;
        QCOMPARE(pixels(form), shown(form, expected, {7}));
        for (int i = 0; i < CatalogueSql::kFieldCount; ++i) {
            if (i != 7)
                QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i),
                         qPrintable(QString::number(i)));
        }

        language("Shop")->trigger();
        QVERIFY(header->sectionSizeHint(kCarModel) > form->columnPixels(15));
        QCOMPARE(grid(form)->columnWidth(kCarModel), header->sectionSizeHint(kCarModel));
        QCOMPARE(grid(form)->columnWidth(7), form->columnPixels(3));
        QVERIFY(header->sectionSizeHint(9) > form->columnPixels(8));
        searchFor(form, {4}, QStringLiteral("TPS"));
        QCOMPARE(rows(form).size(), 2);
        QCOMPARE(pixels(form), shown(form, expected, {7}));

        // Dragged narrower than its title, the model's column stays so.
        header->resizeSection(kCarModel, form->columnPixels(10));
        searchFor(form, {4}, QStringLiteral("X"));
        QCOMPARE(rows(form).size(), 1);
        QCOMPARE(widths(form).at(kCarModel), 10);

        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        const IniFile ini(settingsPath());
        const auto stored = [&ini](int column) {
            return ini.readInteger(QStringLiteral("Search"), QStringLiteral("Col%1").arg(column), 0);
        };
        QCOMPARE(stored(kCarModel), 10);
        QCOMPARE(stored(7), 3);
        QCOMPARE(stored(9), 8);

        form = openSearch();
        expected[kCarModel] = 10;
        QCOMPARE(pixels(form), shown(form, expected, {kCarModel, 7}));
        QCOMPARE(grid(form)->columnWidth(9), grid(form)->horizontalHeader()->sectionSizeHint(9));
    }

    // Built-in ticks and widths the first time; the user's after the window
    // closed, in the next window and when TpmsSearch brings the open one back.
    void ticksAndWidthsAreKept()
    {
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(ticks(form), (QList<bool>{false, false, false, false, true, false, false, false}));
        QCOMPARE(pixels(form), shown(form, kDefaultWidths));

        check(form, 1)->setChecked(true);
        check(form, 4)->setChecked(false);
        grid(form)->horizontalHeader()->resizeSection(5, form->columnPixels(10));
        // A new result keeps the widths the user gave.
        QTest::mouseClick(button(form), Qt::LeftButton);
        QCOMPARE(widths(form).at(5), 10);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        const IniFile ini(settingsPath());
        QCOMPARE(ini.readInteger(QStringLiteral("Search"), QStringLiteral("Col5"), 0), 10);
        QCOMPARE(ini.readInteger(QStringLiteral("Search"), QStringLiteral("Col6"), 0), 21);
        QVERIFY(ini.readBool(QStringLiteral("Search"), QStringLiteral("Sel1"), false));
        QVERIFY(!ini.readBool(QStringLiteral("Search"), QStringLiteral("Sel4"), true));
        QCOMPARE(ini.readString(QStringLiteral("System"), QStringLiteral("DbPassword")),
                 QStringLiteral("test-only secret"));

        form = openSearch();
        const QList<bool> stored{false, true, false, false, false, false, false, false};
        QCOMPARE(ticks(form), stored);
        QCOMPARE(widths(form).at(5), 10);

        // Changed again and searched: TpmsSearch brings back the stored set-up and all rows.
        check(form, 6)->setChecked(true);
        grid(form)->horizontalHeader()->resizeSection(0, form->columnPixels(30));
        form->findChild<QLineEdit *>(QStringLiteral("RE_Search"))->setText(QStringLiteral("BMW"));
        QTest::mouseClick(button(form), Qt::LeftButton);
        QCOMPARE(rows(form).size(), 2);
        m_form->action("TpmsSearch")->trigger();
        QCOMPARE(m_form->childCount(), 1);
        QCOMPARE(ticks(form), stored);
        QCOMPARE(pixels(form).at(0), shown(form, kDefaultWidths).at(0));
        QCOMPARE(rows(form).size(), 5);
    }

    void brokenStoredWidthsFallBack()
    {
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n[Search]\r\n"
                      "Col0=abc\r\nCol1=-3\r\nCol2=0\r\nCol3=100000\r\nCol4=255\r\nCol5=1\r\nSel4=0\r\n");
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QList<int> expected = kDefaultWidths;
        expected[4] = 255;
        expected[5] = 1;
        QCOMPARE(widths(form).mid(4, 2), expected.mid(4, 2));
        QCOMPARE(pixels(form), shown(form, expected, {4, 5}));
        QCOMPARE(ticks(form), QList<bool>(CatalogueSql::kConditionCount, false));
    }

    void firmwareGoesToBurnix()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n" + burnixExeLine());
        makeForm();
        QVERIFY(m_form->BurnixFlag());
        build();
        TSearchForm *form = openSearch();
        const QString burnix = QDir::toNativeSeparators(m_dir->filePath(burnixFile()));

        // A result has a current row from its first row on.
        QTRY_COMPARE(current(form).row(), 0);
        select(form, "A6L");
        askForPopup(form);
        QCOMPARE(popup(form), QStringList{"PopMenuItem0=写入:TPS433B2"});
        form->popupMenu()->actions().at(0)->trigger();
        QCOMPARE(m_starts.size(), 1);
        QCOMPARE(m_starts[0].program, burnix);
        QCOMPARE(m_starts[0].arguments, handOff("TPS433B2", "中国 / Audi / A6L / 2018 433MHz"));

        // Two names, each of one character: listed, but only a double-click hands one over.
        select(form, "A4");
        askForPopup(form);
        QCOMPARE(popup(form), (QStringList{"PopMenuItem0=写入:A", "PopMenuItem1=写入:B"}));
        form->popupMenu()->actions().at(1)->trigger();
        QCOMPARE(m_starts.size(), 1);
        emit grid(form)->doubleClicked(current(form));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 2, 20000);
        QCOMPARE(m_starts[1].arguments, handOff("A", "Europe / Audi / A4 / 2016 433MHz"));

        // An empty part number: one entry that does nothing, and no double-click.
        select(form, "Q5");
        askForPopup(form);
        QCOMPARE(popup(form), QStringList{"PopMenuItem0=写入:"});
        form->popupMenu()->actions().at(0)->trigger();
        emit grid(form)->doubleClicked(current(form));
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        QCOMPARE(m_starts.size(), 2);

        // A one-character name alone: the same.
        select(form, "X3");
        askForPopup(form);
        QCOMPARE(popup(form), QStringList{"PopMenuItem0=写入:X"});
        form->popupMenu()->actions().at(0)->trigger();
        QCOMPARE(m_starts.size(), 2);
        emit grid(form)->doubleClicked(current(form));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 3, 20000);
        QCOMPARE(m_starts[2].arguments, handOff("X", "Europe / BMW / X3 / 2018 433MHz"));
    }

    // The pop-up greys a name without a firmware file in Burnix's folder, with
    // the hint; a double-click and Enter pass over it to the first name that
    // has one.
    void firmwareMarks()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n" + burnixExeLine());
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("Firmware/A1.tphe"))));
        write("Firmware/B-2.tphe", "x");
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QTRY_COMPARE(current(form).row(), 0);
        select(form, "A4");
        askForPopup(form);
        QCOMPARE(popup(form), (QStringList{"PopMenuItem0=写入:A", "PopMenuItem1=写入:B"}));
        const QList<QAction *> items = form->popupMenu()->actions();
        QVERIFY(!items.at(0)->isEnabled());
        QCOMPARE(items.at(0)->text(), QStringLiteral("写入:A  (") + text(CarvioText::NoFirmwareTxt) + u')');
        QCOMPARE(items.at(0)->toolTip(), QStringLiteral("无固件"));
        QVERIFY(items.at(1)->isEnabled());
        QCOMPARE(items.at(1)->text(), QStringLiteral("写入:B"));

        emit grid(form)->doubleClicked(current(form));
        QTest::keyClick(grid(form), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 2, 20000);
        QCOMPARE(m_starts[0].arguments, handOff("B", "Europe / Audi / A4 / 2016 433MHz"));
        QCOMPARE(m_starts[1].arguments, handOff("B", "Europe / Audi / A4 / 2016 433MHz"));

        // Nothing has a firmware: the first name goes, for Burnix to say so.
        // The pop-up opened on the same row sees the folder as it is now.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("Firmware/B-2.tphe"))));
        QTest::keyClick(grid(form), Qt::Key_Menu);
        QTRY_VERIFY(form->popupMenu()->isVisible());
        QCOMPARE(popup(form), (QStringList{"PopMenuItem0=写入:A", "PopMenuItem1=写入:B"}));
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        QVERIFY(!form->popupMenu()->actions().at(1)->isEnabled());
        form->popupMenu()->hide();
        emit grid(form)->doubleClicked(current(form));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 3, 20000);
        QCOMPARE(m_starts[2].arguments, handOff("A", "Europe / Audi / A4 / 2016 433MHz"));
    }

    // The grid by the mouse and the keys: a right-click selects the row under
    // the pointer and opens its pop-up, the context-menu key opens the current
    // row's, Enter hands over its first name; Enter in the keyword box still
    // searches and hands nothing over.
    void gridByTheMouseAndTheKeys()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n" + burnixExeLine());
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QTableView *view = grid(form);
        QMenu *menu = form->popupMenu();
        const QList<QStringList> all = rows(form);
        const auto rowOf = [&all](const char *model) {
            for (int r = 0; r < all.size(); ++r) {
                if (all[r].at(kCarModel) == QLatin1String(model))
                    return r;
            }
            return -1;
        };
        const auto centre = [view](int row) {
            return view->visualRect(view->model()->index(row, kCarModel)).center();
        };

        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centre(rowOf("A4")));
        QCOMPARE(current(form).row(), rowOf("A4"));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(popup(form), (QStringList{"PopMenuItem0=写入:A", "PopMenuItem1=写入:B"}));
        menu->hide();

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(rowOf("A6L")));
        QTest::keyClick(view, Qt::Key_Menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(popup(form), QStringList{"PopMenuItem0=写入:TPS433B2"});
        menu->hide();
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 1, 20000);
        QCOMPARE(m_starts[0].arguments, handOff("TPS433B2", "中国 / Audi / A6L / 2018 433MHz"));
        QCOMPARE(rows(form).size(), all.size()); // no search ran

        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("RE_Search"));
        edit->setText(QStringLiteral("TPS433C7"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(rows(form).size(), 1);
        QCOMPARE(m_starts.size(), 1);
    }

    // The database path taken by a folder, which no one can delete as a file:
    // the error box, and the open window re-initialised to its hint.
    void buildFailureShowsItsText()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps a database that the window holds open from being removed or replaced");
#endif
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), 5);
        const QString path = m_form->DM()->databasePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(m_spy->messages, QStringList{text(CarvioText::CreatDBTxt)});
        m_spy->messages.clear();
        QCOMPARE(title(form)->text(), text(CarvioText::TitleHint));
        QVERIFY(!button(form)->isEnabled());
        QCOMPARE(grid(form)->model()->rowCount(), 0);
        QVERIFY(m_form->action("ZB_CreatDataBase")->isEnabled());
    }

    // Without a password nothing is built and the old database stays.
    void noPasswordTouchesNothing()
    {
        makeForm();
        QCOMPARE(build(), 5);
        const QByteArray before = TestSupport::readFile(m_form->DM()->databasePath());
        writeSettings("[System]\r\nDbPassword=\r\n");
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(!m_form->databaseBuildRunning());
        QCOMPARE(m_spy->messages, QStringList{text(CarvioText::NoPasswordTxt)});
        m_spy->messages.clear();
        QVERIFY(m_form->menuBar()->isEnabled());
        QCOMPARE(TestSupport::readFile(m_form->DM()->databasePath()), before);
        QVERIFY(finished.isEmpty());
    }

    // The password is read anew at every connection; one that does not open
    // the file is said to be the cause.
    void wrongPasswordIsSaid()
    {
        makeForm();
        build();
        writeSettings("[System]\r\nDbPassword=another one\r\n");
        TSearchForm *form = openSearch();
        QCOMPARE(title(form)->text(), text(CarvioText::DbPasswordTxt));
        QCOMPARE(title(form)->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(!button(form)->isEnabled());
        QCOMPARE(grid(form)->model()->rowCount(), 0);

        writeSettings("[System]\r\nDbPassword=test-only secret\r\n");
        m_form->action("TpmsSearch")->trigger();
        QVERIFY(button(form)->isEnabled());
        QCOMPARE(rows(form).size(), 5);
    }

    // Cells that read as numbers come back as the sheet holds them: in the
    // grid, in a search for them, in the pop-up and in the name handed to Burnix.
    void cellsThatLookLikeNumbersStayText()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        writeSettings("[System]\r\nDbPassword=test-only secret\r\n" + burnixExeLine());
        // "1.50" reads as a path, which Burnix takes from its own folder.
        write("1.50", "x");
        write("Europe/Numbers.csv", sheet({{"0123", "1.50", "0123", "1e3", " 12 ", "00"},
                                           {"7", "2.0", "0123/1.50", "12.0", "-0", "+5"}}));
        makeForm();
        build();
        TSearchForm *form = openSearch();
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("RE_Search"));
        edit->setText(QStringLiteral("0123"));
        QTest::keyClick(edit, Qt::Key_Return);
        const QList<QStringList> found = rows(form);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).mid(4), (QStringList{"0123", "1.50", "0123", "1e3", " 12 ", "00"}));
        QCOMPARE(found.at(1).mid(4), (QStringList{"7", "2.0", "0123/1.50", "12.0", "-0", "+5"}));
        grid(form)->setCurrentIndex(grid(form)->model()->index(1, 0));
        askForPopup(form);
        QCOMPARE(popup(form), (QStringList{"PopMenuItem0=写入:0123", "PopMenuItem1=写入:1.50"}));
        form->popupMenu()->actions().at(1)->trigger();
        emit grid(form)->doubleClicked(current(form));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 2, 20000);
        QCOMPARE(m_starts[0].arguments, handOff("1.50", "Europe / Numbers / 7 / 2.0"));
        QCOMPARE(m_starts[1].arguments, handOff("0123", "Europe / Numbers / 7 / 2.0"));
    }

    // A rebuild that fails on a real storage limit (no file of this process may
    // grow past 64 KiB while it runs): the error box says what happened and
    // that the old catalogue is kept, with the system's words, and the window
    // shows the old rows again.
    void aFailedRebuildKeepsTheOldCatalogue()
    {
#ifndef Q_OS_UNIX
        QSKIP("a process's files have no size limit to set here");
#else
        makeForm();
        QCOMPARE(build(), 5);
        TSearchForm *form = openSearch();
        const QString database = m_form->DM()->databasePath();
        const QByteArray before = TestSupport::readFile(database);
        QList<QStringList> many;
        for (int i = 0; i < 3000; ++i)
            many << QStringList{QStringLiteral("Model %1").arg(i),
                                "2010-2020 433MHz",
                                QStringLiteral("TPS433B2/36106881%1").arg(i),
                                "HG",
                                "Maker",
                                "OBD"};
        write("Europe/Big.csv", sheet(many));

        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = 64 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        const bool ended = finished.wait(kBuildTimeoutMs);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
        QVERIFY(ended);

        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(m_spy->messages.size(), 1);
        const QString said = m_spy->messages.takeFirst();
        const QString kept = text(CarvioText::BuildFailedTxt) + u' ' + text(CarvioText::OldDbKeptTxt) + u' ';
        QVERIFY2(said.startsWith(kept) && said.size() > kept.size(), qPrintable(said));
        QCOMPARE(TestSupport::readFile(database), before);
        QCOMPARE(title(form)->text(), text(CarvioText::SearchTitle));
        QVERIFY(button(form)->isEnabled());
        QCOMPARE(rows(form).size(), 5);
#endif
    }

    // Another program's build holds the lock: the window says a build runs,
    // at opening and at a search, and keeps its button; once the build is done
    // the next search reads the catalogue it put in place.
    void aBuildElsewhereIsSaid()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps a database that the window holds open from being removed or replaced");
#endif
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), 5);
        const QString database = m_form->DM()->databasePath();
        {
            QLockFile elsewhere(database + QStringLiteral(".lock"));
            QVERIFY(elsewhere.tryLock(0));
            QTest::mouseClick(button(form), Qt::LeftButton);
            QCOMPARE(title(form)->text(), text(CarvioText::BuildRunningTxt));
            QCOMPARE(title(form)->palette().color(QPalette::WindowText), QColor(Qt::red));
            QCOMPARE(grid(form)->model()->rowCount(), 0);
            QVERIFY(button(form)->isEnabled());
            m_form->action("TpmsSearch")->trigger(); // brought back: still said
            QCOMPARE(title(form)->text(), text(CarvioText::BuildRunningTxt));
            QVERIFY(button(form)->isEnabled());
        }
        // The other program's new catalogue, put in place while the window
        // read the old one.
        write("Europe/Ford.csv", sheet({{"Focus", "2015 433MHz", "F-1", "F", "Ford", "OBD"}}));
        QTest::mouseClick(button(form), Qt::LeftButton);
        QCOMPARE(rows(form).size(), 5);
        QVERIFY(CatalogueBuild::BuildDataBase(m_dir->path() + u'/', QFileInfo(database).fileName(),
                                              QStringLiteral("test-only secret"))
                    .built());
        QTest::mouseClick(button(form), Qt::LeftButton);
        QCOMPARE(title(form)->text(), text(CarvioText::SearchTitle));
        QCOMPARE(rows(form).size(), 6);
    }

    // A keyword over the library's pattern limit (in bytes) is refused in an
    // error box that names the limit; the result shown stays.
    void anOverlongKeywordIsRefused()
    {
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), 5);
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("RE_Search"));
        edit->setText(QString(20000, u'中'));
        QCOMPARE(edit->text().size(), 20000);
        QTest::mouseClick(button(form), Qt::LeftButton);
        QCOMPARE(m_spy->messages, QStringList{u"查询关键字过长：最多 49998 字节（UTF-8）。"_qs});
        m_spy->messages.clear();
        QCOMPARE(rows(form).size(), 5);
    }

    // A pasted keyword of one byte a character is held whole: under the byte
    // limit it is searched, over it the limit's error box says so.
    void aPastedAsciiKeywordMeetsTheByteLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("under the limit") << 40000 << QStringList();
        QTest::newRow("over the limit")
            << 49999 << QStringList{u"查询关键字过长：最多 49998 字节（UTF-8）。"_qs};
    }
    void aPastedAsciiKeywordMeetsTheByteLimit()
    {
        QFETCH(int, length);
        QFETCH(QStringList, messages);
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), 5);
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("RE_Search"));
        QGuiApplication::clipboard()->setText(QString(length, u'7'));
        edit->paste();
        QCOMPARE(edit->text().size(), length);
        QTest::mouseClick(button(form), Qt::LeftButton);
        QCOMPARE(m_spy->messages, messages);
        m_spy->messages.clear();
        QCOMPARE(rows(form).size(), messages.isEmpty() ? 0 : 5);
    }

    // The file changed under the window: the search cannot read it, and one
    // error box says why; the window stays ready for the next search.
    void aFailedReadIsShownOnce()
    {
        writeManyRows();
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), kManyRows + 5);
        QFile file(m_form->DM()->databasePath());
        QVERIFY(file.resize(0));
        form->findChild<QLineEdit *>(QStringLiteral("RE_Search"))->setText(QStringLiteral("Model"));
        QTest::mouseClick(button(form), Qt::LeftButton);
        QVERIFY(rows(form).size() < kManyRows);
        // Told once: in a box when a row of the statement failed, or in the
        // title when the emptied file no longer held the table at the start
        // (where the system tells the library of the change at once).
        QTRY_VERIFY(m_spy->messages.size() == 1 || title(form)->text() == text(CarvioText::TitleHint));
        QVERIFY(m_spy->messages.size() <= 1);
        m_spy->messages.clear();
        QVERIFY(button(form)->isEnabled());
    }

    // Ctrl+End in a result of thousands of rows, of which a screenful is read:
    // one press reads the rest and goes to the last row, as it does in a
    // result read whole.
    void ctrlEndReadsTheRestAndGoesToTheLastRow()
    {
        writeManyRows();
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QTableView *view = grid(form);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(current(form).row(), kManyRows + 4, 30000);
        QCOMPARE(view->model()->rowCount(), kManyRows + 5);
        QVERIFY(!view->model()->canFetchMore({}));
        // The last column too, where the view's own Ctrl+End goes.
        QCOMPARE(current(form).column(), CatalogueSql::kFieldCount - 1);
        QCOMPARE(current(form).data().toString(), QStringLiteral("自学习"));
        QCOMPARE(view->model()->index(kManyRows + 4, kCarModel).data().toString(), QStringLiteral("A6L"));
        // Read whole now: the key is the view's own, and stays there.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(current(form).row(), 0);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(current(form).row(), kManyRows + 4);
    }

    // The reading shows the rows read so far in a dialog whose button stops it:
    // the current row stays where it was, the rows read stay, and the rest can
    // still be read.
    void ctrlEndCanBeCancelled()
    {
        writeManyRows();
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QTableView *view = grid(form);
        QCOMPARE(rows(form).size(), kManyRows + 5);
        auto *keys = view->findChild<EndKeyReader *>(QStringLiteral("EndKeyReader"));
        QVERIFY(keys);
        keys->setShowDelay(0);
        keys->reader()->setFetchesPerStep(1);
        QStringList labels;
        // Cancelled from the dialog at the first step it shows.
        connect(keys->reader(), &RestReader::progress, this, [&] {
            auto *dialog = m_form->findChild<QProgressDialog *>(QStringLiteral("ReadRestProgress"));
            if (!dialog || !dialog->isVisible() || !labels.isEmpty())
                return;
            labels << dialog->labelText();
            auto *button = dialog->findChild<QPushButton *>();
            QVERIFY(button);
            labels << button->text();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        // A search that waits for the file: its rows are still to come.
        auto lock = lockCatalogue();
        QVERIFY(lock);
        searchFor(form, {kCarModelBox}, QStringLiteral("Model"));
        QVERIFY(view->model()->canFetchMore({}));
        QSignalSpy finished(keys, &EndKeyReader::finished);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(labels.size(), 2);
        QVERIFY2(labels[0].startsWith(u"正在读取其余的查询结果：已读 "_qs), qPrintable(labels[0]));
        QCOMPARE(labels[1], QStringLiteral("取消"));
        QVERIFY(view->model()->rowCount() < kManyRows);
        QVERIFY(view->model()->canFetchMore({}));
        QTRY_VERIFY(!m_form->findChild<QProgressDialog *>(QStringLiteral("ReadRestProgress")));
        QVERIFY(m_spy->messages.isEmpty());

        // The file free again, a new press goes to the last row found.
        lock.reset();
        keys->reader()->setFetchesPerStep(0);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(current(form).row(), kManyRows - 1, 30000);
        QCOMPARE(statusText(form), QStringLiteral("共 %1 条").arg(kManyRows));
    }

    // While a search runs the window says so; closing the window stops it and
    // lets go of the file at once.
    void closingDuringASearch()
    {
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), 5);
        QCOMPARE(statusText(form), u"共 5 条"_qs);
        auto lock = lockCatalogue();
        QVERIFY(lock);
        searchFor(form, {4}, QStringLiteral("TPS"));
        QCOMPARE(statusText(form), u"正在搜索…"_qs);
        QCOMPARE(grid(form)->model()->rowCount(), 0);
        CatalogueDatabase *database = m_form->DM()->FDConnection1();
        QVERIFY(database->searchRunning());
        // Typing meanwhile goes on as ever.
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("RE_Search")), QStringLiteral("433"));
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        QVERIFY(!database->searchRunning());
        QVERIFY(m_spy->messages.isEmpty());
    }

    // A new keyword stops the search still running: none of its rows come into
    // the new result, which is read whole.
    void aNewKeywordCancelsTheRunningSearch()
    {
        writeManyRows();
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), kManyRows + 5);
        auto lock = lockCatalogue();
        QVERIFY(lock);
        searchFor(form, {kCarModelBox}, QStringLiteral("Model"));
        QCOMPARE(statusText(form), u"正在搜索…"_qs);
        searchFor(form, {kCarModelBox}, QStringLiteral("A6L"));
        QCOMPARE(grid(form)->model()->rowCount(), 0);
        lock.reset();
        const QList<QStringList> found = rows(form);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].at(kCarModel), QStringLiteral("A6L"));
        QCOMPARE(statusText(form), u"共 1 条"_qs);
        QVERIFY(m_spy->messages.isEmpty());
    }

    // A rebuild while a search runs stops the search before the connection
    // closes; the window then shows the new catalogue's rows.
    void aRebuildDuringASearch()
    {
        makeForm();
        build();
        TSearchForm *form = openSearch();
        QCOMPARE(rows(form).size(), 5);
        auto lock = lockCatalogue();
        QVERIFY(lock);
        searchFor(form, {4}, QStringLiteral("TPS"));
        QVERIFY(m_form->DM()->FDConnection1()->searchRunning());
        write("Europe/Ford.csv", sheet({{"Focus", "2015 433MHz", "F-1", "F", "Ford", "OBD"}}));
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        // The lock goes as the window lets go of the file, before the build
        // starts: a file held open cannot be replaced on every system.
        QObject::connect(
            m_form->DM()->FDConnection1(), &CatalogueDatabase::aboutToDisconnect, this,
            [&lock] { lock.reset(); }, Qt::SingleShotConnection);
        m_form->action("ZB_CreatDataBase")->trigger();
        QVERIFY(!lock);
        QVERIFY(!m_form->DM()->FDConnection1()->searchRunning());
        QCOMPARE(grid(form)->model()->rowCount(), 0);
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(rows(form).size(), 6);
        QVERIFY(m_spy->messages.isEmpty());
    }

    // Rows come in the order they were imported.
    void rowsInImportOrder()
    {
        writeManyRows();
        makeForm();
        build();
        TSearchForm *form = openSearch();
        const QList<QStringList> all = rows(form);
        QCOMPARE(all.size(), kManyRows + 5);
        for (int r = 0; r < all.size(); ++r)
            QCOMPARE(all[r].at(0), QString::number(r + 1));
        QCOMPARE(all[4].at(kCarModel), QStringLiteral("Model 0"));
        QCOMPARE(all.last().at(kCarModel), QStringLiteral("A6L"));
    }

    // Closing the frame while the database is built stops the build and closes
    // once the worker has ended.
    void closingDuringTheBuild()
    {
        makeForm();
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        m_form->close();
        QVERIFY(m_form->isVisible());
        QVERIFY(finished.wait(kBuildTimeoutMs));
        QTRY_VERIFY(!m_form->isVisible());
        QVERIFY(!m_form->databaseBuildRunning());
    }

private:
    static constexpr int kManyRows = 3000;

    // A maker with thousands of rows, after Europe's Audi and BMW and before
    // 中国's Audi.
    void writeManyRows()
    {
        QList<QStringList> many;
        for (int i = 0; i < kManyRows; ++i)
            many << QStringList{QStringLiteral("Model %1").arg(i), "2020 433MHz", "P", "S", "M", "OBD"};
        write("Europe/Many.csv", sheet(many));
    }

    // Holds the catalogue's file as a program writing it would: a search waits
    // until it is let go (the pointer reset).
    std::unique_ptr<Database::Connection, void (*)(Database::Connection *)> lockCatalogue()
    {
        const auto release = [](Database::Connection *c) {
            if (c->isOpen())
                c->exec(QStringLiteral("ROLLBACK"));
            delete c;
        };
        std::unique_ptr<Database::Connection, void (*)(Database::Connection *)> lock(new Database::Connection,
                                                                                     release);
        try {
            lock->open(m_form->DM()->databasePath(), QStringLiteral("test-only secret"), false);
            lock->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        } catch (const Database::Error &) {
            lock.reset();
        }
        return lock;
    }
    // The entry of the language menu for `name`.
    QAction *language(const char *name) const
    {
        for (QAction *a : m_form->languages()->entries()) {
            if (a->data().toString() == QLatin1String(name))
                return a;
        }
        return nullptr;
    }
    // Ticks only `ticked`, types the keyword and searches.
    static void searchFor(TSearchForm *form, const QList<int> &ticked, const QString &keyword)
    {
        for (int i = 0; i < CatalogueSql::kConditionCount; ++i)
            check(form, i)->setChecked(ticked.contains(i));
        form->findChild<QLineEdit *>(QStringLiteral("RE_Search"))->setText(keyword);
        QTest::mouseClick(button(form), Qt::LeftButton);
    }
    static QString statusText(TSearchForm *form)
    {
        return form->findChild<QLabel *>(QStringLiteral("LabSearchStatus"))->text();
    }

    // Builds through the frame's action; the rows stored.
    qint64 build()
    {
        QSignalSpy finished(m_form.get(), &TMDIForm::databaseBuildFinished);
        m_form->action("ZB_CreatDataBase")->trigger();
        if (!finished.wait(kBuildTimeoutMs) || !finished.at(0).at(0).toBool())
            return -1;
        return finished.at(0).at(1).toLongLong();
    }
    TSearchForm *openSearch()
    {
        m_form->action("TpmsSearch")->trigger();
        QMdiSubWindow *active = m_form->clientArea()->activeSubWindow();
        return active ? qobject_cast<TSearchForm *>(active->widget()) : nullptr;
    }

    static QLabel *title(TSearchForm *form)
    {
        return form->findChild<QLabel *>(QStringLiteral("RzTitle"));
    }
    static QPushButton *button(TSearchForm *form)
    {
        return form->findChild<QPushButton *>(QStringLiteral("BtnSearch"));
    }
    static QTableView *grid(TSearchForm *form)
    {
        return form->findChild<QTableView *>(QStringLiteral("DBGrid1"));
    }
    static QCheckBox *check(TSearchForm *form, int i)
    {
        return form->findChild<QCheckBox *>(QStringLiteral("ChkGupSearchCondition%1").arg(i));
    }

    // Every row of the result, once its search has ended.
    static QList<QStringList> rows(TSearchForm *form)
    {
        QAbstractItemModel *model = grid(form)->model();
        if (!QTest::qWaitFor([model] { return !model->canFetchMore({}); }, 30000))
            qWarning("the search did not end");
        QList<QStringList> all;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model->columnCount(); ++c)
                row << model->index(r, c).data().toString();
            all << row;
        }
        return all;
    }
    static QList<bool> ticks(TSearchForm *form)
    {
        QList<bool> t;
        for (int i = 0; i < CatalogueSql::kConditionCount; ++i)
            t << check(form, i)->isChecked();
        return t;
    }
    // The column widths in pixels.
    static QList<int> pixels(TSearchForm *form)
    {
        QList<int> w;
        for (int i = 0; i < CatalogueSql::kFieldCount; ++i)
            w << grid(form)->columnWidth(i);
        return w;
    }
    // The widths in pixels that widths in characters give the columns: each
    // one the user did not choose (all but `chosen`) as wide as its title where
    // the title is wider.
    static QList<int> shown(TSearchForm *form, const QList<int> &characters, const QList<int> &chosen = {})
    {
        const QHeaderView *header = grid(form)->horizontalHeader();
        QList<int> w;
        for (int i = 0; i < characters.size(); ++i) {
            const int pixels = form->columnPixels(characters[i]);
            w << (chosen.contains(i) ? pixels : qMax(pixels, header->sectionSizeHint(i)));
        }
        return w;
    }
    // The column widths in characters.
    static QList<int> widths(TSearchForm *form)
    {
        QList<int> w;
        for (int i = 0; i < CatalogueSql::kFieldCount; ++i)
            w << form->columnCharacters(grid(form)->columnWidth(i));
        return w;
    }
    static void select(TSearchForm *form, const char *model)
    {
        const QList<QStringList> all = rows(form);
        for (int r = 0; r < all.size(); ++r) {
            if (all[r].at(kCarModel) == QLatin1String(model))
                grid(form)->setCurrentIndex(grid(form)->model()->index(r, 1));
        }
    }
    static QModelIndex current(TSearchForm *form)
    {
        return grid(form)->currentIndex();
    }
    // The current row's pop-up asked for, as a right-click does, and marked.
    static void askForPopup(TSearchForm *form)
    {
        form->CreateFlashPopupMenu();
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
    }
    static QStringList popup(TSearchForm *form)
    {
        QStringList items;
        for (QAction *a : form->popupMenu()->actions())
            items << a->objectName() + u'=' + a->data().toString();
        return items;
    }
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    SearchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SearchTest.moc"
