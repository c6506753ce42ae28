// The navigator and the sheet windows: a catalogue made by the tests with the
// sheet writer, its regions and makers in the navigator, a sheet read and shown,
// its column widths kept per maker, and the firmware handed to Burnix.

#include "common/IniFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/FirmwareCheck.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/SheetData.h"
#include "viewer/core/SheetModel.h"
#include "viewer/core/SheetWriter.h"
#include "viewer/ui/GroupBar.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/TShowForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include <cstdio>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QStringList kTitles{"No", "车型", "年份频率", "配件号", "印刷号", "原厂", "学习类型"};

QByteArray sheet(const QList<QStringList> &rows)
{
    return CarvioWindowTest::sheetFile(kTitles, rows);
}

// A sheet of `rows` alike data lines, too large to be read in a moment.
QByteArray largeSheet(int rows)
{
    return SheetFile::headerLine(kTitles) +
           SheetFile::dataLine({"A4 2016", "2016-2020 433MHz", "TPS433B2/TPS315A1", "S-1", "VDO", "自学习"})
               .repeated(rows);
}

} // namespace

class SheetTest : public CarvioWindowTest
{
    Q_OBJECT

private slots:
    void init()
    {
        setUpWindowTest();
        const QDir root(m_dir->path());
        for (const char *folder : {"Europe", "中国", "image", "Firmware"})
            QVERIFY(root.mkpath(QString::fromUtf8(folder)));
        write("Europe/Audi.csv",
              sheet({{"A4 2016", "2016-2020 433MHz", "TPS433B2/TPS315A1/", "S-1", "VDO", "自学习"},
                     {"Q5", "2017 315MHz", "T", "S-2", "VDO", "OBD"}}));
        write("Europe/BMW.CSV", sheet({{"X5", "2019 433MHz", "TPS433C7", "B-9", "Schrader", "手动"}}));
        write("中国/Audi.csv", sheet({{"A6L", "2018 433MHz", "TPS433B2", "C-1", "VDO", "自学习"}}));
        write("Europe/readme.txt", "not a sheet");
        // Burnix's default firmware folder beside it has the first row's names.
        write("Firmware/TPS433B2.tphe", "x");
        write("Firmware/TPS315A1.tphe", "x");
    }
    void cleanup() { tearDownWindowTest(); }

    void navigatorListsRegionsAndMakers()
    {
        makeForm();
        GroupBar *bar = m_form->groupBar();
        QCOMPARE(bar->groupCount(), 2);
        QCOMPARE(bar->items(1), (QStringList{"Audi", "BMW"}));
        QCOMPARE(bar->items(2), QStringList{"Audi"});
        QVERIFY(!bar->isOpen(1) && !bar->isOpen(2));
        auto *regions = m_form->findChild<QComboBox *>(QStringLiteral("cbxDirName"));
        QCOMPARE(regions->count(), 2);
        QCOMPARE(regions->currentIndex(), -1);
        // Choosing a region opens its group and closes the others.
        button("ToolBrowse")->click();
        bar->setOpen(1, true);
        chooseRegion(1);
        QVERIFY(!bar->isOpen(1));
        QVERIFY(bar->isOpen(2));
    }

