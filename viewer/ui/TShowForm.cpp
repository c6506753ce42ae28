#include "viewer/ui/TShowForm.h"

#include "viewer/ui/FirmwareMenu.h"

#include "common/IniFile.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/SheetModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

namespace {

constexpr std::array<int, SheetFile::kColumns> kDefaultWidths{50, 80, 220, 210, 110, 130, 80};
constexpr int kFirmwareColumn = 3;

// The running number ends 5 pixels from the cell's right edge.
class SheetDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        if (index.column() == 0)
            o.rect.adjust(0, 0, -2, 0); // the style's own margin gives the other 3
        QStyledItemDelegate::paint(painter, o, index);
    }
};

} // namespace

// The sheet with the numbering column's title of the language in force: a new
// language reaches the header without the grid being read again.
class NumberedSheetModel : public SheetModel
{
public:
    using SheetModel::SheetModel;

    void setIdText(const QString &idText)
    {
        m_idText = idText;
        if (sheet().records > 0)
            emit headerDataChanged(Qt::Horizontal, 0, 0);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        // The title stands only where the file had a header record.
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole && sheet().records > 0)
            return m_idText;
        return SheetModel::headerData(section, orientation, role);
    }

private:
    QString m_idText;
};

TShowForm::TShowForm(const Sheet &sheet, const Context &context, QWidget *parent)
    : QWidget(parent), m_sheet(sheet), m_context(context)
{
    setObjectName(QStringLiteral("ShowForm"));
    FormCreate();
}

TShowForm::~TShowForm()
{
    // A read still running is asked to end; its result is dropped.
    m_stopReading->store(true);
    m_reading.disconnect(this);
}

void TShowForm::FormCreate()
{
    setWindowTitle(m_sheet.WindowsName);
    if (const QString icon = CatalogueNames::findIcon(
            QDir(m_context.programFolder).filePath(QStringLiteral("image")), m_sheet.FileName);
        !icon.isEmpty())
        setWindowIcon(QIcon(icon));

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFixedHeight(33);
    RzPanel1->setStyleSheet(QStringLiteral("#RzPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                           "stop:0 #f4f4f4, stop:1 #c0c0c0); }"));
    RzTitle = new QLabel(m_sheet.WindowsName, RzPanel1);
    RzTitle->setObjectName(QStringLiteral("RzTitle"));
    QFont bold = RzTitle->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    RzTitle->setFont(bold);
    auto *titleRow = new QHBoxLayout(RzPanel1);
    titleRow->setContentsMargins(8, 0, 8, 0);
    titleRow->addWidget(RzTitle);

    m_model = new NumberedSheetModel(this);
    m_model->setIdText(m_context.idText);
    RzGReadList = new QTableView(this);
    RzGReadList->setObjectName(QStringLiteral("RzGReadList"));
    RzGReadList->setModel(m_model);
    RzGReadList->setItemDelegate(new SheetDelegate(RzGReadList));
    RzGReadList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzGReadList->setSelectionMode(QAbstractItemView::SingleSelection);
    RzGReadList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzGReadList->setWordWrap(false);
    RzGReadList->verticalHeader()->hide();
    RzGReadList->verticalHeader()->setDefaultSectionSize(RzGReadList->fontMetrics().height() + 8);
    RzGReadList->horizontalHeader()->setSectionsMovable(false);
    RzGReadList->horizontalHeader()->setStretchLastSection(false);
    RzGReadList->setContextMenuPolicy(Qt::NoContextMenu);
    RzGReadList->viewport()->installEventFilter(this);
    connect(RzGReadList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { RzGReadListSelectCell(current); });
    connect(RzGReadList, &QTableView::doubleClicked, this, &TShowForm::RzGReadListDblClick);

    StatusBar = new QFrame(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameShape(QFrame::StyledPanel);
    Rsp_Txt = new QLabel(m_context.loadingText, StatusBar);
    Rsp_Txt->setObjectName(QStringLiteral("Rsp_Txt"));
    Rsp_Txt->setMinimumWidth(145);
    Rsp_Progress = new QProgressBar(StatusBar);
    Rsp_Progress->setObjectName(QStringLiteral("Rsp_Progress"));
    Rsp_Progress->setRange(0, 100);
    auto *statusRow = new QHBoxLayout(StatusBar);
    statusRow->setContentsMargins(4, 1, 4, 1);
    statusRow->addWidget(Rsp_Txt);
    statusRow->addWidget(Rsp_Progress, 1);
    StatusBar->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(RzPanel1);
    column->addWidget(RzGReadList, 1);
    column->addWidget(StatusBar);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TShowForm::Timer1Timer);
    connect(&m_reading, &QFutureWatcher<SheetData>::finished, this, [this] {
        m_model->setSheet(m_reading.future().takeResult());
        m_loaded = true;
        StatusBar->hide();
        Rsp_Txt->clear();
        emit sheetLoaded();
    });

    initGrid();
}

SheetModel &TShowForm::model()
{
    return *m_model;
}

void TShowForm::setIdText(const QString &idText)
{
    m_context.idText = idText;
    m_model->setIdText(idText);
}

void TShowForm::initGrid()
{
    const IniFile ini(m_context.settingsPath);
    for (int i = 0; i < SheetFile::kColumns; ++i) {
        int width =
            ini.readInteger(m_sheet.FileName, QStringLiteral("Col%1").arg(i), kDefaultWidths[size_t(i)]);
        // A width of nothing or of several screens is a broken value, not a choice.
        if (width < 8 || width > 4000)
            width = kDefaultWidths[size_t(i)];
        RzGReadList->setColumnWidth(i, width);
    }
}

void TShowForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Timer1->start();
    }
}

