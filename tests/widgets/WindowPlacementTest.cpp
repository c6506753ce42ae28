// A window's placement kept in a settings store: written and read back, and a
// saved rectangle that no screen shows, or that is no window size, passed over.

#include "widgets/WindowPlacement.h"
#include "tests/support/widgets/WindowTests.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Tries onScreen() by itself on bare rectangles, then save() and restore() as a pair, and last
// restore() over keys written by hand. The stores are INI files in temporary folders, so the
// user's own settings stay untouched. The keys hold edges, not a size, and their names are part of
// what is checked. The tests never call show() on their windows and compare the geometry set on
// the widget.
class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void onScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on the screen") << QRect(40, 30, 500, 400) << true;
        QTest::newRow("off every screen") << QRect(-90000, -90000, 700, 500) << false;
        // One pixel short of the 200 that the next row accepts as a width.
        QTest::newRow("too small") << QRect(40, 30, 199, 400) << false;
        QTest::newRow("smallest window") << QRect(40, 30, 200, 150) << true;
        QTest::newRow("no size at all") << QRect(40, 30, 0, 0) << false;
        QTest::newRow("beyond any screen's size") << QRect(0, 0, 20001, 400) << false;
    }
    void onScreen()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, kept);
        const auto r = WindowPlacement::onScreen(saved);
        QCOMPARE(r.has_value(), kept);
        // An empty optional must not be dereferenced, so the rectangle is compared only in the
        // rows that keep it.
        if (kept)
            QCOMPARE(*r, saved);
    }

    // A rectangle that reaches past the screen's edge is cut to what it shows.
    void aPartlyShownRectangleIsCutToTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableVirtualGeometry();
        // QRect::right() is left + width - 1. On a desktop 800 wide starting at 0 it is 799, so
        // the rectangle starts at 499 and 301 of its 600 columns remain, still above the least
        // width. The virtual geometry is used so that no neighbouring screen shows the rest.
        const QRect saved(screen.right() - 300, screen.top() + 10, 600, 300);
        const auto r = WindowPlacement::onScreen(saved);
        QVERIFY(r);
        QCOMPARE(*r, saved.intersected(screen));
    }

    void savedAndRestored_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximized") << true;
    }
    void savedAndRestored()
    {
        QFETCH(bool, maximized);
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
        // The group stays open to the end, so save(), the value() checks and restore() all work
        // under the same prefix.
        store.beginGroup(QStringLiteral("FormState"));
        const QRect where(40, 30, 500, 400);
        {
            // This window is gone before the restore, so the second one can get its placement only
            // from the store.
            QWidget window;
            window.setGeometry(where);
            if (maximized)
                window.setWindowState(Qt::WindowMaximized);
            WindowPlacement::save(store, window);
        }
        QCOMPARE(store.value(QStringLiteral("Left")).toInt(), 40);
        // The edge is left + width, 40 + 500 = 540, where QRect::right() would give 539; Bottom is
        // likewise 30 + 400. Both rows expect these numbers, so a maximized window is saved with
        // its normal rectangle.
        QCOMPARE(store.value(QStringLiteral("Right")).toInt(), 540);
        QCOMPARE(store.value(QStringLiteral("Bottom")).toInt(), 430);
        QCOMPARE(store.value(QStringLiteral("Maximized")).toBool(), maximized);

        QWidget window;
        // A size unlike the saved one, so that the match below cannot come about by chance.
        window.resize(300, 200);
        WindowPlacement::restore(store, window);
        QCOMPARE(window.geometry(), where);
        QCOMPARE(window.isMaximized(), maximized);
    }

    // Without Saved the store holds no placement: the window stays as it is.
    void nothingSavedChangesNothing()
    {
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
        // These are the numbers of the round trip above, so nothing but the absent key can hold
        // the restore back.
        store.setValue(QStringLiteral("Left"), 40);
        store.setValue(QStringLiteral("Top"), 30);
        store.setValue(QStringLiteral("Right"), 540);
        store.setValue(QStringLiteral("Bottom"), 430);
        store.setValue(QStringLiteral("Maximized"), true);
        QWidget window;
        window.setGeometry(10, 10, 300, 200);
        WindowPlacement::restore(store, window);
        QCOMPARE(window.geometry(), QRect(10, 10, 300, 200));
        QVERIFY(!window.isMaximized());
    }

    // Values that are no numbers leave the rectangle alone.
    void brokenValuesArePassedOver()
    {
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
        store.setValue(QStringLiteral("Saved"), true);
        // toInt() turns this text into 0, which would give a believable rectangle 540 wide at the
        // left edge. The failed conversion itself has to be noticed, as the size limits would let
        // it pass.
        store.setValue(QStringLiteral("Left"), QStringLiteral("left"));
        store.setValue(QStringLiteral("Top"), 30);
        store.setValue(QStringLiteral("Right"), 540);
        store.setValue(QStringLiteral("Bottom"), 430);
        QWidget window;
        window.setGeometry(10, 10, 300, 200);
        WindowPlacement::restore(store, window);
        QCOMPARE(window.geometry(), QRect(10, 10, 300, 200));
    }
};

// QTEST_MAIN would build the application itself, leaving no place for a call that has to come
// before QApplication.
int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    WindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowPlacementTest.moc"