    // With more regions than the bar shows, the region chosen in the drop-down
    // is scrolled into view, caption first.
    void regionChosenInTheDropDownComesIntoView()
    {
        for (int k = 1; k <= 30; ++k) {
            for (const char *maker : {"A.csv", "B.csv", "C.csv"})
                write(QStringLiteral("Region %1/").arg(k, 2, 10, QLatin1Char('0')) + QLatin1String(maker),
                      sheet({{"M", "2020", "X", "S", "O", "L"}}));
        }
        makeForm();
        button("ToolBrowse")->click();
        GroupBar *bar = m_form->groupBar();
        QCOMPARE(bar->groupCount(), 32);
        QCOMPARE(bar->verticalScrollBar()->value(), 0);
        for (int k : {30, 1, 32}) {
            chooseRegion(k - 1);
            for (int other = 1; other <= 32; ++other)
                QCOMPARE(bar->isOpen(other), other == k);
            QWidget *group = bar->findChild<QWidget *>(QStringLiteral("Group%1").arg(k));
            const QRect shown(group->mapTo(bar->viewport(), QPoint(0, 0)), group->size());
            QVERIFY2(bar->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("group %1 at %2..%3 of %4")
                                    .arg(k)
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(bar->viewport()->height())));
            if (k != 1)
                QVERIFY(bar->verticalScrollBar()->value() > 0);
        }
    }

    // The navigator as the user works it: the toolbar shows it, a click on a
    // region's caption opens the group, a click on a maker opens its sheet,
    // and a second click brings that sheet forward.
    void navigatorItemOpensItsSheet()
    {
        makeForm();
        QVERIFY(!m_form->findChild<QWidget *>(QStringLiteral("RzSizePanel1"))->isVisible());
        button("ToolBrowse")->click();
        auto *caption = m_form->findChild<QToolButton *>(QStringLiteral("Group1Caption"));
        auto *items = m_form->findChild<QListWidget *>(QStringLiteral("Group1Items"));
        QVERIFY(caption && items);
        QTRY_VERIFY(caption->isVisible());
        QVERIFY(!items->isVisible());
        QTest::mouseClick(caption, Qt::LeftButton);
        QTRY_VERIFY(items->isVisible());
        clickItem(items, 1);
        QCOMPARE(m_form->childCount(), 1);
        QMdiSubWindow *bmw = m_form->clientArea()->activeSubWindow();
        QCOMPARE(bmw->windowTitle(), QStringLiteral("Europe|BMW"));
        clickItem(items, 0);
        QCOMPARE(m_form->childCount(), 2);
        QCOMPARE(m_form->clientArea()->activeSubWindow()->windowTitle(), QStringLiteral("Europe|Audi"));
        clickItem(items, 1);
        QCOMPARE(m_form->childCount(), 2);
        QCOMPARE(m_form->clientArea()->activeSubWindow(), bmw);
        // A click on the open caption closes the group again.
        QTest::mouseClick(caption, Qt::LeftButton);
        QTRY_VERIFY(!items->isVisible());
    }

    // One maker is selected across the groups: choosing one in a group takes
    // the selection from the others. The drop-down names the region whose
    // group was opened last and is still open.
    void oneMakerSelectedAndTheDropDownFollowsTheOpenGroup()
    {
        makeForm();
        button("ToolBrowse")->click();
        GroupBar *bar = m_form->groupBar();
        auto *regions = m_form->findChild<QComboBox *>(QStringLiteral("cbxDirName"));
        const auto caption = [this](int k) {
            return m_form->findChild<QToolButton *>(QStringLiteral("Group%1Caption").arg(k));
        };
        const auto items = [this](int k) {
            return m_form->findChild<QListWidget *>(QStringLiteral("Group%1Items").arg(k));
        };
        QTRY_VERIFY(caption(1)->isVisible());
        QTest::mouseClick(caption(1), Qt::LeftButton);
        QCOMPARE(regions->currentIndex(), 0);
        QTest::mouseClick(caption(2), Qt::LeftButton);
        QCOMPARE(regions->currentIndex(), 1);
        QTRY_VERIFY(items(2)->isVisible());

        clickItem(items(1), 1);
        QCOMPARE(bar->selected(), std::make_pair(1, 2));
        clickItem(items(2), 0);
        QCOMPARE(bar->selected(), std::make_pair(2, 1));
        QVERIFY(items(1)->selectedItems().isEmpty());
        QVERIFY(!items(1)->currentItem());
        QCOMPARE(m_form->childCount(), 2);

        QTest::mouseClick(caption(2), Qt::LeftButton);
        QCOMPARE(regions->currentIndex(), 0);
        QTest::mouseClick(caption(1), Qt::LeftButton);
        QCOMPARE(regions->currentIndex(), -1);
    }

    void makerOpensOnceAndTheSameNameInAnotherRegionToo()
    {
        makeForm();
        m_form->GroupItemsClick(1, 1);
        QCOMPARE(m_form->childCount(), 1);
        QMdiSubWindow *europe = m_form->clientArea()->activeSubWindow();
        QCOMPARE(europe->windowTitle(), QStringLiteral("Europe|Audi"));
        QVERIFY(europe->isMaximized());
        m_form->GroupItemsClick(2, 1);
        QCOMPARE(m_form->childCount(), 2);
        QCOMPARE(m_form->clientArea()->activeSubWindow()->windowTitle(), QStringLiteral("中国|Audi"));
        // The open one comes forward; no second window.
        m_form->GroupItemsClick(1, 1);
        QCOMPARE(m_form->childCount(), 2);
        QCOMPARE(m_form->clientArea()->activeSubWindow(), europe);
        // Closed, it opens anew.
        europe->close();
        QTRY_COMPARE(m_form->childCount(), 1);
        m_form->GroupItemsClick(1, 1);
        QCOMPARE(m_form->childCount(), 2);
    }

    void sheetShowsTheDecodedRows()
    {
        makeForm();
        TShowForm *form = openSheet(1, 1);
        SheetModel &model = form->model();
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("车型"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("A4 2016"));
        QCOMPARE(model.data(model.index(0, 6)).toString(), QStringLiteral("自学习"));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("2"));
        QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.data(model.index(0, 6), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("RzTitle"))->text(), QStringLiteral("Europe|Audi"));
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("StatusBar"))->isVisible());
    }

    // Widths per maker name: written when the window closes, read by the next
    // window of that maker in any region; other sections stay.
    void columnWidthsAreKeptPerMaker()
    {
        write("Carvio.ini", "[System]\r\nWelcome=Shop\r\n");
        makeForm();
        TShowForm *form = openSheet(1, 1);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
        const QList<int> defaults{50, 80, 220, 210, 110, 130, 80};
        for (int i = 0; i < defaults.size(); ++i)
            QCOMPARE(grid->columnWidth(i), defaults[i]);
        grid->setColumnWidth(3, 333);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        const IniFile ini(m_dir->filePath(QStringLiteral("Carvio.ini")));
        QCOMPARE(ini.readInteger(QStringLiteral("Audi"), QStringLiteral("Col3"), 0), 333);
        QCOMPARE(ini.readString(QStringLiteral("System"), QStringLiteral("Welcome")), QStringLiteral("Shop"));
        TShowForm *other = openSheet(2, 1);
        QCOMPARE(other->findChild<QTableView *>(QStringLiteral("RzGReadList"))->columnWidth(3), 333);
    }

    // A title wider than its column's default widens the column in the font in
    // use, unless a width is stored for it; so does a new language's numbering
    // title. Widths given only for the titles are not stored.
    void titlesFitTheirColumns()
    {
        write("Shop.lng", "[Carvio]\r\nVer=4.0.7\r\nIDTxt=Running number of the row\r\n");
        write("Europe/Audi.csv",
              SheetFile::headerLine({"No", "车型", "年份频率", "配件号", "印刷号 Number On Sensor as printed",
                                     "原厂 OE Manufacturer of the sensor", "学习类型"}) +
                  SheetFile::dataLine({"A4", "2016", "TPS433B2", "S-1", "VDO", "自学习"}));
        write("Carvio.ini", "[System]\r\nWelcome=Shop\r\n[Audi]\r\nCol5=60\r\n");
        makeForm();
        TShowForm *form = openSheet(1, 1);
        QTableView *grid = sheetGrid(form);
        const QHeaderView *header = grid->horizontalHeader();
        const QList<int> defaults{50, 80, 220, 210, 110, 130, 80};
        QVERIFY(header->sectionSizeHint(4) > defaults[4]);
        QCOMPARE(grid->columnWidth(4), header->sectionSizeHint(4));
        QVERIFY(header->sectionSizeHint(5) > 60);
        QCOMPARE(grid->columnWidth(5), 60);
        for (int i : {0, 1, 2, 3, 6})
            QCOMPARE(grid->columnWidth(i), qMax(defaults[i], header->sectionSizeHint(i)));

        m_form->languages()->entries().at(0)->trigger();
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"Running number of the row"_qs);
        QVERIFY(header->sectionSizeHint(0) > defaults[0]);
        QCOMPARE(grid->columnWidth(0), header->sectionSizeHint(0));
        QCOMPARE(frozenColumn(form)->columnWidth(0), grid->columnWidth(0));

        // Closing stores no width: the language chosen is all the file gains.
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        const IniFile ini(settingsPath());
        for (int i = 0; i < defaults.size(); ++i)
            QCOMPARE(ini.hasKey(QStringLiteral("Audi"), QStringLiteral("Col%1").arg(i)), i == 5);
        QCOMPARE(ini.readInteger(QStringLiteral("Audi"), QStringLiteral("Col5"), 0), 60);
    }

    // Opening and closing a sheet leaves the settings as they were; a width
    // stored from an auto-size over a huge cell comes back as the widest
    // column the window takes, and an auto-size now stops there.
    void widthsAreWrittenOnlyWhenChanged()
    {
        write("Carvio.ini", "[System]\r\nWelcome=Shop\r\n[BMW]\r\nCol1=7223\r\n");
        write("Europe/Audi.csv",
              sheet({{"A4 " + QString(3000, u'W'), "2016", "TPS433B2", "S-1", "VDO", "自学习"}}));
        const QByteArray before = TestSupport::readFile(settingsPath());
        makeForm();
        TShowForm *audi = openSheet(1, 1);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        QCOMPARE(TestSupport::readFile(settingsPath()), before);

        TShowForm *bmw = openSheet(1, 2);
        QCOMPARE(sheetGrid(bmw)->columnWidth(1), 4000);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        const IniFile stored(settingsPath());
        QCOMPARE(stored.readInteger(QStringLiteral("BMW"), QStringLiteral("Col1"), 0), 4000);
        QVERIFY(!stored.hasKey(QStringLiteral("BMW"), QStringLiteral("Col0")));

        // The edge of column 1's title double-clicked: it fits the huge cell
        // as far as the widest column goes.
        audi = openSheet(1, 1);
        QTableView *grid = sheetGrid(audi);
        QHeaderView *titles = grid->horizontalHeader();
        const QPoint edge(titles->sectionViewportPosition(1) + titles->sectionSize(1) - 1,
                          titles->height() / 2);
        QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, edge);
        QCOMPARE(grid->columnWidth(1), 4000);
        m_form->clientArea()->activeSubWindow()->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        QCOMPARE(IniFile(settingsPath()).readInteger(QStringLiteral("Audi"), QStringLiteral("Col1"), 0),
                 4000);
    }

    void firmwareGoesToBurnix()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        makeForm();
        QVERIFY(m_form->BurnixFlag());
        TShowForm *form = openSheet(1, 1);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
        grid->setCurrentIndex(form->model().index(0, 2));
        QCOMPARE(form->SelRow(), 1);
        form->CreateFlashPopupMenu();
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        QStringList captions;
        for (QAction *a : form->popupMenu()->actions())
            captions << a->objectName() + u'=' + a->data().toString();
        QCOMPARE(captions, (QStringList{"PopMenuItem0=写入:TPS433B2", "PopMenuItem1=写入:TPS315A1",
                                        "PopMenuItem2=写入:"}));
        form->popupMenu()->actions().at(1)->trigger();
        form->popupMenu()->actions().at(2)->trigger(); // the empty last name does nothing
        QCOMPARE(m_starts.size(), 1);
        QCOMPARE(m_starts[0].program, QDir::toNativeSeparators(m_dir->filePath(burnixFile())));
        QCOMPARE(m_starts[0].arguments, handOff("TPS315A1", "Europe / Audi / A4 2016 / 2016-2020 433MHz"));
        QCOMPARE(QDir(m_starts[0].folder), QDir(m_dir->path()));

        // A double-click hands over the first name, even a one-character one.
        emit grid->doubleClicked(form->model().index(0, 1));
        emit grid->doubleClicked(form->model().index(1, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 3, 20000);
        QCOMPARE(m_starts[1].arguments, handOff("TPS433B2", "Europe / Audi / A4 2016 / 2016-2020 433MHz"));
        QCOMPARE(m_starts[2].arguments, handOff("T", "Europe / Audi / Q5 / 2017 315MHz"));
    }

    // A name that matches no file in Burnix's firmware folder (its own
    // FirmwarePath setting, read from the settings beside it) is greyed with
    // the hint; a double-click and Enter take the first name that has a
    // firmware, and the first name when none has one.
    void firmwareMarks_data()
    {
        QTest::addColumn<QByteArray>("burnixIni"); // empty: no settings file
        QTest::addColumn<QStringList>("files");    // written into the folder, relative to Carvio's
        QTest::addColumn<QList<bool>>("enabled");  // the first row's three entries
        QTest::addColumn<QString>("handed");
        QTest::newRow("first has one") << QByteArray() << QStringList{"Firmware/TPS433B2.tphe"}
                                       << QList<bool>{true, false, false} << QStringLiteral("TPS433B2");
        QTest::newRow("only the second") << QByteArray() << QStringList{"Firmware/TPS315A1-v2.tphe"}
                                         << QList<bool>{false, true, false} << QStringLiteral("TPS315A1");
        QTest::newRow("none has one, the first goes")
            << QByteArray() << QStringList{"Firmware/tps433b2.tphe", "Firmware/TPS31"}
            << QList<bool>{false, false, false} << QStringLiteral("TPS433B2");
        QTest::newRow("Burnix's own folder") << QByteArray("[System]\r\nFirmwarePath=fw\r\n")
                                             << QStringList{"Firmware/TPS433B2.tphe", "fw/TPS315A1.tphe"}
                                             << QList<bool>{false, true, false} << QStringLiteral("TPS315A1");
        QTest::newRow("a missing folder")
            << QByteArray("[System]\r\nFirmwarePath=nowhere\r\n") << QStringList{"Firmware/TPS433B2.tphe"}
            << QList<bool>{false, false, false} << QStringLiteral("TPS433B2");
        QTest::newRow("a file for a folder")
            << QByteArray("[System]\r\nFirmwarePath=Firmware/TPS433B2.tphe\r\n")
            << QStringList{"Firmware/TPS433B2.tphe"} << QList<bool>{false, false, false}
            << QStringLiteral("TPS433B2");
    }
    void firmwareMarks()
    {
        QFETCH(QByteArray, burnixIni);
        QFETCH(QStringList, files);
        QFETCH(QList<bool>, enabled);
        QFETCH(QString, handed);
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("Firmware"))).removeRecursively());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Firmware")));
        for (const QString &file : files) {
            QVERIFY(QDir(m_dir->path()).mkpath(QFileInfo(file).path()));
            write(file, "x");
        }
        if (!burnixIni.isEmpty())
            write("Burnix.ini", burnixIni);
        writeProgram(burnixFile(), "#!/bin/sh\n");
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        makeForm();
        TShowForm *form = openSheet(1, 1);
        QTableView *grid = sheetGrid(form);
        grid->setCurrentIndex(form->model().index(0, 2));
        form->CreateFlashPopupMenu();
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        const QList<QAction *> items = form->popupMenu()->actions();
        QCOMPARE(
            captions(form->popupMenu()),
            (QStringList{"PopMenuItem0=写入:TPS433B2", "PopMenuItem1=写入:TPS315A1", "PopMenuItem2=写入:"}));
        QList<bool> shown;
        for (QAction *item : items) {
            shown << item->isEnabled();
            const QString name = item->data().toString();
            if (item->isEnabled()) {
                QCOMPARE(item->text(), name);
                QVERIFY(item->toolTip() != QStringLiteral("无固件"));
            } else {
                QCOMPARE(item->text(), name + QStringLiteral("  (无固件)"));
                QCOMPARE(item->toolTip(), QStringLiteral("无固件"));
                QCOMPARE(item->statusTip(), QStringLiteral("无固件"));
                item->trigger(); // a greyed entry hands nothing over
            }
        }
        QCOMPARE(shown, enabled);
        QVERIFY(m_starts.isEmpty());

        const QByteArray vehicle = "Europe / Audi / A4 2016 / 2016-2020 433MHz";
        emit grid->doubleClicked(form->model().index(0, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 2, 20000);
        QCOMPARE(m_starts[0].arguments, handOff(handed.toUtf8().constData(), vehicle.constData()));
        QCOMPARE(m_starts[1].arguments, handOff(handed.toUtf8().constData(), vehicle.constData()));
    }

    // Moving through the rows looks at no firmware folder. The pop-up lists it
    // when asked for and shows at once, each entry said to be looked for until
    // the listing is there, then marked; once listed, a pop-up is marked at once.
    void thePopupListsTheFolderNotTheRows()
    {
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("Firmware/TPS315A1.tphe"))));
        writeProgram(burnixFile(), "#!/bin/sh\n");
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        makeForm();
        const QString burnix = QDir::toNativeSeparators(m_dir->filePath(burnixFile()));
        TShowForm *form = openSheet(1, 1);
        QTableView *grid = sheetGrid(form);
        QMenu *menu = form->popupMenu();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 4));
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Up);
        }
        QCOMPARE(form->SelRow(), 1);
        QVERIFY(menu->isEmpty());
        QVERIFY(firmwareChecked(form));
        QCOMPARE(FirmwareCheck::listings(burnix), 0);

        const auto texts = [menu] {
            QStringList out;
            for (const QAction *item : menu->actions())
                out << item->text() + (item->isEnabled() ? "" : " [off]");
            return out;
        };
        QTest::keyClick(grid, Qt::Key_Menu);
        QVERIFY(menu->isVisible());
        QCOMPARE(texts(), (QStringList{"写入:TPS433B2  (正在查找固件…)", "写入:TPS315A1  (正在查找固件…)",
                                       "写入:  (正在查找固件…)"}));
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        QCOMPARE(FirmwareCheck::listings(burnix), 1);
        const QStringList marked{"写入:TPS433B2", "写入:TPS315A1  (无固件) [off]", "写入:  (无固件) [off]"};
        QCOMPARE(texts(), marked);
        menu->hide();

        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Up);
        QVERIFY(menu->isEmpty());
        form->CreateFlashPopupMenu();
        QCOMPARE(texts(), marked);
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        QVERIFY(m_starts.isEmpty());
    }

    // The keyboard reaches the hand-off: the context-menu key and Shift+F10
    // open the current row's pop-up where its cell is, Enter hands over the
    // row's first name as a double-click does.
    void keysOfTheGrid_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("popup");
        QTest::newRow("context-menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers() << true;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    }
    void keysOfTheGrid()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, popup);
        writeProgram(burnixFile(), "#!/bin/sh\n");
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        makeForm();
        TShowForm *form = openSheet(1, 1);
        QTableView *grid = sheetGrid(form);
        // The first row by the mouse, the second by the arrow key.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, 4));
        QCOMPARE(form->SelRow(), 1);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(form->SelRow(), 2);
        QTest::keyClick(grid, Qt::Key(key), modifiers);
        if (!popup) {
            QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 1, 20000);
            QCOMPARE(m_starts[0].arguments, handOff("T", "Europe / Audi / Q5 / 2017 315MHz"));
            QVERIFY(!form->popupMenu()->isVisible());
            return;
        }
        QTRY_VERIFY(form->popupMenu()->isVisible());
        QCOMPARE(captions(form->popupMenu()), QStringList{"PopMenuItem0=写入:T"});
        // Just below the current row's cell.
        const QRect cell = grid->visualRect(grid->currentIndex());
        QVERIFY(qAbs(form->popupMenu()->pos().y() - grid->viewport()->mapToGlobal(cell.bottomLeft()).y()) <=
                1);
        form->popupMenu()->hide();
        QVERIFY(m_starts.isEmpty());
    }

    // The mouse's own path: a right-click selects the row under the pointer,
    // then opens that row's pop-up, whose entry is clicked; on the numbering
    // column the same; below the last row nothing happens.
    void rightClickSelectsTheRowThenOpensItsPopup()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        makeForm();
        TShowForm *form = openSheet(1, 1);
        QTableView *grid = sheetGrid(form);
        QMenu *popup = form->popupMenu();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cellCentre(grid, 1, 3));
        QCOMPARE(form->SelRow(), 2);
        QCOMPARE(grid->selectionModel()->selectedRows(), QModelIndexList{form->model().index(1, 0)});
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(captions(popup), QStringList{"PopMenuItem0=写入:T"});
        popup->hide();

        QTableView *numbers = frozenColumn(form);
        QTest::mouseClick(numbers->viewport(), Qt::RightButton, {},
                          numbers->visualRect(form->model().index(0, 0)).center());
        QCOMPARE(form->SelRow(), 1);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(captions(popup), (QStringList{"PopMenuItem0=写入:TPS433B2", "PopMenuItem1=写入:TPS315A1",
                                               "PopMenuItem2=写入:"}));
        QAction *second = popup->actions().at(1);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(second).center());
        QTRY_COMPARE(m_starts.size(), 1);
        QCOMPARE(m_starts[0].arguments, handOff("TPS315A1", "Europe / Audi / A4 2016 / 2016-2020 433MHz"));
        QTRY_VERIFY(!popup->isVisible());

        const QPoint below(cellCentre(grid, 1, 3) + QPoint(0, grid->rowHeight(1) * 2));
        QVERIFY(!grid->indexAt(below).isValid());
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, below);
        QCOMPARE(form->SelRow(), 1);
        QVERIFY(!popup->isVisible());

        // A double-click by the mouse hands the row's first name over.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 5));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 5));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 2, 20000);
        QCOMPARE(m_starts[1].arguments, handOff("T", "Europe / Audi / Q5 / 2017 315MHz"));
    }

    // The numbering column stays while the grid scrolls right; rows can be
    // resized by their header, and the numbering column follows.
    void numberingStaysWhileTheGridScrollsRight()
    {
        makeForm();
        TShowForm *form = openSheet(1, 1);
        QTableView *grid = sheetGrid(form);
        QTableView *numbers = frozenColumn(form);
        grid->setColumnWidth(2, 1500);
        QScrollBar *across = grid->horizontalScrollBar();
        QTRY_VERIFY(across->maximum() > 0);
        across->setValue(across->maximum());
        QVERIFY(numbers->isVisible());
        QCOMPARE(numbers->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
        const QPoint first = numbers->visualRect(form->model().index(0, 0)).center();
        QCOMPARE(grid->childAt(numbers->viewport()->mapTo(grid, first)), numbers->viewport());
        QCOMPARE(numbers->indexAt(first), form->model().index(0, 0));
        QCOMPARE(numbers->model()->data(numbers->indexAt(first)).toString(), QStringLiteral("1"));
        QCOMPARE(numbers->width(), grid->columnWidth(0));

        QHeaderView *rows = grid->verticalHeader();
        QVERIFY(rows->isVisible());
        QCOMPARE(rows->sectionResizeMode(0), QHeaderView::Interactive);
        rows->resizeSection(0, 60);
        QCOMPARE(numbers->rowHeight(0), 60);
    }

    // Before its file is read, and when the file gives no lines, a sheet shows
    // 30 blank rows under a blank header; a file of one line shows none.
    void blankGridWithoutLines_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("titled");
        QTest::newRow("no file") << QByteArray() << 30 << false;
        QTest::newRow("empty file") << QByteArray("") << 30 << false;
        QTest::newRow("one line") << QByteArray("No,车型\r\n") << 0 << false;
        QTest::newRow("one data line") << sheet({{"A4", "2016", "X", "S", "O", "L"}}) << 1 << true;
    }
    void blankGridWithoutLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, rows);
        QFETCH(bool, titled);
        const QString path = m_dir->filePath(QStringLiteral("Europe/Made.csv"));
        if (!content.isNull())
            write(QStringLiteral("Europe/Made.csv"), content);
        TShowForm form({QStringLiteral("Europe|Made"), path, QStringLiteral("Made")}, sheetContext());
        QCOMPARE(form.model().rowCount(), TShowForm::kBlankRows);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.loaded(), 30000);
        QCOMPARE(form.model().rowCount(), rows);
        QCOMPARE(form.model().headerData(0, Qt::Horizontal).toString(),
                 titled ? QStringLiteral("序号") : QString());
        QCOMPARE(form.model().headerData(1, Qt::Horizontal).toString(),
                 titled ? QStringLiteral("车型") : QString());
        for (int r = 0; r < form.model().rowCount(); ++r) {
            for (int c = 0; c < 7; ++c)
                QCOMPARE(form.model().data(form.model().index(r, c)).toString().isEmpty(), !titled);
        }
        // Blank rows hand nothing over.
        form.CreateFlashPopupMenu();
        QVERIFY(form.popupMenu()->isEmpty());
    }

    // The status pane says the file is being opened, then names it without
    // its extension while its lines are read, and is hidden at the end.
    void statusPaneNamesTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("named");
        QTest::newRow("sheet") << sheet({{"A4", "2016", "X", "S", "O", "L"}}) << true;
        QTest::newRow("one line") << QByteArray("No,车型\r\n") << false;
    }
    void statusPaneNamesTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, named);
        write("Europe/奥迪.csv", content);
        makeForm();
        QCOMPARE(m_form->groupBar()->items(1).at(2), QStringLiteral("奥迪"));
        m_form->GroupItemsClick(1, 3);
        auto *form = qobject_cast<TShowForm *>(m_form->clientArea()->activeSubWindow()->widget());
        QSignalSpy texts(form, &TShowForm::statusText);
        QTRY_VERIFY_WITH_TIMEOUT(form->loaded(), 30000);
        QStringList shown;
        for (const QList<QVariant> &text : texts)
            shown << text.at(0).toString();
        QStringList expected{QStringLiteral("文件打开加载数据")};
        if (named)
            expected << QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("Europe/奥迪"))) +
                            QStringLiteral("表数据加载中...");
        expected << QString();
        QCOMPARE(shown, expected);
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("StatusBar"))->isVisible());
        // The percentage of the lines read went to the end.
        QCOMPARE(form->findChild<QProgressBar *>(QStringLiteral("Rsp_Progress"))->value(), named ? 100 : 0);
    }

    // A file that is no sheet at all opens as far as it decodes, without a
    // crash or a hang; the window stays usable.
    void aFileThatIsNotTextStillOpens()
    {
        QByteArray junk;
        for (int i = 0; i < 200000; ++i)
            junk += char((i * 7919) % 256);
        junk += QByteArray(3 << 20, 'A'); // a line of 3 MB without an end
        write("Europe/Junk.csv", junk);
        makeForm();
        QCOMPARE(m_form->groupBar()->items(1), (QStringList{"Audi", "BMW", "Junk"}));
        TShowForm *form = openSheet(1, 3);
        QVERIFY(form && form->loaded());
        // One grid row per line (the last one ends without a line end), the
        // header's taken out; a shown cell is at most 1000 characters and "…".
        const int lines = int(junk.count('\n')) + 1;
        QCOMPARE(form->model().sheet().CsvSumLineNum, lines);
        QCOMPARE(form->model().rowCount(), lines - 1);
        QVERIFY(form->model().sheet().records > 1);
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("StatusBar"))->isVisible());
        QVERIFY(form->model().data(form->model().index(form->model().rowCount() - 1, 1)).toString().size() <=
                1001);
    }

    // A cell that reads like a program's options is a firmware name, handed
    // over whole as the one argument.
    void aNameLikeAnOptionGoesOverWhole()
    {
        writeProgram(burnixFile(), "#!/bin/sh\n");
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        write("Europe/Evil.csv",
              sheet({{"Evil", "2020", "-platform nosuch/-reverse/TPS 433B2", "E", "E", "E"}}));
        // Each name has a firmware file, so that each is offered.
        for (const char *file : {"-platform nosuch.tphe", "-reverse.tphe", "TPS 433B2.tphe"})
            write(QStringLiteral("Firmware/") + QString::fromUtf8(file), "x");
        makeForm();
        TShowForm *form = openSheet(1, 3);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
        grid->setCurrentIndex(form->model().index(0, 2));
        form->CreateFlashPopupMenu();
        QTRY_VERIFY_WITH_TIMEOUT(firmwareChecked(form), 20000);
        for (QAction *a : form->popupMenu()->actions())
            a->trigger();
        emit grid->doubleClicked(form->model().index(0, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 4, 20000);
        QCOMPARE(m_starts[0].arguments, handOff("-platform nosuch", "Europe / Evil / Evil / 2020"));
        QCOMPARE(m_starts[1].arguments, handOff("-reverse", "Europe / Evil / Evil / 2020"));
        QCOMPARE(m_starts[2].arguments, handOff("TPS 433B2", "Europe / Evil / Evil / 2020"));
        QCOMPARE(m_starts[3].arguments, handOff("-platform nosuch", "Europe / Evil / Evil / 2020"));
    }

    // The real start, a script standing in for Burnix (on Windows the stand-in
    // program, told by a line what to do): one that ends at once with an error
    // is said in the error box (the file, the name, the reason); one that ends
    // at once with status 0 handed the name over. The window goes on
    // meanwhile: the double-click returns before Burnix has ended.
    void aBurnixThatEndsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("standIn"); // the stand-in program's line
        QTest::addColumn<QString>("reason");     // empty: no box
        QTest::newRow("with an error")
            << QByteArray("#!/bin/sh\necho 'cannot open display' >&2\nexit 3\n")
            << QByteArray("3 cannot open display") << QStringLiteral("刷机程序启动后即退出，退出码 3");
        QTest::newRow("by a crash") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << QByteArray("crash")
                                    << QStringLiteral("刷机程序启动后异常终止");
        QTest::newRow("handing over") << QByteArray("#!/bin/sh\nexit 0\n") << QByteArray("0") << QString();
    }
    void aBurnixThatEndsAtOnce()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, standIn);
        QFETCH(QString, reason);
        FlasherHandOff::setStarter(nullptr);
