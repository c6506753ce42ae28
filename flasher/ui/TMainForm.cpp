/*
 * Builds the flasher's fixed-size window and ties its controls to a Flasher object, which holds
 * the state that the window shows. User actions travel from a widget's signal to a Flasher method,
 * partly through small slots wrapped in ErrorBox::guarded; Flasher::changed then runs refresh(),
 * which copies the state back into the widgets. The order in the constructor matters: the Flasher
 * must exist before the widgets are built and connected, and the widgets must exist before
 * refresh() or the language captions touch them. A file to flash can also come from outside,
 * through the first showEvent() or through MyMessage(), and both end in Flasher::handOff.
 */
#include "flasher/ui/TMainForm.h"

#include "common/JobCardPdf.h"
#include "common/QtTranslations.h"
#include "flasher/core/BurnixLanguage.h"
#include "flasher/core/Flasher.h"
#include "flasher/ui/Glyphs.h"
#include "flasher/ui/StatusLine.h"
#include "widgets/CaptionWalk.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/HelpView.h"
#include "widgets/JobCardPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The window's fixed client size: the designed 409 × 426, and one row more
// for the wheel's choice.
constexpr int kClientWidth = 409;
// The wheel's row adds 30 pixels to the designed height (426 + 30 = 456). The window cannot be
// resized, so a further row in the work area has to fit in this height or raise it.
constexpr int kClientHeight = 456;

// The object name doubles as the style sheet selector: a rule for "#RzPanelTop" paints that frame
// and is not inherited by the labels inside it.
QFrame *panel(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    CaptionWalk::mark(frame, CaptionWalk::Kind::Panel);
    return frame;
}

// Controls are made with their built-in captions, looked up by component name.

QLabel *label(const QString &name, QWidget *parent)
{
    // One name serves both as the key of the built-in caption and as the object name, so the two
    // cannot drift apart. LanguageSearch() later looks captions up by name as well.
    auto *l = new QLabel(burnixControlCaption(name), parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(burnixControlCaption(name), parent);
    b->setObjectName(name);
    return b;
}

QCheckBox *checkBox(const QString &name, QWidget *parent)
{
    auto *c = new QCheckBox(burnixControlCaption(name), parent);
    c->setObjectName(name);
    return c;
}

QGroupBox *groupBox(const QString &name, QWidget *parent)
{
    auto *g = new QGroupBox(burnixControlCaption(name), parent);
    g->setObjectName(name);
    g->setFlat(true);
    return g;
}

// The gradient runs from top to bottom, since only y changes between its two points. For example,
// "palette(light)" and "palette(button)" give a strip that is light at stop 0, its upper edge, and
// button-coloured at stop 1, its lower edge.
QString gradient(const char *from, const char *to)
{
    return QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
        .arg(QLatin1String(from), QLatin1String(to));
}

} // namespace

TMainForm::TMainForm(const QString &programFolder, const QString &settingsPath, QWidget *parent)
    : QWidget(parent), m_programFolder(programFolder), m_settingsPath(settingsPath),
      m_openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("TMainForm"));
    const BurnixSettings settings = BurnixSettings::read(settingsPath, programFolder);
    // buildWindow() below reads the texts of this object and connects widgets to it, so it has to
    // be made first.
    m_flasher = std::make_unique<Flasher>(settings);

    buildWindow();
    LabEMail->setText(settings.TPMSEmail);
    LabWelcome->setText(settings.Welcome);
    // The box starts unchecked and is already connected, so a saved "on" also reaches
    // Flasher::setAutoGen here.
    RCB_AutoGen->setChecked(settings.AutoGen);

    // Connected only after buildWindow(), because refresh() uses the widgets without checking for
    // null. Changes made before this point are picked up by the refresh() that ends the
    // constructor.
    connect(m_flasher.get(), &Flasher::changed, this, &TMainForm::refresh);
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setObjectName(QStringLiteral("HelpShortcut"));
    connect(help, &QShortcut::activated, this, &TMainForm::showHelp);
    // Runs before refresh(), which fills in the wheel names and the job card menu: those texts
    // come from Flasher::texts() and should be in the language chosen here.
    LanguageSearch();
    refresh();
}

// Defaulted here, where Flasher is a complete type, as deleting m_flasher requires.
TMainForm::~TMainForm() = default;

