#include "viewer/ui/TSearchForm.h"

#include "viewer/core/SearchSettings.h"
#include "viewer/ui/EndKeyReader.h"
#include "viewer/ui/FirmwareMenu.h"

#include "common/AccessKeys.h"
#include "common/IniFile.h"
#include "viewer/core/BuildLock.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/CarvioLanguage.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/CatalogueQuery.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/TDM.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/ToolGlyphs.h"
#include "widgets/ErrorBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/TitlePanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

const char *const kCaptions = "CarvioSearch";

QString caption(const char *name)
{
    return builtInCaption(kCaptions, name);
}

// What the title says when the catalogue cannot be searched.
CarvioText hintFor(CatalogueDatabase::Access access)
{
    switch (access) {
    case CatalogueDatabase::Access::BuildRunning:
        return CarvioText::BuildRunningTxt;
    case CatalogueDatabase::Access::PasswordMismatch:
        return CarvioText::DbPasswordTxt;
    default:
        return CarvioText::TitleHint;
    }
}

// The search status: it wraps within the height the panel has and never asks
// for more, so that a long text does not make the panel grow.
class StatusLabel : public QLabel
{
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

TSearchForm::TSearchForm(const Context &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SearchForm"));
    FormCreate();
    if (m_context.languages)
        connect(m_context.languages, &LanguageMenu::languageApplied, this, &TSearchForm::ChangLanguage);
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::FormCreate()
{
    setWindowTitle((*m_context.texts)[CarvioText::SearchTitle]);
    setWindowIcon(ToolGlyphs::search());

    PanTitle = new TitlePanel(QStringLiteral("PanTitle"), this);
    RzTitle = PanTitle->label();

    DBGrid1 = new RecordGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_context.dm->FDQuery1());
    DBGrid1->setFrameShape(QFrame::NoFrame);
    DBGrid1->setShowGrid(true);
    QHeaderView *header = DBGrid1->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // One character is the narrowest column, so that every stored width comes
    // back as it was written.
    header->setMinimumSectionSize(columnPixels(SearchSettings::kMinWidth));
    // Ctrl+End reads the rest of a large result first, then goes to its end.
    new EndKeyReader(
        DBGrid1,
        {[this](int rows) { return m_context.texts->format(CarvioText::ReadRestTxt, QString::number(rows)); },
         [this] { return (*m_context.texts)[CarvioText::CancelTxt]; }});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    m_firmwareMenu = new FirmwareMenu(
        PopupMenu1, m_context.burnixExecutable, [this](const QString &caption) { PopItemClick(caption); },
        this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(PanTitle);
    column->addWidget(buildSearchPanel());
    column->addWidget(DBGrid1, 1);

    CatalogueQuery *query = m_context.dm->FDQuery1();
    // After the view's own handling of a new result, which resets the widths.
    connect(query, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        selectFirstRow();
        currentRowChanged();
    });
    connect(query, &QAbstractItemModel::rowsInserted, this, &TSearchForm::selectFirstRow);
    connect(query, &CatalogueQuery::stateChanged, this, &TSearchForm::showSearchStatus);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TSearchForm::currentRowChanged);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { columnResized(logical, newSize); });
    // A double-click or Enter in the grid hands the row's first firmware over;
    // a right-click or the context-menu key opens the row's pop-up.
    connect(DBGrid1, &RecordGrid::rowActivated, this, &TSearchForm::DBGrid1DblClick);
    connect(DBGrid1, &RecordGrid::popupRequested, this, [this](const QModelIndex &, const QPoint &at) {
        CreateFlashPopupMenu();
        if (!PopupMenu1->isEmpty())
            PopupMenu1->popup(at);
    });
    // Shown after the step that failed has returned, never from inside the
    // view's fetch; once for each result.
    connect(
        query, &CatalogueQuery::readFailed, this,
        [this](const QString &message) {
            if (m_readFailShown)
                return;
            m_readFailShown = true;
            ErrorBox::show(this, message);
        },
        Qt::QueuedConnection);
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i)
        connect(m_context.dm->field(i), &TField::changed, this, &TSearchForm::applyColumnWidths);
    // The fields' widths also head an empty grid, before any database was read.
    applyColumnWidths();
}

