#pragma once

#include <QTableView>

#include <vector>

// A read-only grid of records with one current row, which hands its rows on
// through signals rather than menus of its own:
// - a right-click makes the row under the pointer current, then asks for its
//   pop-up; outside every row it does nothing;
// - the context-menu key and Shift+F10 ask for the current row's pop-up;
// - a double-click and Enter choose the row.
// The row header marks the current row and lets rows be resized. Column 0 can
// be frozen: it stays in view while the other columns scroll sideways.
//
// Every other key goes through the view's own handling, so that a filter
// installed on the grid sees it first, as on any view.
class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    explicit RecordGrid(QWidget *parent = nullptr);
    ~RecordGrid() override;

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    // With column 0 frozen, a cell of another column is in view only when it
    // is clear of the frozen column, and column 0 moves only the rows.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // A column fitted to its contents (a double-click on its header's edge)
    // grows no wider than the header lets a column be.
    int sizeHintForColumn(int column) const override;

    // Column 0 drawn by a second view laid over this one's left edge; it shares
    // the model, the selection, the row heights and the vertical scrolling, and
    // takes the grid's delegate and header font as they are when it is made.
    void setFirstColumnFrozen(bool frozen);
    // The view of the frozen column; null while column 0 scrolls with the rest.
    QTableView *frozenColumnView() const { return m_frozen; }

signals:
    // The pop-up of `row` (the current index) is asked for, to open at `globalPos`.
    void popupRequested(const QModelIndex &row, const QPoint &globalPos);
    // `row` was chosen: a double-click on it, or Enter while it is current.
    void rowActivated(const QModelIndex &row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateGeometries() override;

private:
    void requestPopupForCurrent();
    void fitRowHeights();
    void syncFrozenColumns();
    void updateFrozenGeometry();
    void frozenRowResized(int row, int newSize);

    QTableView *m_frozen = nullptr;
    std::vector<QMetaObject::Connection> m_modelConnections;
    QMetaObject::Connection m_currentConnection;
};