void TMainForm::showHelp()
{
    // The shop's guide at the flasher's part, in the language in force: one
    // window, brought forward again and turned to the language of the moment.
    const QString page = HelpView::pagePath(m_programFolder, QLocale());
    // A new viewer is not stored in m_help until its page has opened. When opening fails, the new
    // one is deleted again, while a viewer that was already on screen stays.
    HelpView *help = m_help ? m_help.data() : new HelpView(this);
    if (page.isEmpty() || !help->open(page, QStringLiteral("burnix"))) {
        if (!m_help)
            delete help;
        // The message names the page that would not open or, when no page was found, the path
        // where it was expected.
        const QString expected = HelpView::expectedPath(m_programFolder, QLocale());
        ErrorBox::show(this,
                       m_flasher->texts().format(BurnixText::HelpMissingTxt,
                                                 QDir::toNativeSeparators(page.isEmpty() ? expected : page)));
        return;
    }
    if (!m_help) {
        m_help = help;
        // The viewer is a child of this window, so the flag is what makes it a window of its own.
        // Closing it deletes it, which also clears m_help, and the next call then builds a fresh
        // one.
        help->setWindowFlag(Qt::Window);
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->resize(720, 640);
    }
    // Set on each call, not just for a new viewer, so that the title follows the language along
    // with the page.
    help->setWindowTitle(m_flasher->texts()[BurnixText::HelpTxt]);
    help->show();
    help->raise();
    help->activateWindow();
}

namespace {

// One asker is shared by all windows of the program. It is created empty on first use, and while
// it is empty saveJobCard() opens the normal file dialog.
TMainForm::SaveAsker &saveAsker()
{
    static TMainForm::SaveAsker asker;
    return asker;
}

} // namespace

// Replaces the file dialog of saveJobCard() for the whole program; an empty asker brings the
// dialog back.
void TMainForm::setSaveAsker(SaveAsker asker)
{
    saveAsker() = std::move(asker);
}

void TMainForm::printJobCard()
{
    // The labels are fetched at the moment of printing, so the card is in the language in force
    // and its title matches its body.
    const JobCard::Labels labels = m_flasher->texts().jobCardLabels();
    JobCardPrint::print(this, m_flasher->jobCard().html(labels), labels.title);
}

// Proposes a name made of the translated card name, a hyphen and the day in ISO form, such as
// "Card-" followed by year-month-day and ".pdf". The documents folder is proposed when it exists,
// the home folder otherwise.
void TMainForm::saveJobCard()
{
    const BurnixTexts &texts = m_flasher->texts();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString proposed =
        QDir(folder).filePath(texts[BurnixText::JobCardNameTxt] + u'-' +
                              QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".pdf"));
    const QString caption = texts[BurnixText::JobCardPdfTxt];
    const QString path =
        saveAsker() ? saveAsker()(this, caption, proposed)
                    : QFileDialog::getSaveFileName(this, caption, proposed, QStringLiteral("PDF (*.pdf)"));
    // An empty path means that the choice was cancelled; nothing is written and no message
    // appears.
    if (path.isEmpty())
        return;
    const JobCard::Labels labels = texts.jobCardLabels();
    QString why;
    // A failed write fills `why`, and the box shows it together with the path, so the user learns
    // which file failed and for what reason.
    if (!JobCardPdf::write(m_flasher->jobCard().html(labels), labels.title, path, &why))
        ErrorBox::show(this, texts.format(BurnixText::JobCardFailTxt, {QDir::toNativeSeparators(path), why}));
}

void TMainForm::buildWindow()
{
    setWindowTitle(m_flasher->texts()[BurnixText::Title]);
    QFont f = font();
    if (const QString family = Fonts::uiFamily(); !family.isEmpty())
        f.setFamily(family);
    // The size is in pixels, like the window's: a size in points would grow with the screen's
    // resolution setting while the client area stayed the same, and rows would no longer fit.
    f.setPixelSize(13);
    // Set before the strips are built, because they take this font as the base of their own and
    // the work area measures text widths and heights with it.
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);
    // Centres on the part of the screen that task bars leave free. With 1920 × 1040 free from the
    // origin, the centres are (959, 519) and (204, 227), so the window goes to (755, 292).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopStrip());
    layout->addWidget(buildTitleStrip());
    // The stretch gives the work area the height that the two strips and the status line leave.
    layout->addWidget(buildWorkArea(), 1);
    layout->addWidget(buildStatusLine());
}