#ifdef Q_OS_WIN
        Q_UNUSED(script);
        QVERIFY(QFile::copy(QStringLiteral(TPMS_EXIT_STANDIN_PATH), m_dir->filePath(burnixFile())));
        write("Burnix.exit", standIn);
#else
        Q_UNUSED(standIn);
        writeProgram(burnixFile(), script);
#endif
        write("Carvio.ini", "[System]\r\n" + burnixExeLine());
        makeForm();
        QSignalSpy handedOver(m_form->launcher(), &BurnixLauncher::handedOver);
        TShowForm *form = openSheet(1, 1);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
        emit grid->doubleClicked(form->model().index(0, 1));
        QVERIFY(m_spy->messages.isEmpty());
        if (reason.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 1, 60000);
            QVERIFY(m_spy->messages.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_spy->messages.size(), 1, 60000);
        QCOMPARE(m_spy->messages.constFirst(),
                 QStringLiteral("无法把固件 TPS433B2 交给刷机程序 %1：%2")
                     .arg(QDir::toNativeSeparators(m_dir->filePath(burnixFile())), reason));
        QCOMPARE(handedOver.count(), 0);
        m_spy->messages.clear();
    }

    // No Burnix to start: nothing is offered, a double-click does nothing.
    void withoutBurnixNothingIsHandedOver_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("file"); // written without the right to run it; "": none
        QTest::newRow("not there") << QByteArray() << QString();
        QTest::newRow("may not be run")
            << QByteArray("[System]\r\nBurnixExe=Burnix\r\n") << QStringLiteral("Burnix");
        QTest::newRow("a folder") << QByteArray("[System]\r\nBurnixPath=image\r\nBurnixExe=Burnix\r\n")
                                  << QString();
    }
    void withoutBurnixNothingIsHandedOver()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, file);
        if (!settings.isEmpty())
            write("Carvio.ini", settings);
        if (!file.isEmpty())
            write(file, "#!/bin/sh\n");
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("image/Burnix")));
        makeForm();
        QVERIFY(!m_form->BurnixFlag());
        TShowForm *form = openSheet(1, 1);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
        grid->setCurrentIndex(form->model().index(0, 2));
        form->CreateFlashPopupMenu();
        QVERIFY(form->popupMenu()->isEmpty());
        emit grid->doubleClicked(form->model().index(0, 1));
        QVERIFY(firmwareChecked(form));
        QVERIFY(m_starts.isEmpty());
    }

    // A sheet that is a link to a kernel file that never ends, or to a FIFO
    // nobody writes, holds no window: it loads at once, empty, and the window
    // closes as any other.
    void aSheetThatIsAKernelFileOrAFifoLoadsEmpty()
    {
#ifndef Q_OS_LINUX
        QSKIP("kernel files and FIFOs are Linux's");
#else
        const QString fifo = m_dir->filePath(QStringLiteral("Europe/Pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QStringList links{TestSupport::endlessKernelFile(), QStringLiteral("/proc/self/pagemap"), fifo};
        for (const QString &target : links) {
            const QString link = m_dir->filePath(QStringLiteral("Europe/Link.csv"));
            QFile::remove(link);
            QVERIFY(TestSupport::makeSymlink(link, target));
            TShowForm form({QStringLiteral("Europe|Link"), link, QStringLiteral("Link")},
                           {m_dir->path(), settingsPath(), QStringLiteral("序号"), QStringLiteral("写入"),
                            QStringLiteral("文件打开加载数据"), QStringLiteral("表数据加载中..."), QString(),
                            nullptr, nullptr, QString()});
            form.show();
            QTRY_VERIFY_WITH_TIMEOUT(form.loaded(), 120000);
            QCOMPARE(form.model().sheet().records, 0);
            QVERIFY(!form.findChild<QWidget *>(QStringLiteral("StatusBar"))->isVisible());
        }
#endif
    }

    // A window closed while its large sheet is read cancels the read (which
    // then ends at its next line), and never gets its rows, not even from a
    // read that ended just before the close.
    void closingWhileALargeSheetLoads()
    {
        write("Europe/Large.csv", largeSheet(200000));
        const QString path = m_dir->filePath(QStringLiteral("Europe/Large.csv"));
        TShowForm form({QStringLiteral("Europe|Large"), path, QStringLiteral("Large")}, sheetContext());
        QSignalSpy loaded(&form, &TShowForm::sheetLoaded);
        // Closed as soon as the pane names the file: its lines are counted and
        // being read (or just read, the rows on their way).
        QFuture<SheetData> reading;
        bool closed = false;
        connect(&form, &TShowForm::statusText, &form, [&](const QString &text) {
            if (text.endsWith(QStringLiteral("表数据加载中..."))) {
                reading = form.reading();
                closed = form.close();
            }
        });
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
        QVERIFY(!form.isVisible());
        QVERIFY(reading.isCanceled());
        QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 30000);
        QCOMPARE(reading.resultCount(), 0);
        // Whatever the job posted before its end is delivered now, and changes nothing.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!form.loaded());
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(form.model().rowCount(), TShowForm::kBlankRows);
        QCOMPARE(form.model().sheet().records, 0);
    }

    // Closed before its first tick, a window reads nothing at all.
    void closingBeforeTheReadStartsReadsNothing()
    {
        TShowForm form({QStringLiteral("Europe|Audi"), m_dir->filePath(QStringLiteral("Europe/Audi.csv")),
                        QStringLiteral("Audi")},
                       sheetContext());
        QSignalSpy texts(&form, &TShowForm::statusText);
        form.show();
        form.close();
        QVERIFY(!form.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
        QCoreApplication::processEvents();
        QCOMPARE(texts.size(), 0);
        QCOMPARE(form.reading().resultCount(), 0);
        QCOMPARE(form.model().rowCount(), TShowForm::kBlankRows);
    }

    // The sheet window in the frame, closed while its large sheet loads: it
    // goes at once, the read ends, and the maker opens anew and loads whole.
    void aSheetWindowClosedWhileItLoads()
    {
        write("Europe/Large.csv", largeSheet(200000));
        makeForm();
        QCOMPARE(m_form->groupBar()->items(1).at(2), QStringLiteral("Large"));
        m_form->GroupItemsClick(1, 3);
        QMdiSubWindow *window = m_form->clientArea()->activeSubWindow();
        auto *form = qobject_cast<TShowForm *>(window->widget());
        QVERIFY(form);
        QFuture<SheetData> reading;
        bool closed = false;
        connect(form, &TShowForm::statusText, window, [&, form, window](const QString &text) {
            if (text.endsWith(QStringLiteral("表数据加载中..."))) {
                reading = form->reading();
                closed = window->close();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
        QTRY_COMPARE(m_form->childCount(), 0);
        QVERIFY(reading.isCanceled());
        QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 30000);
        QCOMPARE(reading.resultCount(), 0);
        TShowForm *again = openSheet(1, 3);
        QTRY_VERIFY_WITH_TIMEOUT(again->loaded(), 60000);
        QCOMPARE(again->model().rowCount(), 200000);
    }

    // Names as an archive made on Windows unpacks them: a region and a maker
    // named by their GBK bytes show as GBK reads them and the sheet opens; a
    // sheet whose name reads in no way is said once, by its bytes.
    void namesInTheCodePageShowAndTheUnreadableAreSaid()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows's file names are Unicode: no name is kept as bytes of a code page");
#else
        const auto removeRawNames = qScopeGuard([this] { TestSupport::removeTree(m_dir->path()); });
        const QByteArray root = QFile::encodeName(m_dir->path()) + '/';
        const QByteArray china("\xD6\xD0\xB9\xFA"); // 中国 in GBK
        QCOMPARE(::rename((root + "中国").constData(), (root + china).constData()), 0);
        const QByteArray sheetBytes =
            sheet({{"唐", "2019-2022 433MHz", "TPS433B2", "S9", "川野精工", "手动"}});
        for (const QByteArray &name :
             {QByteArray("\xB1\xC8\xD1\xC7\xB5\xCF.csv"), QByteArray("\xFF\xFE.csv")}) {
            QFile file;
            const int fd = ::open(QByteArray(root + china + '/' + name).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write(sheetBytes), sheetBytes.size());
        }
        makeForm();
        QCOMPARE(m_form->groupBar()->items(2), (QStringList{"Audi", "比亚迪"}));
        QCOMPARE(m_spy->messages.size(), 1);
        QVERIFY2(m_spy->messages[0].endsWith(QDir::toNativeSeparators(m_dir->path()) +
                                             QStringLiteral("/\\xd6\\xd0\\xb9\\xfa/\\xff\\xfe.csv")),
                 qPrintable(m_spy->messages[0]));
        m_spy->messages.clear();
        TShowForm *form = openSheet(2, 2);
        QVERIFY(form && form->loaded());
        QCOMPARE(form->windowTitle(), QStringLiteral("中国|比亚迪"));
        QCOMPARE(form->model().data(form->model().index(0, 1)).toString(), QStringLiteral("唐"));
#endif
    }

private:
    static QTableView *sheetGrid(TShowForm *form)
    {
        return form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
    }
    // The view that keeps the numbering column in place.
    static QTableView *frozenColumn(TShowForm *form)
    {
        return sheetGrid(form)->findChild<QTableView *>(QStringLiteral("FrozenColumn"));
    }
    static QPoint cellCentre(QTableView *grid, int row, int column)
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    static QStringList captions(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->objectName() + u'=' + a->data().toString();
        return out;
    }
    TShowForm::Context sheetContext() const
    {
        return {m_dir->path(),
                settingsPath(),
                QStringLiteral("序号"),
                QStringLiteral("写入"),
                QStringLiteral("文件打开加载数据"),
                QStringLiteral("表数据加载中..."),
                QString(),
                nullptr,
                nullptr,
                QString()};
    }
    QToolButton *button(const char *name) const
    {
        return m_form->findChild<QToolButton *>(QLatin1String(name));
    }
    // Region `index` of the drop-down, chosen with the mouse in its list.
    void chooseRegion(int index)
    {
        auto *regions = m_form->findChild<QComboBox *>(QStringLiteral("cbxDirName"));
        QVERIFY(regions->isVisible());
        QTest::mouseClick(regions, Qt::LeftButton);
        QAbstractItemView *list = regions->view();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex entry = list->model()->index(index, 0);
        list->scrollTo(entry);
        const QPoint at = list->visualRect(entry).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(regions->currentIndex(), index);
    }
    static void clickItem(QListWidget *items, int row)
    {
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualItemRect(items->item(row)).center());
    }

    // The frame, once its catalogue scan has run.
    void makeForm()
    {
        CarvioWindowTest::makeForm(false);
        m_form->show();
        QTRY_VERIFY(m_form->catalogue().DataDirCount() > 0);
    }
    TShowForm *openSheet(int group, int item)
    {
        m_form->GroupItemsClick(group, item);
        auto *form = qobject_cast<TShowForm *>(m_form->clientArea()->activeSubWindow()->widget());
        if (form && !QTest::qWaitFor([form] { return form->loaded(); }, 10000))
            qWarning("the sheet did not load");
        return form;
    }
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    SheetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SheetTest.moc"