void TShowForm::Timer1Timer()
{
    Timer1->stop();
    OpenCSVFile();
}

void TShowForm::OpenCSVFile()
{
    // The file is read aside, so that the frame and other sheets stay usable and
    // the percentage moves while a large sheet loads.
    StatusBar->show();
    // The maker's name as the navigator shows it: the path may hold a name
    // that is not UTF-8, which reads only in the code page.
    Rsp_Txt->setText(m_sheet.FileName + m_context.loadDataText);
    Rsp_Progress->setValue(0);
    const QPointer<TShowForm> self(this);
    const auto progress = [self, last = -1](int percent) mutable {
        if (percent == last)
            return;
        last = percent;
        // Posted to the application object, which outlives the window; the
        // window itself may be gone by the time it runs.
        QMetaObject::invokeMethod(
            qApp,
            [self, percent] {
                if (self)
                    self->showProgress(percent);
            },
            Qt::QueuedConnection);
    };
    m_reading.setFuture(QtConcurrent::run(
        [path = m_sheet.PathFilename, id = m_context.idText, progress, stop = m_stopReading] {
            return SheetFile::OpenCSVFile(path, false, id, progress, [stop] { return stop->load(); });
        }));
}

void TShowForm::showProgress(int percent)
{
    Rsp_Progress->setValue(percent);
}

void TShowForm::RzGReadListSelectCell(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    m_selRow = current.row() + 1; // grid rows count the header as row 0
    m_selCol = current.column();
    CreateFlashPopupMenu();
}

void TShowForm::CreateFlashPopupMenu()
{
    PopupMenu1->clear();
    if (m_context.burnixExecutable.isEmpty())
        return;
    if (m_selRow <= 0 || m_selRow > m_model->sheet().CsvSumLineNum)
        return;
    FirmwareMenu::fill(PopupMenu1, m_context.leadText, m_model->cell(kFirmwareColumn, m_selRow),
                       [this](const QString &caption) { PopItemClick(caption); });
}

void TShowForm::PopItemClick(const QString &caption)
{
    if (const QString name = FlasherHandOff::popupName(caption); !name.isEmpty())
        m_context.launcher->LoadBurnix(m_context.burnixExecutable, name);
}

void TShowForm::RzGReadListDblClick(const QModelIndex &index)
{
    if (m_context.burnixExecutable.isEmpty() || !index.isValid())
        return;
    const int row = index.row() + 1;
    if (row <= 0 || row > m_model->sheet().CsvSumLineNum)
        return;
    if (const QString name = FlasherHandOff::doubleClickName(m_model->cell(kFirmwareColumn, row));
        !name.isEmpty())
        m_context.launcher->LoadBurnix(m_context.burnixExecutable, name);
}

bool TShowForm::eventFilter(QObject *watched, QEvent *event)
{
    // A right-click selects the row under the mouse first, then opens the
    // pop-up built for it; outside any cell it changes nothing.
    if (watched == RzGReadList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = RzGReadList->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                RzGReadList->setCurrentIndex(index);
                RzGReadListSelectCell(index);
                if (!PopupMenu1->isEmpty())
                    PopupMenu1->popup(mouse->globalPosition().toPoint());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TShowForm::FormCloseQuery()
{
    IniFile ini(m_context.settingsPath);
    for (int i = 0; i < SheetFile::kColumns; ++i)
        ini.writeInteger(m_sheet.FileName, QStringLiteral("Col%1").arg(i), RzGReadList->columnWidth(i));
    ini.save(); // a settings file that cannot be written only loses the widths
}

void TShowForm::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    emit closing(m_sheet.GroupTag, m_sheet.ItemTag);
    event->accept();
}
