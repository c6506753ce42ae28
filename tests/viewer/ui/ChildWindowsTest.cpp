// The child windows of the client area on their own: sheets found by their
// key whatever their captions, the windows tiled and their icons arranged,
// and the window menu's list of them.

#include "viewer/ui/ChildWindows.h"
#include "tests/support/widgets/WindowTests.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include <memory>

class ChildWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(600, 400);
        m_area->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
        m_children = std::make_unique<ChildWindows>(m_area.get());
    }
    void cleanup()
    {
        m_children.reset();
        m_area.reset();
    }

    // "A|B" + "|" + "C" and "A" + "|" + "B|C" read alike; their keys do not.
    void aSheetIsFoundByItsKeyNotItsCaption()
    {
        QMdiSubWindow *first = open(QStringLiteral("A|B|C"), SheetKey{1, 1});
        QMdiSubWindow *second = open(QStringLiteral("A|B|C"), SheetKey{2, 1});
        QMdiSubWindow *plain = m_children->add(new QTextEdit);
        plain->show();
        QCOMPARE(m_children->sheet(SheetKey{1, 1}), first);
        QCOMPARE(m_children->sheet(SheetKey{2, 1}), second);
        QCOMPARE(m_children->sheet(SheetKey{1, 2}), nullptr);
        QCOMPARE(m_children->sheet(SheetKey{0, 0}), nullptr); // the window that is no sheet has no key
        QCOMPARE(m_children->count(), 3);

        // Closed, it is found no more.
        first->close();
        QTRY_COMPARE(m_children->count(), 2);
        QCOMPARE(m_children->sheet(SheetKey{1, 1}), nullptr);
        QCOMPARE(m_children->sheet(SheetKey{2, 1}), second);
    }

    // A minimised sheet comes back maximised and active.
    void bringForwardRestoresAMinimisedSheet()
    {
        QMdiSubWindow *first = open(QStringLiteral("Europe|Audi"), SheetKey{1, 1});
        QMdiSubWindow *second = open(QStringLiteral("Europe|BMW"), SheetKey{1, 2});
        first->showMinimized();
        m_area->setActiveSubWindow(second);
        m_children->bringForward(m_children->sheet(SheetKey{1, 1}));
        QVERIFY(first->isMaximized());
        QCOMPARE(m_area->activeSubWindow(), first);
    }

    void tile_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("windows");
        QTest::newRow("horizontally, three") << Qt::Horizontal << 3;
        QTest::newRow("vertically, three") << Qt::Vertical << 3;
        QTest::newRow("horizontally, one") << Qt::Horizontal << 1;
        QTest::newRow("vertically, seven") << Qt::Vertical << 7;
    }
    // The windows share the client area without gaps or overlap; a minimised
    // one keeps its place.
    void tile()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, windows);
        QList<QMdiSubWindow *> shown;
        for (int i = 0; i < windows; ++i)
            shown << open(QStringLiteral("w%1").arg(i), SheetKey{1, i + 1});
        shown.first()->showMaximized();
        QMdiSubWindow *minimised = open(QStringLiteral("min"), SheetKey{2, 1});
        minimised->showMinimized();
        const QRect iconPlace = minimised->geometry();

        m_children->tile(orientation);
        const QRect area = m_area->viewport()->rect();
        int covered = 0;
        for (int i = 0; i < windows; ++i) {
            const QRect r = shown[i]->geometry();
            QVERIFY(!shown[i]->isMaximized());
            if (orientation == Qt::Horizontal) {
                QCOMPARE(r.width(), area.width());
                QCOMPARE(r.top(), covered);
                covered += r.height();
            } else {
                QCOMPARE(r.height(), area.height());
                QCOMPARE(r.left(), covered);
                covered += r.width();
            }
        }
        QCOMPARE(covered, orientation == Qt::Horizontal ? area.height() : area.width());
        QVERIFY(minimised->isMinimized());
        QCOMPARE(minimised->geometry(), iconPlace);
    }

    // Minimised windows line up along the bottom edge from the left; the
    // others stay.
    void arrangeIconsAlongTheBottom()
    {
        QMdiSubWindow *normal = open(QStringLiteral("normal"), SheetKey{1, 1});
        normal->setGeometry(10, 10, 200, 150);
        QList<QMdiSubWindow *> icons;
        for (int i = 0; i < 2; ++i) {
            icons << open(QStringLiteral("icon %1").arg(i), SheetKey{2, i + 1});
            icons.last()->showMinimized();
            icons.last()->move(300, 20 * i);
        }
        m_children->arrangeIcons();
        const QRect area = m_area->viewport()->rect();
        QCOMPARE(icons[0]->geometry().left(), 0);
        QCOMPARE(icons[0]->geometry().bottom(), area.bottom());
        QCOMPARE(icons[1]->geometry().left(), icons[0]->geometry().right() + 1);
        QCOMPARE(icons[1]->geometry().bottom(), area.bottom());
        QCOMPARE(normal->geometry(), QRect(10, 10, 200, 150));
    }

    // The list follows the menu's own entries, numbered with access keys for
    // the first nine, the active window checked; it is made afresh each time.
    void theWindowMenuListsTheWindows()
    {
        QMenu menu;
        QAction *own = menu.addAction(QStringLiteral("Cascade"));
        m_children->listIn(&menu);
        QCOMPARE(menu.actions(), QList<QAction *>{own});

        QList<QMdiSubWindow *> windows;
        for (int i = 1; i <= 10; ++i)
            windows << open(QStringLiteral("w%1").arg(i), SheetKey{1, i});
        m_area->setActiveSubWindow(windows[2]);
        m_children->listIn(&menu);
        m_children->listIn(&menu);
        const QList<QAction *> actions = menu.actions();
        QCOMPARE(actions.size(), 1 + 1 + 10);
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("&1 w1"));
        QCOMPARE(actions[10]->text(), QStringLiteral("&9 w9"));
        QCOMPARE(actions[11]->text(), QStringLiteral("10 w10"));
        QVERIFY(actions[4]->isChecked());
        QVERIFY(!actions[2]->isChecked());

        // An entry brings its window forward, a minimised one restored.
        windows[0]->showMinimized();
        actions[2]->trigger();
        QCOMPARE(m_area->activeSubWindow(), windows[0]);
        QVERIFY(!windows[0]->isMinimized());
    }

    void closeAllClosesEveryWindow()
    {
        for (int i = 1; i <= 3; ++i)
            open(QStringLiteral("w%1").arg(i), SheetKey{1, i});
        m_children->closeAll();
        QTRY_COMPARE(m_children->count(), 0);
    }

private:
    QMdiSubWindow *open(const QString &caption, const SheetKey &key)
    {
        auto *text = new QTextEdit;
        text->setWindowTitle(caption);
        QMdiSubWindow *child = m_children->addSheet(text, key);
        child->show();
        return child;
    }

    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<ChildWindows> m_children;
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    ChildWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ChildWindowsTest.moc"