QWidget *TSearchForm::buildSearchPanel()
{
    PanSearch = new QFrame(this);
    PanSearch->setObjectName(QStringLiteral("PanSearch"));
    // 56 pixels, or what the conditions' two rows and the group's title take
    // in the font in use, so that the group's frame never cuts them.
    PanSearch->setMinimumHeight(56);
    PanSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    ChkGupSearchCondition = new QGroupBox(caption("ChkGupSearchCondition"), PanSearch);
    ChkGupSearchCondition->setObjectName(QStringLiteral("ChkGupSearchCondition"));
    // 401 pixels hold the built-in captions; longer ones widen the group.
    ChkGupSearchCondition->setMinimumWidth(401);
    auto *grid = new QGridLayout(ChkGupSearchCondition);
    grid->setContentsMargins(6, 0, 2, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    // The captions keep the blanks that pad some of them.
    rebuildConditions(caption("ChkGupSearchConditionItem").split(u','));

    LabQueryKeywords = new QLabel(caption("LabQueryKeywords"), PanSearch);
    LabQueryKeywords->setObjectName(QStringLiteral("LabQueryKeywords"));
    RE_Search = new QLineEdit(PanSearch);
    RE_Search->setObjectName(QStringLiteral("RE_Search"));
    RE_Search->setMinimumWidth(160);
    // The keyword's limit is in UTF-8 bytes per term, told in its own box at
    // the search (keywordFits()); the box's own limit in characters would cut
    // a pasted keyword without a word.
    RE_Search->setMaxLength(std::numeric_limits<int>::max());
    // The window opens to be typed into, whichever way its frame hands it the focus.
    setFocusProxy(RE_Search);
    BtnSearch = new QPushButton(caption("BtnSearch"), PanSearch);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setDefault(true);
    connect(BtnSearch, &QPushButton::clicked, this, &TSearchForm::BtnSearchClick);
    // The status speaks of the result only while the box holds what it was searched for.
    connect(RE_Search, &QLineEdit::textChanged, this, &TSearchForm::showSearchStatus);
    // Whether a search still runs, and what it found.
    LabSearchStatus = new StatusLabel(PanSearch);
    LabSearchStatus->setObjectName(QStringLiteral("LabSearchStatus"));
    // It takes the room the row leaves, whatever it says: a new text never
    // moves the keyword box under the user's typing. A long text (nothing
    // found in many conditions) takes further lines within the panel's
    // height; the tooltip holds it whole.
    LabSearchStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    LabSearchStatus->setWordWrap(true);

    auto *row = new QHBoxLayout(PanSearch);
    row->setContentsMargins(4, 0, 8, 2);
    row->setSpacing(8);
    row->addWidget(ChkGupSearchCondition);
    row->addWidget(LabQueryKeywords);
    row->addWidget(RE_Search, 1);
    row->addWidget(BtnSearch);
    row->addWidget(LabSearchStatus, 1);
    return PanSearch;
}

// --- Connection and set-up ----------------------------------------------------

void TSearchForm::rebuildConditions(const QStringList &captions)
{
    qDeleteAll(m_conditions);
    m_conditions.clear();
    // The boxes fill two rows column by column, as the check group lays out its
    // eight in four columns.
    auto *grid = static_cast<QGridLayout *>(ChkGupSearchCondition->layout());
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QCheckBox(captions[i], ChkGupSearchCondition);
        box->setObjectName(QStringLiteral("ChkGupSearchCondition%1").arg(i));
        grid->addWidget(box, i % 2, i / 2);
        connect(box, &QCheckBox::toggled, this, &TSearchForm::showSearchStatus);
        m_conditions << box;
    }
}

void TSearchForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Reinit();
        ChangLanguage();
        RE_Search->setFocus();
    }
}

bool TSearchForm::Conn()
{
    m_readFailShown = false;
    return m_context.dm->Conn();
}

