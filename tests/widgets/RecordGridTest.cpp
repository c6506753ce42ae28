// The record grid on its own, over a small model: the right-click that makes
// the row current first, the keys that ask for the pop-up or choose the row,
// the row header, and the frozen first column.

#include "widgets/RecordGrid.h"
#include "tests/support/widgets/WindowTests.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Records whatever keys reach it: the keys the grid passes on.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// Sees the keys before the grid does, as a window's own filter would.
class KeyFilter : public QObject
{
public:
    QList<QKeyCombination> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The modifier keys' own presses left out.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Control)
            keys << static_cast<QKeyEvent *>(event)->keyCombination();
        return false;
    }
};

} // namespace

class RecordGridTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<KeyRecorder>();
        m_model = std::make_unique<QStandardItemModel>(kRows, kColumns);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                m_model->setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        }
        m_grid = new RecordGrid(m_window.get());
        m_grid->setModel(m_model.get());
        for (int c = 0; c < kColumns; ++c)
            m_grid->setColumnWidth(c, 150);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_grid);
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_grid->setFocus();
    }
    void cleanup()
    {
        m_window.reset();
        m_model.reset();
    }

    void isReadOnlyWithWholeRows()
    {
        QCOMPARE(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(m_grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(m_grid->selectionMode(), QAbstractItemView::SingleSelection);
        m_grid->setCurrentIndex(m_model->index(1, 1));
        QTest::keyClick(m_grid, Qt::Key_X);
        QCOMPARE(m_model->item(1, 1)->text(), QStringLiteral("r1c1"));
    }

    // The row under the pointer is current before the pop-up is asked for;
    // outside every row nothing happens.
    void rightClickMakesTheRowCurrentFirst()
    {
        m_grid->setCurrentIndex(m_model->index(0, 0));
        QSignalSpy popups(m_grid, &RecordGrid::popupRequested);
        int currentAtRequest = -1;
        connect(m_grid, &RecordGrid::popupRequested, this,
                [&] { currentAtRequest = m_grid->currentIndex().row(); });
        const QPoint at = m_grid->visualRect(m_model->index(2, 1)).center();
        QTest::mouseClick(m_grid->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(currentAtRequest, 2);
        QCOMPARE(popups[0][0].toModelIndex(), m_model->index(2, 1));
        QCOMPARE(popups[0][1].toPoint(), m_grid->viewport()->mapToGlobal(at));
        QCOMPARE(m_grid->selectionModel()->selectedRows(), QModelIndexList{m_model->index(2, 0)});

        // Below the last row.
        m_model->removeRows(3, kRows - 3);
        const QPoint below(10, m_grid->rowViewportPosition(2) + m_grid->rowHeight(2) + 5);
        QVERIFY(below.y() < m_grid->viewport()->height());
        QTest::mouseClick(m_grid->viewport(), Qt::RightButton, {}, below);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(m_grid->currentIndex().row(), 2);
    }

    void keysAskForTheCurrentRowsPopup_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("popup");
        QTest::newRow("context-menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers() << true;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Ctrl+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    }
    void keysAskForTheCurrentRowsPopup()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, popup);
        QSignalSpy popups(m_grid, &RecordGrid::popupRequested);
        // Without a current row there is nothing to ask for.
        m_grid->selectionModel()->clearCurrentIndex();
        QTest::keyClick(m_grid, Qt::Key(key), modifiers);
        QCOMPARE(popups.size(), 0);

        // A row far down, out of view: it is brought into view and the pop-up
        // opens over its cell.
        m_grid->setCurrentIndex(m_model->index(kRows - 1, 2));
        m_grid->verticalScrollBar()->setValue(0);
        QTest::keyClick(m_grid, Qt::Key(key), modifiers);
        QCOMPARE(popups.size(), popup ? 1 : 0);
        if (!popup)
            return;
        QCOMPARE(popups[0][0].toModelIndex(), m_model->index(kRows - 1, 2));
        const QRect cell = m_grid->visualRect(m_model->index(kRows - 1, 2));
        QVERIFY(m_grid->viewport()->rect().intersects(cell));
        QVERIFY(QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size())
                    .adjusted(0, 0, 1, 1)
                    .contains(popups[0][1].toPoint()));
    }

    // The system's own keyboard request (the context-menu key on X11 and
    // Windows, Shift+F10 on Windows) asks too; its mouse request does not, as
    // the button press has asked already.
    void contextMenuEventsFromTheSystem()
    {
        QSignalSpy popups(m_grid, &RecordGrid::popupRequested);
        m_grid->setCurrentIndex(m_model->index(1, 1));
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), m_grid->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(m_grid, &mouse);
        QCOMPARE(popups.size(), 0);
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   m_grid->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(m_grid, &keyboard);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(popups[0][0].toModelIndex(), m_model->index(1, 1));
    }

    void enterChoosesTheCurrentRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                     << false;
    }
    void enterChoosesTheCurrentRow()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, chosen);
        QSignalSpy rows(m_grid, &RecordGrid::rowActivated);
        m_grid->setCurrentIndex(m_model->index(3, 2));
        QTest::keyClick(m_grid, Qt::Key(key), modifiers);
        QCOMPARE(rows.size(), chosen ? 1 : 0);
        if (chosen) {
            QCOMPARE(rows[0][0].toModelIndex(), m_model->index(3, 2));
            // The grid keeps the key: the window's own Enter does not run too.
            QVERIFY(m_window->keys.isEmpty());
        }
    }

    void doubleClickChoosesTheRow()
    {
        QSignalSpy rows(m_grid, &RecordGrid::rowActivated);
        doubleClick(m_grid, m_model->index(4, 1));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toModelIndex(), m_model->index(4, 1));
    }

    // Keys the grid has no use of go the usual way: a filter on the grid sees
    // them first, the view moves by them, and what it does not take reaches
    // the window.
    void otherKeysGoTheUsualWay()
    {
        KeyFilter filter;
        m_grid->installEventFilter(&filter);
        m_grid->setCurrentIndex(m_model->index(0, 0));
        QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(m_grid, Qt::Key_Menu);
        QCOMPARE(filter.keys,
                 (QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_End, QKeyCombination(Qt::Key_Menu)}));
        QCOMPARE(m_grid->currentIndex().row(), kRows - 1);
        QTest::keyClick(m_grid, Qt::Key_Escape);
        QVERIFY(m_window->keys.contains(Qt::Key_Escape));
        QVERIFY(!m_window->keys.contains(Qt::Key_Menu));
        QVERIFY(!m_window->keys.contains(Qt::Key_End));
        // Tab leaves the grid rather than walking its cells.
        QVERIFY(!m_grid->tabKeyNavigation());
    }

    // Rows are resized by their header, which marks no numbers of its own.
    void rowHeaderResizesRows()
    {
        QHeaderView *rows = m_grid->verticalHeader();
        QVERIFY(rows->isVisible());
        QVERIFY(rows->width() > 0);
        QCOMPARE(rows->sectionResizeMode(0), QHeaderView::Interactive);
        const int before = m_grid->rowHeight(0);
        const int edge = rows->sectionViewportPosition(0) + rows->sectionSize(0) - 1;
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, QPoint(rows->width() / 2, edge));
        QTest::mouseMove(rows->viewport(), QPoint(rows->width() / 2, edge + 25));
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, QPoint(rows->width() / 2, edge + 25));
        QCOMPARE(m_grid->rowHeight(0), before + 25);
    }

    // Column 0 stays in view while the others scroll right; it shares the
    // rows, their heights, the selection and the vertical scrolling.
    void frozenColumnStaysInView()
    {
        m_grid->setFirstColumnFrozen(true);
        QTableView *frozen = m_grid->frozenColumnView();
        QVERIFY(frozen);
        QTRY_VERIFY(frozen->isVisible());
        QCOMPARE(frozen->focusPolicy(), Qt::NoFocus);
        const int left = m_grid->frameWidth() + m_grid->verticalHeader()->width();
        QCOMPARE(frozen->geometry(),
                 QRect(left, m_grid->frameWidth(), m_grid->columnWidth(0),
                       m_grid->viewport()->height() + m_grid->horizontalHeader()->height()));

        QScrollBar *across = m_grid->horizontalScrollBar();
        across->setValue(across->maximum());
        QVERIFY(across->value() > m_grid->columnWidth(0));
        const QPoint firstCell(left + 10, m_grid->horizontalHeader()->height() + m_grid->frameWidth() + 5);
        QCOMPARE(m_grid->childAt(firstCell), frozen->viewport());
        const QModelIndex under = frozen->indexAt(frozen->viewport()->mapFrom(m_grid, firstCell));
        QCOMPARE(under, m_model->index(0, 0));
        QCOMPARE(frozen->horizontalHeader()->sectionViewportPosition(0), 0);

        // Rows and scrolling are shared.
        m_grid->verticalHeader()->resizeSection(1, 44);
        QCOMPARE(frozen->rowHeight(1), 44);
        m_grid->verticalScrollBar()->setValue(30);
        QCOMPARE(frozen->verticalScrollBar()->value(), 30);
        frozen->verticalScrollBar()->setValue(60);
        QCOMPARE(m_grid->verticalScrollBar()->value(), 60);
        QCOMPARE(frozen->selectionModel(), m_grid->selectionModel());

        // Column 0 widened by the frozen column's own header.
        frozen->horizontalHeader()->resizeSection(0, 90);
        QCOMPARE(m_grid->columnWidth(0), 90);
        QCOMPARE(frozen->width(), 90);
        m_grid->setColumnWidth(0, 70);
        QCOMPARE(frozen->columnWidth(0), 70);
        QCOMPARE(frozen->width(), 70);

        // A right-click on the frozen column works as on the grid.
        QSignalSpy popups(m_grid, &RecordGrid::popupRequested);
        QTest::mouseClick(frozen->viewport(), Qt::RightButton, {},
                          frozen->visualRect(m_model->index(3, 0)).center());
        QCOMPARE(popups.size(), 1);
        QCOMPARE(m_grid->currentIndex(), m_model->index(3, 0));
        // So does a double-click, and a click gives the grid the keys.
        QSignalSpy rows(m_grid, &RecordGrid::rowActivated);
        doubleClick(frozen, m_model->index(4, 0));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toModelIndex().row(), 4);
        QVERIFY(m_grid->hasFocus());
    }

    // Moving left by the keys never leaves the current cell under the frozen
    // column; the current cell in column 0 moves only the rows.
    void keysKeepTheCurrentCellClearOfTheFrozenColumn()
    {
        m_grid->setFirstColumnFrozen(true);
        QTRY_VERIFY(m_grid->frozenColumnView()->isVisible());
        m_grid->setCurrentIndex(m_model->index(0, kColumns - 1));
        QScrollBar *across = m_grid->horizontalScrollBar();
        QCOMPARE(across->value(), across->maximum());
        for (int column = kColumns - 2; column >= 1; --column) {
            QTest::keyClick(m_grid, Qt::Key_Left);
            QCOMPARE(m_grid->currentIndex().column(), column);
            const QRect cell = m_grid->visualRect(m_grid->currentIndex());
            QVERIFY2(cell.left() >= m_grid->columnWidth(0), qPrintable(QString::number(cell.left())));
            QVERIFY(cell.right() <= m_grid->viewport()->width());
        }
        across->setValue(across->maximum());
        QTest::keyClick(m_grid, Qt::Key_Left);
        QCOMPARE(m_grid->currentIndex().column(), 0);
        QCOMPARE(across->value(), across->maximum());
        QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(across->value(), across->maximum());
        QVERIFY(m_grid->verticalScrollBar()->value() > 0);
    }

    // A new model, or new columns, keep column 0 alone in the frozen view.
    void frozenColumnFollowsTheModel()
    {
        m_grid->setFirstColumnFrozen(true);
        QTableView *frozen = m_grid->frozenColumnView();
        QStandardItemModel other(2, 3);
        m_grid->setModel(&other);
        QCOMPARE(frozen->model(), &other);
        QCOMPARE(frozen->selectionModel(), m_grid->selectionModel());
        other.insertColumn(1);
        for (int c = 0; c < other.columnCount(); ++c)
            QCOMPARE(frozen->isColumnHidden(c), c != 0);
        m_grid->setModel(m_model.get());
        m_grid->setFirstColumnFrozen(false);
        QVERIFY(!m_grid->frozenColumnView());
    }

private:
    // As the system delivers it: a click, then the second press as a double-click.
    static void doubleClick(QAbstractItemView *view, const QModelIndex &index)
    {
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    static constexpr int kRows = 40;
    static constexpr int kColumns = 6;
    std::unique_ptr<KeyRecorder> m_window;
    std::unique_ptr<QStandardItemModel> m_model;
    RecordGrid *m_grid = nullptr;
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    RecordGridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecordGridTest.moc"