QFrame *TMainForm::buildTopStrip()
{
    QFrame *top = panel(QStringLiteral("RzPanelTop"), this);
    top->setFixedHeight(22);
    top->setStyleSheet(QStringLiteral("#RzPanelTop {") + gradient("palette(button)", "palette(highlight)") +
                       u'}');
    LabWelcome = label(QStringLiteral("LabWelcome"), top);
    LabEMail = label(QStringLiteral("LabEMail"), top);
    for (QLabel *l : {LabWelcome, LabEMail}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setAttribute(Qt::WA_TranslucentBackground);
        // A QLabel has no clicked signal, so eventFilter() watches both labels and turns a mouse
        // release into a click.
        l->installEventFilter(this);
    }
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(LabWelcome, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(LabEMail, 0, Qt::AlignVCenter);
    return top;
}

QFrame *TMainForm::buildTitleStrip()
{
    QFrame *title = panel(QStringLiteral("RzPanel1"), this);
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("#RzPanel1 {") + gradient("palette(light)", "palette(button)") +
                         u'}');
    LabTitle = label(QStringLiteral("LabTitle"), title);
    LabTitle->setAlignment(Qt::AlignCenter);
    QFont f = LabTitle->font();
    f.setPixelSize(16);
    f.setBold(true);
    LabTitle->setFont(f);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(LabTitle);
    return title;
}

