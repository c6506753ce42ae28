#include "widgets/RecordGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

namespace {

// Room for the current row's arrow.
constexpr int kRowHeaderWidth = 18;
// Above and below a line of text in a row.
constexpr int kRowPadding = 8;

// The row header: no numbers (the records carry their own), an arrow at the
// current row, and lines to drag a row's height by.
class RowMarkerHeader : public QHeaderView
{
public:
    explicit RowMarkerHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setSectionResizeMode(QHeaderView::Interactive);
    }

    QSize sizeHint() const override { return {kRowHeaderWidth, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader section;
        initStyleOption(&section);
        section.rect = rect;
        section.section = logicalIndex;
        style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
        const QItemSelectionModel *selection = selectionModel();
        if (!selection || selection->currentIndex().row() != logicalIndex)
            return;
        QStyleOption arrow;
        arrow.initFrom(this);
        const int side = qMax(4, qMin(rect.width(), rect.height()) - 8);
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(rect.center());
        style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, this);
    }
};

bool isRightButton(const QEvent *event)
{
    return (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
           static_cast<const QMouseEvent *>(event)->button() == Qt::RightButton;
}

} // namespace

RecordGrid::RecordGrid(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new RowMarkerHeader(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab leaves the grid for the window's other controls.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    fitRowHeights();
    viewport()->installEventFilter(this);
    connect(this, &QAbstractItemView::doubleClicked, this, &RecordGrid::rowActivated);
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int newSize) { frozenRowResized(row, newSize); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        if (m_frozen && column == 0) {
            m_frozen->setColumnWidth(0, newSize);
            updateFrozenGeometry();
        }
    });
}

RecordGrid::~RecordGrid() = default;

void RecordGrid::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    // The frozen view first: the selection model made below is shared with it,
    // and it must already show the same model.
    if (m_frozen)
        m_frozen->setModel(model);
    QTableView::setModel(model);
    if (!model)
        return;
    // After both views' own handling of a change in the columns.
    m_modelConnections.push_back(
        connect(model, &QAbstractItemModel::modelReset, this, &RecordGrid::syncFrozenColumns));
    m_modelConnections.push_back(
        connect(model, &QAbstractItemModel::layoutChanged, this, &RecordGrid::syncFrozenColumns));
    m_modelConnections.push_back(
        connect(model, &QAbstractItemModel::columnsInserted, this, &RecordGrid::syncFrozenColumns));
    m_modelConnections.push_back(
        connect(model, &QAbstractItemModel::columnsRemoved, this, &RecordGrid::syncFrozenColumns));
    syncFrozenColumns();
}

void RecordGrid::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    if (m_frozen && selectionModel && m_frozen->model() == selectionModel->model())
        m_frozen->setSelectionModel(selectionModel);
    disconnect(m_currentConnection);
    if (selectionModel)
        m_currentConnection = connect(selectionModel, &QItemSelectionModel::currentRowChanged, this,
                                      [this] { verticalHeader()->viewport()->update(); });
}

void RecordGrid::setFirstColumnFrozen(bool frozen)
{
    if (frozen == (m_frozen != nullptr))
        return;
    if (!frozen) {
        delete m_frozen;
        m_frozen = nullptr;
        return;
    }
    m_frozen = new QTableView(this);
    m_frozen->setObjectName(QStringLiteral("FrozenColumn"));
    // The keys stay with the grid: a click on the frozen column moves the
    // focus there (see eventFilter).
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setWordWrap(wordWrap());
    m_frozen->setShowGrid(showGrid());
    m_frozen->setItemDelegate(itemDelegate());
    m_frozen->setContextMenuPolicy(Qt::NoContextMenu);
    m_frozen->verticalHeader()->hide();
    QHeaderView *header = m_frozen->horizontalHeader();
    header->setFont(horizontalHeader()->font());
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(horizontalHeader()->minimumSectionSize());
    header->setMaximumSectionSize(horizontalHeader()->maximumSectionSize());
    // The fixed column's look: the colour of the headers, not of the cells.
    QPalette fixed = m_frozen->palette();
    fixed.setColor(QPalette::Base, fixed.color(QPalette::Button));
    m_frozen->setPalette(fixed);
    // Both scroll by pixels, so that the two vertical bars mean the same.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_frozen->setModel(model());
    if (selectionModel())
        m_frozen->setSelectionModel(selectionModel());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    for (int row = 0; row < rows; ++row) {
        if (rowHeight(row) != verticalHeader()->defaultSectionSize())
            m_frozen->setRowHeight(row, rowHeight(row));
    }
    m_frozen->viewport()->installEventFilter(this);
    connect(m_frozen, &QAbstractItemView::doubleClicked, this, &RecordGrid::rowActivated);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        if (column == 0)
            setColumnWidth(0, newSize);
    });
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    viewport()->stackUnder(m_frozen);
    syncFrozenColumns();
    m_frozen->show();
}

