#include "viewer/ui/TShowForm.h"

#include "viewer/ui/FirmwareMenu.h"

#include "common/DirListing.h"
#include "common/IniFile.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/SheetModel.h"
#include "viewer/core/SheetRead.h"
#include "viewer/core/SheetSettings.h"
#include "viewer/ui/LanguageMenu.h"
#include "widgets/RecordGrid.h"
#include "widgets/TitlePanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

static_assert(SheetSettings::kColumns == SheetFile::kColumns);
constexpr int kModelColumn = 1;
constexpr int kYearsColumn = 2; // the years, and the radio frequency after them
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
// language reaches the header without the grid being read again. Until a file
// gives the grid its lines, and when it gives none, the grid keeps the blank
// rows it was made with.
class NumberedSheetModel : public SheetModel
{
public:
    using SheetModel::SheetModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return sheet().CsvSumLineNum > 0 ? SheetModel::rowCount(parent) : TShowForm::kBlankRows;
    }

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
    if (const LanguageMenu *languages = m_context.languages) {
        connect(languages, &LanguageMenu::languageApplied, this,
                [this, languages] { retext(languages->texts()); });
    }
}

TShowForm::~TShowForm()
{
    stopReading();
}

void TShowForm::FormCreate()
{
    setWindowTitle(m_sheet.WindowsName);
    if (const QString icon = CatalogueNames::findIcon(
            QDir(m_context.programFolder).filePath(QStringLiteral("image")), m_sheet.FileName);
        !icon.isEmpty())
        setWindowIcon(QIcon(icon));

    RzPanel1 = new TitlePanel(QStringLiteral("RzPanel1"), this);
    RzPanel1->setText(m_sheet.WindowsName);

    m_model = new NumberedSheetModel(this);
    m_model->setIdText(m_context.idText);
    RzGReadList = new RecordGrid(this);
    RzGReadList->setObjectName(QStringLiteral("RzGReadList"));
    RzGReadList->setModel(m_model);
    RzGReadList->setItemDelegate(new SheetDelegate(RzGReadList));
    // The widths a window takes; a stored one beyond them comes back within.
    RzGReadList->horizontalHeader()->setMinimumSectionSize(SheetSettings::kMinWidth);
    RzGReadList->horizontalHeader()->setMaximumSectionSize(SheetSettings::kMaxWidth);
    // The numbering column stays in view while the others scroll.
    RzGReadList->setFirstColumnFrozen(true);
    connect(RzGReadList->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_applyingWidths && column >= 0 && column < SheetSettings::kColumns)
            m_widthChosen[size_t(column)] = true;
    });
    // The titles come with the file's header, and the numbering title with
    // the language.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TShowForm::fitTitles);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &TShowForm::fitTitles);
    connect(RzGReadList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { RzGReadListSelectCell(current); });
    connect(RzGReadList, &RecordGrid::rowActivated, this, &TShowForm::RzGReadListDblClick);
    connect(RzGReadList, &RecordGrid::popupRequested, this, [this](const QModelIndex &row, const QPoint &at) {
        RzGReadListSelectCell(row);
        CreateFlashPopupMenu();
        if (!PopupMenu1->isEmpty())
            PopupMenu1->popup(at);
    });

    StatusBar = new QFrame(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameShape(QFrame::StyledPanel);
    Rsp_Txt = new QLabel(StatusBar);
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
    m_firmwareMenu = new FirmwareMenu(
        PopupMenu1, m_context.burnixExecutable, [this](const QString &caption) { PopItemClick(caption); },
        this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TShowForm::Timer1Timer);
    connect(&m_reading, &QFutureWatcherBase::progressRangeChanged, this, &TShowForm::showReading);
    connect(&m_reading, &QFutureWatcherBase::progressValueChanged, this, [this](int percent) {
        if (SheetRead::reading(m_reading.future()))
            Rsp_Progress->setValue(percent);
    });
    connect(&m_reading, &QFutureWatcherBase::finished, this, &TShowForm::readingFinished);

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

void TShowForm::retext(const CarvioTexts &texts)
{
    setIdText(texts[CarvioText::IDTxt]);
    m_context.leadText = texts[CarvioText::WriteTxt];
    m_context.openingText = texts[CarvioText::LoadFileTxt];
    m_context.loadDataText = texts[CarvioText::LoadDataTxt];
    m_context.noFirmwareText = texts[CarvioText::NoFirmwareTxt];
    m_context.checkingText = texts[CarvioText::CheckingFirmwareTxt];
    // A file still being read says so in the new words.
    if (!Rsp_Txt->text().isEmpty())
        showStatus(m_readingShown ? shownPathNoExt() + m_context.loadDataText : m_context.openingText);
    m_firmwareMenu->retext({m_context.leadText, m_context.noFirmwareText, m_context.checkingText});
}

void TShowForm::initGrid()
{
    const IniFile ini(m_context.settingsPath);
    const QScopedValueRollback applying(m_applyingWidths, true);
    for (int i = 0; i < SheetSettings::kColumns; ++i) {
        const std::optional<int> stored = SheetSettings::storedWidth(ini, m_sheet.FileName, i);
        m_widthChosen[size_t(i)] = stored.has_value();
        RzGReadList->setColumnWidth(i, stored.value_or(SheetSettings::kDefaultWidths[size_t(i)]));
    }
    fitTitles();
}

void TShowForm::fitTitles()
{
    const QHeaderView *header = RzGReadList->horizontalHeader();
    const QScopedValueRollback applying(m_applyingWidths, true);
    for (int i = 0; i < SheetSettings::kColumns; ++i) {
        if (!m_widthChosen[size_t(i)])
            RzGReadList->setColumnWidth(i, SheetSettings::fittedWidth(i, header->sectionSizeHint(i)));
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

void TShowForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The window takes the frame's font when it is put in it: the titles measure anew.
    if (event->type() == QEvent::FontChange && RzGReadList)
        fitTitles();
}

void TShowForm::Timer1Timer()
{
    Timer1->stop();
    OpenCSVFile();
}

void TShowForm::OpenCSVFile()
{
    // The file is read by a job of the core, so that the frame and other sheets
    // stay usable and the percentage moves while a large sheet loads. The pane
    // says the file is being opened while its lines are counted, and names it
    // once they are read.
    StatusBar->show();
    showStatus(m_context.openingText);
    Rsp_Progress->setValue(0);
    m_reading.setFuture(SheetRead::start({m_sheet.PathFilename, false, m_context.idText}));
}

void TShowForm::stopReading()
{
    // A read still running is read for nobody now: it ends at its next line,
    // and its rows never come. One not started yet never starts.
    Timer1->stop();
    m_reading.disconnect();
    m_reading.cancel();
}

void TShowForm::showReading()
{
    if (m_readingShown || !SheetRead::reading(m_reading.future()))
        return;
    m_readingShown = true;
    showStatus(shownPathNoExt() + m_context.loadDataText);
}

void TShowForm::readingFinished()
{
    // A read cancelled by the window's close gives no rows.
    QFuture<SheetData> future = m_reading.future();
    if (future.isCanceled() || future.resultCount() == 0)
        return;
    m_model->setSheet(future.takeResult());
    m_loaded = true;
    StatusBar->hide();
    showStatus({});
    emit sheetLoaded();
}

void TShowForm::showStatus(const QString &text)
{
    Rsp_Txt->setText(text);
    emit statusText(text);
}

QString TShowForm::shownPathNoExt() const
{
    // The catalogue's folder, the region and the maker as the navigator reads
    // them: a name kept in the code page's bytes would otherwise show as
    // escapes.
    const QString region = m_sheet.WindowsName.chopped(m_sheet.FileName.size() + 1);
    const QString regionFolder = QFileInfo(m_sheet.PathFilename).path();
    if (!m_sheet.WindowsName.endsWith(u'|' + m_sheet.FileName))
        return DirListing::printable(
            QDir::toNativeSeparators(CatalogueNames::ExtractFileNameNoExt(m_sheet.PathFilename)));
    const QString root = QFileInfo(regionFolder).path();
    return QDir::toNativeSeparators(DirListing::printable(root) + u'/' + region + u'/' + m_sheet.FileName);
}

void TShowForm::RzGReadListSelectCell(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    m_selRow = current.row() + 1; // grid rows count the header as row 0
    m_firmwareMenu->clear();
}

void TShowForm::CreateFlashPopupMenu()
{
    if (m_selRow <= 0 || m_selRow > m_model->sheet().CsvSumLineNum) {
        m_firmwareMenu->clear();
        return;
    }
    m_firmwareMenu->build(m_model->cell(m_selRow, kFirmwareColumn),
                          {m_context.leadText, m_context.noFirmwareText, m_context.checkingText});
}

void TShowForm::PopItemClick(const QString &caption)
{
    if (const QString name = FlasherHandOff::popupName(caption); !name.isEmpty())
        m_context.launcher->LoadBurnix(m_context.burnixExecutable, name, vehicleOf(m_selRow));
}

void TShowForm::RzGReadListDblClick(const QModelIndex &index)
{
    if (m_context.burnixExecutable.isEmpty() || !index.isValid())
        return;
    const int row = index.row() + 1;
    if (row <= 0 || row > m_model->sheet().CsvSumLineNum)
        return;
    // The row's texts are taken now: the current row may have moved by the
    // time the folder has been looked at.
    m_firmwareMenu->handOver(
        m_model->cell(row, kFirmwareColumn), [this, vehicle = vehicleOf(row)](const QString &name) {
            if (!name.isEmpty())
                m_context.launcher->LoadBurnix(m_context.burnixExecutable, name, vehicle);
        });
}

QString TShowForm::vehicleOf(int row) const
{
    return FlasherHandOff::vehicleText(FlasherHandOff::sheetRegion(m_sheet.WindowsName, m_sheet.FileName),
                                       m_sheet.FileName, m_model->cell(row, kModelColumn),
                                       m_model->cell(row, kYearsColumn));
}

void TShowForm::FormCloseQuery()
{
    // A column widened only for its title is not the user's choice: it stays
    // unstored, and fits its title in whatever language and font come next.
    std::array<int, SheetSettings::kColumns> widths = SheetSettings::kDefaultWidths;
    for (int i = 0; i < SheetSettings::kColumns; ++i) {
        if (m_widthChosen[size_t(i)])
            widths[size_t(i)] = RzGReadList->columnWidth(i);
    }
    IniFile ini(m_context.settingsPath);
    // A maker whose widths were never changed leaves the file as it is.
    if (SheetSettings::writeWidths(ini, m_sheet.FileName, widths))
        ini.save(); // a settings file that cannot be written only loses the widths
}

void TShowForm::closeEvent(QCloseEvent *event)
{
    stopReading();
    FormCloseQuery();
    emit closing();
    event->accept();
}