QFrame *TMainForm::buildWorkArea()
{
    QFrame *work = panel(QStringLiteral("RzPanel2"), this);
    // Every row must fit with all of it shown at once (the Admin buttons and
    // both progress bars) and with the longer captions of a language file.
    auto *column = new QVBoxLayout(work);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(2);
    const auto groupLayout = [](QLayout *l) {
        l->setContentsMargins(8, 2, 8, 4);
        l->setSpacing(3);
    };

    // 1. Firmware.
    GBSelectFir = groupBox(QStringLiteral("GBSelectFir"), work);
    RL_FirmwareFile = label(QStringLiteral("RL_FirmwareFile"), GBSelectFir);
    RL_FirmwareFile->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RL_FirmwareFile->setFrameShape(QFrame::Panel);
    RL_FirmwareFile->setFrameShadow(QFrame::Sunken);
    RL_FirmwareFile->setStyleSheet(QStringLiteral("background: #ffffe1; padding: 2px;"));
    // With the width ignored, a long firmware name cannot widen the row: the field takes what the
    // button leaves. As the text is aligned right, one that is too long loses its beginning and
    // keeps its end.
    RL_FirmwareFile->setMinimumWidth(10);
    RL_FirmwareFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    RBB_SelectFirmware = button(QStringLiteral("RBB_SelectFirmware"), GBSelectFir);
    RBB_SelectFirmware->setIcon(Glyphs::openFile());
    // These two edits and RL_FileName are hidden and in no layout, yet they still work: setting an
    // edit's text emits textChanged, and the slots connected below pass the text on to the
    // Flasher.
    RE_FirmwareParam = new QLineEdit(GBSelectFir);
    RE_FirmwareParam->setObjectName(QStringLiteral("RE_FirmwareParam"));
    RE_FirmwareFile = new QLineEdit(GBSelectFir);
    RE_FirmwareFile->setObjectName(QStringLiteral("RE_FirmwareFile"));
    RL_FileName = label(QStringLiteral("RL_FileName"), GBSelectFir);
    for (QWidget *hidden : {static_cast<QWidget *>(RE_FirmwareParam), static_cast<QWidget *>(RE_FirmwareFile),
                            static_cast<QWidget *>(RL_FileName)})
        hidden->hide();
    // The vehicle the firmware was handed over for, above it: text from the
    // catalogue, shown as it is and never read as markup; a long one ends in
    // "…" and its tooltip holds it whole.
    LabVehicle = new ElidedLabel(GBSelectFir);
    LabVehicle->setObjectName(QStringLiteral("LabVehicle"));
    LabVehicle->setTextFormat(Qt::PlainText);
    LabVehicle->hide();
    auto *fwColumn = new QVBoxLayout(GBSelectFir);
    groupLayout(fwColumn);
    auto *fwRow = new QHBoxLayout;
    fwRow->setSpacing(3);
    fwRow->addWidget(RL_FirmwareFile, 1);
    fwRow->addWidget(RBB_SelectFirmware);
    fwColumn->addWidget(LabVehicle);
    fwColumn->addLayout(fwRow);
    column->addWidget(GBSelectFir);

    // 2. Device identifier.
    GBDevID = groupBox(QStringLiteral("GBDevID"), work);
    LabOldID = label(QStringLiteral("LabOldID"), GBDevID);
    RE_OLDUID = label(QStringLiteral("RE_OLDUID"), GBDevID);
    RE_OLDUID->setAlignment(Qt::AlignCenter);
    RE_OLDUID->setFrameShape(QFrame::Panel);
    RE_OLDUID->setFrameShadow(QFrame::Sunken);
    RE_OLDUID->setStyleSheet(QStringLiteral("background: #ffffe1; padding: 2px;"));
    LabNewID = label(QStringLiteral("LabNewID"), GBDevID);
    RE_UID = new QLineEdit(GBDevID);
    RE_UID->setObjectName(QStringLiteral("RE_UID"));
    RE_UID->setAlignment(Qt::AlignCenter);
    QFont bold = RE_UID->font();
    bold.setBold(true);
    RE_UID->setFont(bold);
    RCB_AutoGen = checkBox(QStringLiteral("RCB_AutoGen"), GBDevID);
    RCB_UIDType = checkBox(QStringLiteral("RCB_UIDType"), GBDevID);
    RCB_UIDType->setChecked(true);
    RBB_Generate = button(QStringLiteral("RBB_Generate"), GBDevID);
    RBB_Generate->setIcon(Glyphs::generate());
    // The two identifiers get room for the longest decimal form (-2147483648);
    // the button goes below them so that translated check boxes keep their width.
    const int idWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("-2147483648")) + 16;
    RE_OLDUID->setMinimumWidth(idWidth);
    RE_UID->setMinimumWidth(idWidth);
    auto *idGrid = new QGridLayout(GBDevID);
    groupLayout(idGrid);
    idGrid->addWidget(LabOldID, 0, 0);
    idGrid->addWidget(RE_OLDUID, 0, 1);
    idGrid->addWidget(RCB_AutoGen, 0, 2);
    idGrid->addWidget(LabNewID, 1, 0);
    idGrid->addWidget(RE_UID, 1, 1);
    idGrid->addWidget(RCB_UIDType, 1, 2);
    // The sensor programmed last, beside the button: the identifier field
    // already proposes the next one.
    RL_LastSensor = new QLabel(GBDevID);
    RL_LastSensor->setObjectName(QStringLiteral("RL_LastSensor"));
    // A long sensor text must not widen the fixed window, so its width does not count in the
    // layout; refresh() puts the whole text in the tooltip too.
    RL_LastSensor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    idGrid->addWidget(RL_LastSensor, 2, 0, 1, 2);
    idGrid->addWidget(RBB_Generate, 2, 2);
    // The wheel the next sensor is for; it moves on by itself after each
    // programmed sensor and can be chosen at any time.
    LabWheel = label(QStringLiteral("LabWheel"), GBDevID);
    // Left empty here and filled by the first refresh(). Its entries follow the order of
    // WheelPosition::kAll, and both the connection below and refresh() rely on that to turn an
    // index into a wheel and back, so the list must not be sorted.
    RCB_Wheel = new QComboBox(GBDevID);
    RCB_Wheel->setObjectName(QStringLiteral("RCB_Wheel"));
    LabWheel->setBuddy(RCB_Wheel);
    idGrid->addWidget(LabWheel, 3, 0);
    idGrid->addWidget(RCB_Wheel, 3, 1);
    // The car's job card, printed or saved as a PDF, once a sensor was sent.
    RBB_JobCard = button(QStringLiteral("RBB_JobCard"), GBDevID);
    RBB_JobCard->setEnabled(false);
    // The actions get their texts in refresh(), which finds them by position: printing at 0, PDF
    // at 1. Adding or moving an action means changing the indexes there too.
    auto *card = new QMenu(RBB_JobCard);
    card->setObjectName(QStringLiteral("JobCardMenu"));
    card->addAction(QString(), this, &TMainForm::printJobCard)->setObjectName(QStringLiteral("JobCardPrint"));
    card->addAction(QString(), this, &TMainForm::saveJobCard)->setObjectName(QStringLiteral("JobCardPdf"));
    RBB_JobCard->setMenu(card);
    idGrid->addWidget(RBB_JobCard, 3, 2);
    idGrid->setColumnStretch(1, 1);
    column->addWidget(GBDevID);

    // 3. Flashing.
    GBFlash = groupBox(QStringLiteral("GBFlash"), work);
    RBB_ConnCom = button(QStringLiteral("RBB_ConnCom"), GBFlash);
    RBB_AutoProgram = button(QStringLiteral("RBB_AutoProgram"), GBFlash);
    RBB_ConnCom->setIcon(Glyphs::connectDevice());
    RBB_AutoProgram->setIcon(Glyphs::autoProgram());
    for (QPushButton *big : {RBB_ConnCom, RBB_AutoProgram}) {
        big->setIconSize(QSize(32, 32));
        big->setMinimumHeight(40);
    }
    RBB_AutoProgram->setEnabled(false);
    RBB_Write32B = button(QStringLiteral("RBB_Write32B"), GBFlash);
    RBB_CheckLib = button(QStringLiteral("RBB_CheckLib"), GBFlash);
    RBB_Program = button(QStringLiteral("RBB_Program"), GBFlash);
    // Hidden until the first showEvent(), which shows them when the Admin setting is on.
    for (QPushButton *small : {RBB_Write32B, RBB_CheckLib, RBB_Program}) {
        small->setEnabled(false);
        small->hide();
    }
    RCB_AutoProgram = checkBox(QStringLiteral("RCB_AutoProgram"), GBFlash);
    RCB_AutoProgram->hide();
    // Six columns let both rows fill the same width: two large buttons of three columns each,
    // above three small ones of two columns each.
    auto *flashGrid = new QGridLayout(GBFlash);
    groupLayout(flashGrid);
    flashGrid->addWidget(RBB_ConnCom, 0, 0, 1, 3);
    flashGrid->addWidget(RBB_AutoProgram, 0, 3, 1, 3);
    flashGrid->addWidget(RBB_Write32B, 1, 0, 1, 2);
    flashGrid->addWidget(RBB_CheckLib, 1, 2, 1, 2);
    flashGrid->addWidget(RBB_Program, 1, 4, 1, 2);
    column->addWidget(GBFlash);

    // Progress bars, hidden until an operation runs.
    const auto progressBar = [work](const QString &name, const QString &paneName, const QString &barName,
                                    QLabel *&pane, QProgressBar *&bar) {
        // `pane` and `bar` refer to the members passed in by the two calls below, so building the
        // frame also sets them. refresh() depends on both being set.
        QFrame *frame = new QFrame(work);
        frame->setObjectName(name);
        CaptionWalk::mark(frame, CaptionWalk::Kind::StatusBar);
        frame->setFrameShape(QFrame::StyledPanel);
        pane = label(paneName, frame);
        CaptionWalk::mark(pane, CaptionWalk::Kind::StatusPane);
        bar = new QProgressBar(frame);
        bar->setObjectName(barName);
        bar->setRange(0, 100);
        bar->setFormat(QStringLiteral("%p%"));
        bar->setAlignment(Qt::AlignCenter);
        // As high as the pane's text, like a status bar.
        bar->setFixedHeight(pane->sizeHint().height());
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(4, 0, 4, 0);
        row->addWidget(pane);
        row->addWidget(bar, 1);
        frame->hide();
        return frame;
    };
    RzStatusBar2 = progressBar(QStringLiteral("RzStatusBar2"), QStringLiteral("SPanDataSend"),
                               QStringLiteral("RzProgressStatus1"), SPanDataSend, RzProgressStatus1);
    RzStatusBar3 = progressBar(QStringLiteral("RzStatusBar3"), QStringLiteral("SPanFlashProgress"),
                               QStringLiteral("RzProgressStatus2"), SPanFlashProgress, RzProgressStatus2);
    column->addWidget(RzStatusBar2);
    column->addWidget(RzStatusBar3);
    // Takes up the spare height, so that the groups stay at the top when the bars appear and
    // disappear.
    column->addStretch(1);

    connect(RBB_SelectFirmware, &QPushButton::clicked, this, &TMainForm::RBB_SelectFirmwareClick);
    connect(RE_FirmwareParam, &QLineEdit::textChanged, this, &TMainForm::RE_FirmwareParamChange);
    connect(RE_FirmwareFile, &QLineEdit::textChanged, this, &TMainForm::RE_FirmwareFileChange);
    // The choice of signal decides whether refresh() feeds its own writes back to the Flasher.
    // textEdited, clicked and activated come from the user alone, so refresh() may set those
    // widgets freely. toggled and textChanged also fire when code sets the value, so refresh() has
    // to block them.
    connect(RE_UID, &QLineEdit::textEdited, m_flasher.get(), &Flasher::setUidText);
    connect(RCB_AutoGen, &QCheckBox::toggled, m_flasher.get(), &Flasher::setAutoGen);
    connect(RCB_UIDType, &QCheckBox::clicked, m_flasher.get(), &Flasher::setUidHex);
    connect(RBB_Generate, &QPushButton::clicked, m_flasher.get(), &Flasher::generateId);
    connect(RCB_Wheel, &QComboBox::activated, this,
            [this](int index) { m_flasher->setWheel(WheelPosition::kAll[size_t(index)]); });
    connect(RBB_ConnCom, &QPushButton::clicked, this, &TMainForm::RBB_ConnComClick);
    connect(RBB_AutoProgram, &QPushButton::clicked, this, &TMainForm::RBB_AutoProgramClick);
    connect(RBB_Write32B, &QPushButton::clicked, this, &TMainForm::RBB_Write32BClick);
    connect(RBB_CheckLib, &QPushButton::clicked, this, &TMainForm::RBB_CheckLibClick);
    connect(RBB_Program, &QPushButton::clicked, this, &TMainForm::RBB_ProgramClick);
    return work;
}