void RecordGrid::syncFrozenColumns()
{
    if (!m_frozen || !model())
        return;
    const int columns = model()->columnCount(rootIndex());
    for (int column = 0; column < columns; ++column)
        m_frozen->setColumnHidden(column, column != 0);
    if (columns > 0)
        m_frozen->setColumnWidth(0, columnWidth(0));
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    updateFrozenGeometry();
}

void RecordGrid::updateFrozenGeometry()
{
    if (!m_frozen)
        return;
    const int left = frameWidth() + (verticalHeader()->isHidden() ? 0 : verticalHeader()->width());
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    m_frozen->horizontalHeader()->setVisible(!horizontalHeader()->isHidden());
    m_frozen->horizontalHeader()->setFixedHeight(headerHeight);
    m_frozen->setGeometry(left, frameWidth(), columnWidth(0), viewport()->height() + headerHeight);
}

void RecordGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

void RecordGrid::frozenRowResized(int row, int newSize)
{
    if (m_frozen && m_frozen->rowHeight(row) != newSize)
        m_frozen->setRowHeight(row, newSize);
}

void RecordGrid::fitRowHeights()
{
    const int height = fontMetrics().height() + kRowPadding;
    // Every row takes the new height; the frozen view's first, so that the
    // grid's rows find it there already rather than setting it row by row.
    if (m_frozen)
        m_frozen->verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void RecordGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // The grid takes the frame's font when its window is put in the frame.
    if (event->type() == QEvent::FontChange)
        fitRowHeights();
}

void RecordGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!m_frozen || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int x = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    // Column 0 is always in view: only the rows move.
    if (index.column() == 0) {
        horizontalScrollBar()->setValue(x);
        return;
    }
    // A cell under the frozen column is out of view as well.
    const int hidden = columnWidth(0) - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

int RecordGrid::sizeHintForColumn(int column) const
{
    return qMin(QTableView::sizeHintForColumn(column), horizontalHeader()->maximumSectionSize());
}

void RecordGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        requestPopupForCurrent();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (const QModelIndex current = currentIndex(); current.isValid())
            emit rowActivated(current);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RecordGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // A right-click was handled when the button went down; the system's
    // keyboard request (the context-menu key, Shift+F10 on Windows) opens the
    // current row's pop-up, once even when the key also arrives.
    if (event->reason() == QContextMenuEvent::Keyboard)
        requestPopupForCurrent();
    event->accept();
}

void RecordGrid::requestPopupForCurrent()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || QApplication::activePopupWidget())
        return;
    scrollTo(current);
    QAbstractItemView *view = m_frozen && current.column() == 0 ? m_frozen : this;
    const QRect cell = view->visualRect(current).intersected(view->viewport()->rect());
    const QPoint at = cell.isEmpty() ? QPoint(0, 0) : cell.bottomLeft();
    emit popupRequested(current, view->viewport()->mapToGlobal(at));
}

bool RecordGrid::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *view = watched == viewport()                         ? this
                              : m_frozen && watched == m_frozen->viewport() ? m_frozen
                                                                            : nullptr;
    if (!view)
        return QTableView::eventFilter(watched, event);
    if (view == m_frozen && event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    // The row under the pointer becomes current first, so that the pop-up is
    // the one of that row; outside every row nothing happens.
    if (isRightButton(event)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            setCurrentIndex(index);
            emit popupRequested(currentIndex(), mouse->globalPosition().toPoint());
        }
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