void TSearchForm::Reinit()
{
    const CarvioTexts &texts = *m_context.texts;
    setWindowTitle(texts[CarvioText::SearchTitle]);
    // The grid shows every row again, or none: the box names no search.
    RE_Search->clear();
    if (Conn()) {
        m_searchable = true;
        BtnSearch->setEnabled(true);
        showTitle(CarvioText::SearchTitle, false);
        initGrid();
        return;
    }
    showTitle(hintFor(m_context.dm->access()), true);
    // The catalogue comes back when a build is done: the button stays then,
    // so that the next search reads it.
    const bool running = m_context.dm->access() == CatalogueDatabase::Access::BuildRunning;
    m_searchable = running;
    BtnSearch->setEnabled(running);
    if (running)
        initGrid();
}

void TSearchForm::showTitle(CarvioText text, bool hint)
{
    m_title = text;
    PanTitle->setText((*m_context.texts)[text], hint);
}

void TSearchForm::initGrid()
{
    const IniFile ini(m_context.settingsPath);
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i) {
        m_widthChosen[size_t(i)] = SearchSettings::chosenWidth(ini, i).has_value();
        m_context.dm->field(i)->setDisplayWidth(SearchSettings::width(ini, i));
    }
    applyColumnWidths();
    for (int i = 0; i < m_conditions.size(); ++i)
        m_conditions[i]->setChecked(SearchSettings::tick(ini, i));
}

// --- Language -------------------------------------------------------------------

void TSearchForm::ChangLanguage()
{
    if (!m_context.languages)
        return;
    const LanguageResult language = m_context.languages->openLanguageInForce();
    if (language.status != LanguageResult::Status::Applied)
        return;
    const CarvioTexts &texts = *m_context.texts;
    setWindowTitle(texts[CarvioText::SearchTitle]);
    // Without a database the title keeps telling why, in the new language.
    RzTitle->setText(texts[m_title]);
    // The current row's pop-up leads its entries with the new words.
    m_firmwareMenu->retext(firmwareTexts());

    const QString section = CarvioLanguage::kSearchSection;
    for (QWidget *control : PanSearch->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString text = language.caption(section, control->objectName());
        if (text.isEmpty())
            continue;
        if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(text);
        else if (auto *button = qobject_cast<QPushButton *>(control))
            button->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(control))
            group->setTitle(text);
    }
    if (const QStringList items = CarvioLanguage::conditionItems(language); !items.isEmpty()) {
        // The ticks go by position through the settings file: box i of the new
        // captions is ticked as box i was. Without a database the boxes show no
        // stored ticks, and the stored ones are not overwritten with them.
        IniFile ini(m_context.settingsPath);
        if (m_searchable) {
            for (int i = 0; i < m_conditions.size(); ++i)
                SearchSettings::writeTick(ini, i, m_conditions[i]->isChecked());
            ini.save(); // a settings file that cannot be written still carries them here
        }
        rebuildConditions(items);
        for (int i = 0; i < m_conditions.size(); ++i)
            m_conditions[i]->setChecked(SearchSettings::tick(ini, i, false));
    }
    // In the new language, with the conditions' new captions.
    showSearchStatus();
}

int TSearchForm::columnPixels(int characters) const
{
    // A digit's advance stands for the font's average character: a CJK font's
    // own average counts its ideographs and comes out twice as wide.
    const int unit = qMax(1, DBGrid1->fontMetrics().horizontalAdvance(u'0'));
    const int margins =
        2 * (DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, DBGrid1) + 1) + 1;
    return characters * unit + margins;
}

int TSearchForm::columnCharacters(int pixels) const
{
    const int unit = columnPixels(1) - columnPixels(0);
    return int(std::lround(double(pixels - columnPixels(0)) / unit));
}

void TSearchForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The window takes the frame's font when it is put in it: the unit changes.
    if (event->type() == QEvent::FontChange && DBGrid1) {
        DBGrid1->horizontalHeader()->setMinimumSectionSize(columnPixels(SearchSettings::kMinWidth));
        applyColumnWidths();
    }
}