QFrame *TMainForm::buildStatusLine()
{
    RzStatusBar1 = new QFrame(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setFrameShape(QFrame::StyledPanel);
    RzGlyphStatus1 = label(QStringLiteral("RzGlyphStatus1"), RzStatusBar1);
    RSP_Msg = new StatusLine(RzStatusBar1);
    RzVersionInfoStatus1 = label(QStringLiteral("RzVersionInfoStatus1"), RzStatusBar1);
    RzVersionInfoStatus1->setText(QString::fromLatin1(kBurnixVersion));
    auto *row = new QHBoxLayout(RzStatusBar1);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(RzGlyphStatus1);
    // StatusLine ignores its size hint, so it gets the width between the lamp and the version and
    // shortens the message to fit; a long message cannot push the version out.
    row->addWidget(RSP_Msg, 1);
    row->addWidget(RzVersionInfoStatus1);
    return RzStatusBar1;
}

// Brings the widgets in line with the Flasher. It runs on each change and may run while the user
// is typing, so it must not send values back to the Flasher or disturb a field that is already
// right.
void TMainForm::refresh()
{
    const Flasher &f = *m_flasher;
    RSP_Msg->setMessage(f.lastMessage(), f.lastMessageIsFailure(), f.messageNote(), f.messageDetail());

    // Without the blockers, setText() would emit textChanged and call setFirmwareParam and
    // setFirmwareFile from inside the refresh. They last until the function returns.
    const QSignalBlocker b1(RE_FirmwareParam), b2(RE_FirmwareFile);
    RE_FirmwareParam->setText(f.firmwareParam());
    RE_FirmwareFile->setText(f.firmwareFile());
    RL_FirmwareFile->setText(f.firmwareLabel());
    RL_FirmwareFile->setToolTip(f.firmwareHint());
    RL_FirmwareFile->setEnabled(f.FirmwareLoaded()); // greyed: nothing loaded
    RL_FileName->setText(f.fileNameLabel());
    const QString vehicle = f.vehicleLabel();
    LabVehicle->setFullText(vehicle);
    LabVehicle->setVisible(!vehicle.isEmpty());

    RE_OLDUID->setText(f.oldUidText());
    // setText() moves the cursor to the end and drops the selection. Comparing first lets the user
    // type in the middle of an identifier without the cursor jumping after each key.
    if (RE_UID->text() != f.uidText())
        RE_UID->setText(f.uidText());
    if (RCB_AutoGen->isChecked() != f.autoGen()) {
        const QSignalBlocker b(RCB_AutoGen);
        RCB_AutoGen->setChecked(f.autoGen());
    }
    RCB_UIDType->setChecked(f.uidHex());
    RCB_AutoProgram->setChecked(f.chain());

    RBB_AutoProgram->setEnabled(f.autoProgramEnabled());
    RBB_Write32B->setEnabled(f.write32BEnabled());
    RBB_CheckLib->setEnabled(f.checkLibEnabled());
    RBB_Program->setEnabled(f.programEnabled());

    RzStatusBar2->setVisible(f.downloadBarVisible());
    RzProgressStatus1->setValue(f.downloadPercent());
    showOutcome(RzProgressStatus1, f.downloadFailed());
    RzStatusBar3->setVisible(f.programBarVisible());
    // A failed run's bar is empty: the device's last percentage is no result.
    RzProgressStatus2->setValue(f.programFailed() ? 0 : f.programPercent());
    showOutcome(RzProgressStatus2, f.programFailed());
    // The names come as one comma-separated text and are matched to the wheels by position. With a
    // list of only two names, positions 0 and 1 take them, trimmed, and position 2 shows its code.
    const QStringList wheels = f.texts()[BurnixText::WheelNamesTxt].split(u',');
    for (int i = 0; i < int(WheelPosition::kAll.size()); ++i) {
        // A language file's list that is short keeps the wheel's code.
        const QString name =
            i < wheels.size() ? wheels.at(i).trimmed() : WheelPosition::code(WheelPosition::kAll[size_t(i)]);
        // The first refresh adds the entries; later ones rename an entry only when its text
        // differs, so the selection survives a change of language.
        if (i >= RCB_Wheel->count())
            RCB_Wheel->addItem(name);
        else if (RCB_Wheel->itemText(i) != name)
            RCB_Wheel->setItemText(i, name);
    }
    RBB_JobCard->setEnabled(f.hasJobCard());
    const QList<QAction *> cardActions = RBB_JobCard->menu()->actions();
    cardActions.at(0)->setText(f.texts()[BurnixText::JobCardPrintTxt]);
    cardActions.at(1)->setText(f.texts()[BurnixText::JobCardPdfTxt]);
    // Comes after the filling, since the index must exist by then and adding the first entry to an
    // empty box selects it. Neither step emits activated, so the Flasher's wheel is not changed
    // from here.
    if (RCB_Wheel->currentIndex() != WheelPosition::index(f.wheel()))
        RCB_Wheel->setCurrentIndex(WheelPosition::index(f.wheel()));
    RL_LastSensor->setText(f.lastSensorText());
    RL_LastSensor->setToolTip(f.lastSensorText());
    RzGlyphStatus1->setPixmap(f.DeviceConnected() ? Glyphs::connected() : Glyphs::notConnected());
    RzGlyphStatus1->setToolTip(f.lampHint());
}

void TMainForm::showOutcome(QProgressBar *bar, bool failed)
{
    // A failed run's bar says so in red, in place of a percentage that could
    // be read as done.
    const QString format = failed ? m_flasher->texts()[BurnixText::FailTxt] : QStringLiteral("%p%");
    // The format also serves as the record of the outcome shown. Most refreshes change nothing
    // here, and returning early spares the bar a new style sheet each time. When a new run follows
    // a failed one, the formats differ, and both the text and the red are reset.
    if (bar->format() == format)
        return;
    bar->setFormat(format);
    bar->setStyleSheet(failed ? QStringLiteral("QProgressBar { color: red; }") : QString());
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events also arrive when a minimised window is restored; what follows belongs to the
    // first one.
    if (m_shownOnce)
        return;
    // Set before the handover, so that a show event arriving while handOff runs returns above and
    // the start argument is handed over once.
    m_shownOnce = true;
    if (!m_startArgument.isEmpty())
        ErrorBox::guarded(this, [&] { m_flasher->handOff(m_startArgument, m_startVehicle); });
    const bool admin = m_flasher->settings().Admin;
    for (QPushButton *b : {RBB_Write32B, RBB_CheckLib, RBB_Program})
        b->setVisible(admin);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    QString error;
    // Stores the state of the check box in the same settings file that the constructor read, so
    // the next start begins with it.
    if (!BurnixSettings::writeAutoGen(m_settingsPath, RCB_AutoGen->isChecked(), &error))
        ErrorBox::show(this, error);
    // The window closes all the same: a setting that could not be saved is
    // reported, and keeping the shop's window open would not save it either.
    event->accept();
}

// Brings the window to the front and takes over the argument, if there is one. Without an argument
// the loaded firmware is left alone. An argument that is present but empty is still passed to
// handOff, unlike the start argument in showEvent(), which is skipped when empty.
void TMainForm::MyMessage(const std::optional<QString> &argument, const QString &vehicle)
{
    // Clears just the minimised state and keeps the others: a window minimised from the maximised
    // state comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // On a window that was not shown before, this runs showEvent() at once, so the start's own
    // argument is handed over before the one that came with this call.
    show();
    raise();
    activateWindow();
    // A box that waits for an answer stays in front of the window it blocks.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
    if (argument)
        ErrorBox::guarded(this, [&] { m_flasher->handOff(*argument, vehicle); });
}

// Called for text set by code as well as for typed text, because textChanged covers both. The
// writes of refresh() do not arrive here, as it blocks the signal.
void TMainForm::RE_FirmwareParamChange(const QString &text)
{
    ErrorBox::guarded(this, [&] { m_flasher->setFirmwareParam(text); });
}

void TMainForm::RE_FirmwareFileChange(const QString &text)
{
    ErrorBox::guarded(this, [&] { m_flasher->setFirmwareFile(text); });
}

void TMainForm::RBB_ConnComClick()
{
    ErrorBox::guarded(this, [&] { m_flasher->RBB_ConnComClick(); });
}

// Starts the download through the same Flasher method as RBB_Write32BClick() and differs only in
// the flag it passes.
void TMainForm::RBB_AutoProgramClick()
{
    ErrorBox::guarded(this, [&] { m_flasher->startDownload(true); });
}

void TMainForm::RBB_Write32BClick()
{
    ErrorBox::guarded(this, [&] { m_flasher->startDownload(false); });
}

void TMainForm::RBB_CheckLibClick()
{
    ErrorBox::guarded(this, [&] { m_flasher->startCheck(); });
}

void TMainForm::RBB_ProgramClick()
{
    ErrorBox::guarded(this, [&] { m_flasher->startProgram(); });
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left button released over the label it was pressed on.
    const auto *mouse =
        event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent *>(event) : nullptr;
    // Qt sends the release to the label that took the press, even when the pointer has left it, so
    // the position has to be checked. On a label 100 pixels wide, a release at x = 120 is no
    // click. The position is relative to the label, as is rect().
    if (mouse && mouse->button() == Qt::LeftButton && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint())) {
        if (watched == LabWelcome)
            LabWelcomeClick();
        else if (watched == LabEMail)
            LabEMailClick();
    }
    // The event is passed on whether or not it counted as a click, so the labels still handle
    // their own mouse events.
    return QWidget::eventFilter(watched, event);
}

