// Carvio's frame: start-up defaults and order, the menu and toolbar states, the
// navigator, the window menu with children, keep-on-top and the placement kept
// between runs.

#include "common/CodePage.h"
#include "common/ProgramSettings.h"
#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/SheetModel.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/TShowForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

class MDIFormTest : public CarvioWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUpWindowTest(); }
    void cleanup() { tearDownWindowTest(); }

    void startsWithItsDefaults()
    {
        makeForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("TPMS查询系统"));
        QCOMPARE(m_form->size(), QSize(880, 623));
        QCOMPARE(label("RzVersionInfoStatus1")->text(), QStringLiteral("Version 4.0.7"));
        QCOMPARE(label("stsWelcome")->text(), m_form->settings().Welcome);
        QVERIFY(!label("stsWelcome")->text().isEmpty());
        QVERIFY(!label("RzClockStatus1")->text().isEmpty());
        QVERIFY(!widget("RzSizePanel1")->isVisible());
        QVERIFY(!widget("StatusBar")->isVisible());
        QCOMPARE(label("Rsp_Txt")->text(), QStringLiteral("数据加载中....."));
        // The welcome page has what it needs (its web engine, or the browser
        // of a build without one): the status bar has nothing to say of it.
        QVERIFY(label("stsWebEngine")->isHidden());
        QVERIFY(label("stsBuild")->isHidden()); // no build has ended yet
        QVERIFY(!m_form->BurnixFlag());
        // Without the picture, About stays off in the menu and on the toolbar.
        QVERIFY(!m_form->action("BZ_About")->isEnabled());
        QVERIFY(!item("MenuAbout")->isEnabled());
        QVERIFY(!button("ToolAbout")->isEnabled());
        // The entries the program has nothing behind; the journal is always there.
        QVERIFY(!item("MenuUserSurvey")->isVisible());
        QVERIFY(item("MenuLog")->isVisible());
        QVERIFY(item("MenuLog")->isEnabled());
        QVERIFY(!item("MenuLng")->isEnabled());
        QCOMPARE(m_form->action("ZB_CreatDataBase")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(m_form->action("BZ_Help")->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(m_form->action("ZB_CreatDataBase")->property("category").toString(),
                 QStringLiteral("资料库"));
        QCOMPARE(m_form->action("WindowCascade1")->property("category").toString(), QStringLiteral("Window"));
        for (const char *name : {"MenuCascade", "MenuTileHorizontally", "MenuTileVertically",
                                 "MenuMinimizeAll", "MenuArrange", "MenuClose"})
            QVERIFY2(!item(name)->isEnabled(), name);
    }

    void aboutAndBurnixFollowTheFilesThere()
    {
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("carvio.DAT")), "not even a picture"));
        QVERIFY(TestSupport::writeProgram(m_dir->filePath(burnixFile()), "#!/bin/sh\n"));
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("Carvio.ini")),
                                       "[System]\r\n" + burnixExeLine() + "Welcome=Shop 42\r\n"));
        makeForm();
        QVERIFY(m_form->action("BZ_About")->isEnabled());
        QVERIFY(button("ToolAbout")->isEnabled());
        QVERIFY(m_form->BurnixFlag());
        QCOMPARE(m_form->burnixExecutable(), QDir::toNativeSeparators(m_dir->filePath(burnixFile())));
        QCOMPARE(label("stsWelcome")->text(), QStringLiteral("Shop 42"));
    }

    // About is decided at start: a picture that appears later does not
    // enable it, whatever the frame does afterwards.
    void aboutStaysOffWhenItsPictureComesLater()
    {
        makeForm();
        QVERIFY(!m_form->action("BZ_About")->isEnabled());
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("Carvio.dat")), "a picture now"));
        // The frame's usual work: the scan, the navigator, a child window
        // opened and closed (the actions are enabled anew then).
        QTRY_COMPARE(label("stsWelcome")->text(), m_form->settings().Welcome);
        button("ToolBrowse")->click();
        QMdiSubWindow *child = m_form->addChild(new QTextEdit);
        child->show();
        child->close();
        QTRY_COMPARE(m_form->childCount(), 0);
        QVERIFY(!m_form->action("BZ_About")->isEnabled());
        QVERIFY(!item("MenuAbout")->isEnabled());
        QVERIFY(!button("ToolAbout")->isEnabled());
        // A click on the disabled button opens nothing.
        QTest::mouseClick(button("ToolAbout"), Qt::LeftButton);
        QVERIFY(!m_form->findChild<QDialog *>(QStringLiteral("AboutForm")));
    }

    // About opens over the frame without holding up its events, and goes once
    // it is closed.
    void aboutOpensAndGoes()
    {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(m_dir->filePath(QStringLiteral("Carvio.dat")), "PNG"));
        makeForm();
        button("ToolAbout")->click();
        const QPointer<QDialog> about = m_form->findChild<QDialog *>(QStringLiteral("AboutForm"));
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowModality(), Qt::WindowModal);
        QCOMPARE(about->size(), QSize(140, 100));
        about->close();
        QTRY_VERIFY(!about);
        QVERIFY(m_spy->messages.isEmpty());
    }

    // A code page the system does not know: the frame says so once, naming the
    // setting and the code page read instead, and the sheets read in that one.
    void anUnknownCodePageIsSaid()
    {
        QVERIFY(TestSupport::writeFile(settingsPath(), "[System]\r\nCodePage=XYZ\r\n"));
        write("中国/比亚迪.csv", sheetFile({"No", "车型"}, {{"唐", "2019"}}));
        const auto restore = qScopeGuard([] { CodePage::setCurrent(CodePage::defaultName()); });
        const ProgramSettings::CodePageSetting codePage = ProgramSettings::useCodePageOf(settingsPath());
        QCOMPARE(codePage.unknown, QStringLiteral("XYZ"));
        makeForm();
        m_form->sayUnknownCodePage(codePage.unknown);
        QCOMPARE(m_spy->messages,
                 QStringList{QStringLiteral("设置 CodePage=XYZ 不是可识别的代码页，已改用 %1。")
                                 .arg(QString::fromLatin1(CodePage::defaultName()))});
        m_spy->messages.clear();
        QTRY_COMPARE(m_form->catalogue().DataDirCount(), 1);
        QCOMPARE(m_form->catalogue().region(1).DirName, QStringLiteral("中国"));
        m_form->GroupItemsClick(1, 1);
        auto *sheet = qobject_cast<TShowForm *>(m_form->clientArea()->activeSubWindow()->widget());
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 30000);
        QCOMPARE(sheet->model().data(sheet->model().index(0, 1)).toString(), QStringLiteral("唐"));
    }

    // The search action has a caption and no hint; its neighbours keep theirs.
    void searchHasNoHint()
    {
        makeForm();
        QVERIFY(m_form->action("TpmsSearch")->statusTip().isEmpty());
        QVERIFY(item("MenuSearch")->statusTip().isEmpty());
        QVERIFY(button("ToolSearch")->toolTip().isEmpty());
        QCOMPARE(button("ToolSearch")->text(), QStringLiteral("查询"));
        QCOMPARE(item("MenuBrowse")->statusTip(), QStringLiteral("浏览数据"));
        QCOMPARE(button("ToolBrowse")->toolTip(), QStringLiteral("浏览数据"));
    }

    // The scan starts once, after the window is on screen.
    void scanStartsOnceAfterTheFirstShow()
    {
        makeForm(false);
        QSignalSpy scans(m_form.get(), &TMDIForm::catalogueScanStarted);
        QTest::qWait(200);
        QCOMPARE(scans.size(), 0);
        m_form->show();
        QCOMPARE(scans.size(), 0);
        QTRY_COMPARE(scans.size(), 1);
        QCOMPARE(scans.first().first().toString(), m_dir->path());
        m_form->hide();
        m_form->show();
        QTest::qWait(300);
        QCOMPARE(scans.size(), 1);
    }

    void browseShowsTheNavigator()
    {
        makeForm();
        QVERIFY(!widget("RzSizePanel1")->isVisible());
        button("ToolBrowse")->click();
        QVERIFY(widget("RzSizePanel1")->isVisible());
        QCOMPARE(widget("RzSizePanel1")->width(), 185);
    }

    void windowActionsFollowTheChildren()
    {
        makeForm();
        QList<QMdiSubWindow *> children;
        for (int i = 0; i < 3; ++i) {
            auto *text = new QTextEdit;
            text->setWindowTitle(QStringLiteral("child %1").arg(i));
            children << m_form->addChild(text);
            children.last()->show();
        }
        QCOMPARE(m_form->childCount(), 3);
        for (const char *name : {"MenuCascade", "MenuTileHorizontally", "MenuTileVertically",
                                 "MenuMinimizeAll", "MenuArrange", "MenuClose"})
            QVERIFY2(item(name)->isEnabled(), name);

        // Horizontally: one above the other, each as wide as the client area.
        item("MenuTileHorizontally")->trigger();
        const QRect area = m_form->clientArea()->viewport()->rect();
        QCOMPARE(children[0]->geometry().width(), area.width());
        QVERIFY(children[1]->geometry().top() >= children[0]->geometry().bottom());
        item("MenuTileVertically")->trigger();
        QCOMPARE(children[0]->geometry().height(), area.height());
        QVERIFY(children[1]->geometry().left() >= children[0]->geometry().right());

        // The window menu lists the children after its own entries.
        auto *menu = m_form->findChild<QMenu *>(QStringLiteral("MenuWin"));
        emit menu->aboutToShow();
        QStringList listed;
        for (QAction *a : menu->actions()) {
            if (a->text().contains(QStringLiteral("child")))
                listed << a->text();
        }
        QCOMPARE(listed, (QStringList{"&1 child 0", "&2 child 1", "&3 child 2"}));

        item("MenuClose")->trigger();
        QTRY_COMPARE(m_form->childCount(), 0);
        QTRY_VERIFY(!item("MenuClose")->isEnabled());
        QVERIFY(!item("MenuCascade")->isEnabled());
    }

    // The welcome page covers the empty client area, steps aside for child
    // windows and comes back when the last one has gone.
    void welcomePageMakesRoomForChildren()
    {
        const QString page = m_dir->filePath(QStringLiteral("welcome.html"));
        QVERIFY(TestSupport::writeFile(page, "<html><body><h1>Welcome</h1></body></html>"));
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("Carvio.ini")),
                                       "[System]\r\nWelcomePage=" + page.toUtf8() + "\r\n"));
        makeForm();
        QWidget *browser = widget("WebBrowser1");
        QTRY_VERIFY_WITH_TIMEOUT(browser->isVisible(), 30000);

        const auto open = [this] {
            QMdiSubWindow *child = m_form->addChild(new QTextEdit);
            child->show();
            return child;
        };
        QMdiSubWindow *first = open();
        QVERIFY(!browser->isVisible());
        first->close();
        QTRY_VERIFY(browser->isVisible());

        QMdiSubWindow *a = open();
        open();
        a->close();
        QTest::qWait(50);
        QVERIFY(!browser->isVisible());
        open();
        item("MenuClose")->trigger();
        QTRY_COMPARE(m_form->childCount(), 0);
        QTRY_VERIFY(browser->isVisible());
    }

    void keepOnTopTwice()
    {
        makeForm();
        QAction *top = item("MenuTop");
        top->trigger();
        QVERIFY(m_form->TopMost());
        QVERIFY(top->isChecked());
        QVERIFY(m_form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(m_form->isVisible());
        top->trigger();
        QVERIFY(!m_form->TopMost());
        QVERIFY(!top->isChecked());
        QVERIFY(!(m_form->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(m_form->isVisible());
    }

    // Where the window was is where it opens next time; a placement that no
    // screen shows is passed over.
    void placementIsKeptBetweenRuns_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("restored");
        QTest::newRow("on the screen") << QRect(40, 30, 700, 500) << true;
        QTest::newRow("off every screen") << QRect(-90000, -90000, 700, 500) << false;
        QTest::newRow("no size at all") << QRect(40, 30, 5, 5) << false;
    }
    void placementIsKeptBetweenRuns()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, restored);
        makeForm();
        m_form->setGeometry(saved);
        m_form->close();
        m_form.reset();
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Temp"),
                        QStringLiteral("Carvio"));
        QVERIFY(store.value(QStringLiteral("MDIFormFormState/Saved")).toBool());
        store.setValue(QStringLiteral("MDIFormFormState/Left"), saved.left());
        store.setValue(QStringLiteral("MDIFormFormState/Top"), saved.top());
        store.setValue(QStringLiteral("MDIFormFormState/Right"), saved.right() + 1);
        store.setValue(QStringLiteral("MDIFormFormState/Bottom"), saved.bottom() + 1);
        store.sync();
        makeForm();
        QCOMPARE(m_form->geometry() == saved, restored);
        if (!restored)
            QCOMPARE(m_form->size(), QSize(880, 623));
    }

private:
    QWidget *widget(const char *name) const
    {
        auto *w = m_form->findChild<QWidget *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QLabel *label(const char *name) const { return qobject_cast<QLabel *>(widget(name)); }
    QToolButton *button(const char *name) const { return qobject_cast<QToolButton *>(widget(name)); }
    QAction *item(const char *name) const
    {
        for (QMenu *menu : m_form->findChildren<QMenu *>()) {
            if (menu->objectName() == QLatin1String(name))
                return menu->menuAction();
            for (QAction *a : menu->actions()) {
                if (a->objectName() == QLatin1String(name))
                    return a;
            }
        }
        qFatal("no menu item %s", name);
    }
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    MDIFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MDIFormTest.moc"