void TSearchForm::applyColumnWidths()
{
    // The field keeps its width in characters, and closing stores that: a
    // column widened only for its title is stored at its field's built-in
    // width, which reads back as no choice, so it fits its title again in the
    // language and font of the next window.
    const QHeaderView *header = DBGrid1->horizontalHeader();
    m_applyingWidths = true;
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i) {
        int pixels = columnPixels(m_context.dm->field(i)->DisplayWidth());
        if (!m_widthChosen[size_t(i)])
            pixels = qMax(pixels, header->sectionSizeHint(i));
        DBGrid1->setColumnWidth(i, pixels);
    }
    m_applyingWidths = false;
}

void TSearchForm::columnResized(int column, int newSize)
{
    // Only the user's drags change a field's width; the view's own resets and
    // the widths set here do not.
    if (m_applyingWidths || column < 0 || column >= CatalogueSql::kFieldCount || newSize <= 0)
        return;
    const int width = qBound(SearchSettings::kMinWidth, columnCharacters(newSize), SearchSettings::kMaxWidth);
    m_widthChosen[size_t(column)] = true; // a title that does not fit it no longer widens it
    TField *field = m_context.dm->field(column);
    const QSignalBlocker quiet(field); // the column already has its size
    field->setDisplayWidth(width);
}

// --- Searching ----------------------------------------------------------------

std::array<bool, CatalogueSql::kConditionCount> TSearchForm::ticks() const
{
    // Boxes past the eighth stand for no column.
    std::array<bool, CatalogueSql::kConditionCount> t{};
    for (int i = 0; i < CatalogueSql::kConditionCount && i < m_conditions.size(); ++i)
        t[size_t(i)] = m_conditions[i]->isChecked();
    return t;
}

void TSearchForm::BtnSearchClick()
{
    m_readFailShown = false;
    const auto t = ticks();
    CatalogueDatabase *database = m_context.dm->FDConnection1();
    // Refused before it runs: the library would fail the search at its first row.
    if (!database->keywordFits(t, RE_Search->text())) {
        ErrorBox::show(this, m_context.texts->format(CarvioText::KeywordTooLongTxt,
                                                     QString::number(database->keywordLimit())));
        return;
    }
    // A build running (here the window takes no input then, so in another
    // program) is said rather than searched; one that put a new catalogue in
    // place, or one that has ended, gets the new catalogue read.
    if (BuildLock::isHeld(m_context.dm->databasePath()) || !database->isConnected() ||
        database->fileReplaced()) {
        if (!Conn()) {
            showTitle(hintFor(m_context.dm->access()), true);
            return;
        }
        showTitle(CarvioText::SearchTitle, false);
    }
    CatalogueQuery *query = m_context.dm->FDQuery1();
    if (!query->search(t, RE_Search->text())) {
        showQueryFailed();
        return;
    }
    // The box holds what the grid shows: the keyword as searched, or nothing
    // for every row (an empty keyword, or no condition ticked).
    if (RE_Search->text() != query->keyword())
        RE_Search->setText(query->keyword());
}

void TSearchForm::showSearchStatus()
{
    const CatalogueQuery *query = m_context.dm->FDQuery1();
    // A keyword typed, or conditions ticked, and not searched yet: the rows
    // are not theirs, and the status does not speak as if they were.
    const QString status = query->isActive() && !query->isResultOf(ticks(), RE_Search->text())
                               ? (*m_context.texts)[CarvioText::NotSearchedTxt]
                               : resultStatus();
    LabSearchStatus->setText(status);
    LabSearchStatus->setToolTip(status);
}

QString TSearchForm::resultStatus() const
{
    const CatalogueQuery *query = m_context.dm->FDQuery1();
    const CarvioTexts &texts = *m_context.texts;
    QString status;
    switch (query->state()) {
    case CatalogueQuery::State::Running:
        status = texts[CarvioText::SearchingTxt];
        break;
    case CatalogueQuery::State::Done:
        if (query->rowCount() == 0 && !query->keyword().isEmpty())
            status = texts.format(CarvioText::NotFoundTxt, {query->keyword(), searchedConditions()});
        else
            status = texts.format(CarvioText::FoundTxt, QString::number(query->rowCount()));
        break;
    case CatalogueQuery::State::Stopped: // a part of the rows: no count to tell
    case CatalogueQuery::State::Closed:
        break;
    }
    return status;
}

