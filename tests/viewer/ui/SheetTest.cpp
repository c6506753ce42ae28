// The navigator and the sheet windows: a catalogue made by the tests with the
// sheet writer, its regions and makers in the navigator, a sheet read and shown,
// its column widths kept per maker, and the firmware handed to Burnix.

#include "common/IniFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/SheetFile.h"
#include "viewer/core/SheetModel.h"
#include "viewer/ui/GroupBar.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/TShowForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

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
        bar->setOpen(1, true);
        emit regions->activated(1);
        QVERIFY(!bar->isOpen(1));
        QVERIFY(bar->isOpen(2));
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
        QStringList captions;
        for (QAction *a : form->popupMenu()->actions())
            captions << a->objectName() + u'=' + a->data().toString();
        QCOMPARE(captions, (QStringList{"PopMenuItem0=写入:TPS433B2", "PopMenuItem1=写入:TPS315A1",
                                        "PopMenuItem2=写入:"}));
        form->popupMenu()->actions().at(1)->trigger();
        form->popupMenu()->actions().at(2)->trigger(); // the empty last name does nothing
        QCOMPARE(m_starts.size(), 1);
        QCOMPARE(m_starts[0].program, QDir::toNativeSeparators(m_dir->filePath(burnixFile())));
        QCOMPARE(m_starts[0].arguments, QStringList{"TPS315A1"});
        QCOMPARE(QDir(m_starts[0].folder), QDir(m_dir->path()));

        // A double-click hands over the first name, even a one-character one.
        emit grid->doubleClicked(form->model().index(0, 1));
        emit grid->doubleClicked(form->model().index(1, 1));
        QCOMPARE(m_starts.size(), 3);
        QCOMPARE(m_starts[1].arguments, QStringList{"TPS433B2"});
        QCOMPARE(m_starts[2].arguments, QStringList{"T"});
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
        QVERIFY(form->model().rowCount() >= 0);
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
        makeForm();
        TShowForm *form = openSheet(1, 3);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("RzGReadList"));
        grid->setCurrentIndex(form->model().index(0, 2));
        for (QAction *a : form->popupMenu()->actions())
            a->trigger();
        emit grid->doubleClicked(form->model().index(0, 1));
        QCOMPARE(m_starts.size(), 4);
        QCOMPARE(m_starts[0].arguments, QStringList{"-platform nosuch"});
        QCOMPARE(m_starts[1].arguments, QStringList{"-reverse"});
        QCOMPARE(m_starts[2].arguments, QStringList{"TPS 433B2"});
        QCOMPARE(m_starts[3].arguments, QStringList{"-platform nosuch"});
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
        QVERIFY(form->popupMenu()->isEmpty());
        emit grid->doubleClicked(form->model().index(0, 1));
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
            TShowForm form({1, 1, QStringLiteral("Europe|Link"), link, QStringLiteral("Link")},
                           {m_dir->path(), settingsPath(), QStringLiteral("序号"), QStringLiteral("写入"),
                            QStringLiteral("数据加载中....."), QStringLiteral("表数据加载中..."), QString(),
                            nullptr});
            form.show();
            QTRY_VERIFY_WITH_TIMEOUT(form.loaded(), 120000);
            QCOMPARE(form.model().sheet().records, 0);
            QVERIFY(!form.findChild<QWidget *>(QStringLiteral("StatusBar"))->isVisible());
        }
#endif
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