void TMainForm::LabWelcomeClick()
{
    // With an empty address a click does nothing. m_openUrl is set by the constructor to open the
    // page with the desktop's own handler.
    if (const QUrl page = m_flasher->settings().welcomePageUrl(); !page.isEmpty())
        m_openUrl(page);
}

void TMainForm::LabEMailClick()
{
    if (const QUrl page = m_flasher->settings().chatPageUrl(); !page.isEmpty())
        m_openUrl(page);
}

void TMainForm::RBB_SelectFirmwareClick()
{
    // Opens in the Firmware folder beside the program's other files. The dialog is built by hand,
    // as the static helper functions give no access to its object name or default suffix.
    QFileDialog dialog(this, m_flasher->texts()[BurnixText::SelFirmware],
                       QDir(m_programFolder).filePath(QStringLiteral("Firmware")));
    dialog.setObjectName(QStringLiteral("RzOpenDialog1"));
    dialog.setNameFilters({QStringLiteral("*.tphe (*.tphe)"),
                           m_flasher->texts()[BurnixText::AllFilesTxt] + QStringLiteral(" (*)")});
    // A name typed without a suffix gets this one: "abc" becomes "abc.tphe".
    dialog.setDefaultSuffix(QStringLiteral("tphe"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    ErrorBox::guarded(this, [&] { m_flasher->chooseFirmware(path); });
}

// Applies the language named in the settings to a window that is already built. When no language
// is chosen, or its file is missing, it returns early and the title and captions stay as they were
// built.
void TMainForm::LanguageSearch()
{
    const BurnixLanguageResult result =
        BurnixLanguage::LanguageSearch(m_programFolder, m_flasher->settings().Language, m_flasher->texts());
    // Qt's own texts (the boxes' buttons, the file dialog) and the dates follow
    // the language applied, the built-in Chinese otherwise; before any box shows.
    QtTranslations::use(result.locale, m_programFolder);
    switch (result.status) {
    case BurnixLanguageResult::Status::NoneChosen:
        return;
    case BurnixLanguageResult::Status::FileMissing: {
        ErrorBox::show(this, m_flasher->texts()[BurnixText::ResFileMiss], QMessageBox::Yes);
        return;
    }
    case BurnixLanguageResult::Status::Applied:
        break;
    }
    // A version mismatch is reported in the status line but does not stop the file from being
    // used: the title and captions below are applied all the same.
    if (result.versionMismatch)
        m_flasher->ShowMsg(m_flasher->texts()[BurnixText::ResFileInva], true);
    setWindowTitle(result.title);
    CaptionWalk::apply(this, [&result](const QString &name) { return result.caption(name); });
}