QString TSearchForm::searchedConditions() const
{
    const auto &searched = m_context.dm->FDQuery1()->ticks();
    QStringList captions;
    for (int i = 0; i < CatalogueSql::kConditionCount && i < m_conditions.size(); ++i) {
        // Without the blanks that pad the built-in captions.
        if (searched[size_t(i)])
            captions << AccessKeys::shown(m_conditions[i]->text()).trimmed();
    }
    return captions.join((*m_context.texts)[CarvioText::ListSepTxt]);
}

void TSearchForm::showQueryFailed()
{
    // The file went away or changed under the window: say so where the window
    // says it at start, and keep the button, so that a rebuilt database can be
    // searched and the ticks and widths are still kept at closing.
    showTitle(CarvioText::TitleHint, true);
}

void TSearchForm::keyPressEvent(QKeyEvent *event)
{
    // The search button is the window's default button: Enter searches from
    // the keyword box and the condition boxes, which pass the key on. The grid
    // keeps Enter for its current row.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        BtnSearch->click(); // does nothing while the button is disabled
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- Firmware hand-off from the current row ----------------------------------------

void TSearchForm::selectFirstRow()
{
    // Like a data set's cursor, a result has a current row from its first row on.
    CatalogueQuery *query = m_context.dm->FDQuery1();
    if (!DBGrid1->currentIndex().isValid() && query->rowCount() > 0)
        DBGrid1->setCurrentIndex(query->index(0, 0));
}

void TSearchForm::currentRowChanged()
{
    m_firmwareMenu->clear();
}

void TSearchForm::CreateFlashPopupMenu()
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid()) {
        m_firmwareMenu->clear();
        return;
    }
    m_firmwareMenu->build(m_context.dm->FDQuery1()->partNumber(current.row()), firmwareTexts());
}

FirmwareMenu::Texts TSearchForm::firmwareTexts() const
{
    const CarvioTexts &texts = *m_context.texts;
    return {texts[CarvioText::WriteTxt], texts[CarvioText::NoFirmwareTxt],
            texts[CarvioText::CheckingFirmwareTxt]};
}

void TSearchForm::PopItemClick(const QString &caption)
{
    if (const QString name = FlasherHandOff::popupName(caption); !name.isEmpty())
        m_context.launcher->LoadBurnix(m_context.burnixExecutable, name,
                                       m_context.dm->FDQuery1()->vehicle(DBGrid1->currentIndex().row()));
}

void TSearchForm::DBGrid1DblClick(const QModelIndex &index)
{
    if (m_context.burnixExecutable.isEmpty() || !index.isValid())
        return;
    // The row's texts are taken now: a new search may have replaced the rows
    // by the time the folder has been looked at.
    const CatalogueQuery *query = m_context.dm->FDQuery1();
    m_firmwareMenu->handOver(
        query->partNumber(index.row()), [this, vehicle = query->vehicle(index.row())](const QString &name) {
            if (!name.isEmpty())
                m_context.launcher->LoadBurnix(m_context.burnixExecutable, name, vehicle);
        });
}

// --- Closing --------------------------------------------------------------------

void TSearchForm::FormCloseQuery()
{
    // Without a database the window shows nothing of its own: what is stored stays.
    if (!m_searchable)
        return;
    IniFile ini(m_context.settingsPath);
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i)
        SearchSettings::writeWidth(ini, i, m_context.dm->field(i)->DisplayWidth());
    for (int i = 0; i < m_conditions.size(); ++i)
        SearchSettings::writeTick(ini, i, m_conditions[i]->isChecked());
    ini.save(); // a settings file that cannot be written only loses the widths and ticks
}

void TSearchForm::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    // Nothing shows the result any more: a search still running stops, and the
    // statement lets go of the file.
    m_context.dm->FDQuery1()->close();
    emit closing();
    event->accept();
}
