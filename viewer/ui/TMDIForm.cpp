#include "viewer/ui/TMDIForm.h"

#include "common/CodePage.h"
#include "common/DirListing.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/CarvioContext.h"
#include "viewer/core/CarvioVersion.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/TDM.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/DatabaseBuild.h"
#include "viewer/ui/FootBar.h"
#include "viewer/ui/GroupBar.h"
#include "viewer/ui/KeyStates.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/TAboutForm.h"
#include "viewer/ui/TSearchForm.h"
#include "viewer/ui/TShowForm.h"
#include "viewer/ui/ToolGlyphs.h"
#include "viewer/ui/WelcomeBrowser.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 880;
constexpr int kHeight = 623;
constexpr int kScanDelayMs = 100;
constexpr int kLampIntervalMs = 250;

const char *const kMenuSection = "CarvioMDIMenu";
const char *const kToolSection = "CarvioMDITool";
const char *const kToolHintSection = "CarvioMDIToolHint";
const char *const kCategory = "category";

// Each action with the menu item that carries its caption and hint, its
// shortcut and category.
struct ActionSpec
{
    const char *name;
    const char *menuItem;
    QKeySequence::StandardKey standardKey;
    const char *shortcut;
    const char16_t *category;
};

// clang-format off
const ActionSpec kActions[] = {
    {"ZB_CreatDataBase",      "MenuDataCollation",    QKeySequence::UnknownKey, "Ctrl+O", u"资料库"},
    {"Carvio",                "MenuBrowse",           QKeySequence::UnknownKey, "",       u""},
    {"TpmsSearch",            "MenuSearch",           QKeySequence::UnknownKey, "",       u""},
    {"Exit1",                 "MenuExit",             QKeySequence::UnknownKey, "",       u""},
    {"BZ_Help",               "MenuHelpList",         QKeySequence::UnknownKey, "F1",     u"帮助"},
    {"BZ_UserSurvey",         "MenuUserSurvey",       QKeySequence::UnknownKey, "",       u"帮助"},
    {"BZ_OperationLog",       "MenuLog",              QKeySequence::UnknownKey, "",       u"帮助"},
    {"BZ_About",              "MenuAbout",            QKeySequence::UnknownKey, "",       u"帮助"},
    {"WindowCascade1",        "MenuCascade",          QKeySequence::UnknownKey, "",       u"Window"},
    {"WindowTileHorizontal1", "MenuTileHorizontally", QKeySequence::UnknownKey, "",       u"Window"},
    {"WindowTileVertical1",   "MenuTileVertically",   QKeySequence::UnknownKey, "",       u"Window"},
    {"WindowMinimizeAll1",    "MenuMinimizeAll",      QKeySequence::UnknownKey, "",       u"Window"},
    {"WindowArrange1",        "MenuArrange",          QKeySequence::UnknownKey, "",       u"Window"},
    {"WindowClose1",          "MenuClose",            QKeySequence::UnknownKey, "",       u"Window"},
};
// clang-format on

const char *const kWindowActions[] = {"WindowCascade1",     "WindowTileHorizontal1", "WindowTileVertical1",
                                      "WindowMinimizeAll1", "WindowArrange1",        "WindowClose1"};

QString menuCaption(const char *name)
{
    return builtInCaption(kMenuSection, name);
}

// A menu item that carries an action: it shows the action's state and runs
// it, while keeping a caption of its own that a language file can replace.
QAction *itemFor(QAction *action, const char *name, QObject *parent)
{
    auto *item = new QAction(action->text(), parent);
    item->setObjectName(QLatin1String(name));
    // The hint is the item's own from here on, as its caption is: a language
    // file replaces it by the item's name.
    item->setStatusTip(action->statusTip());
    item->setToolTip(action->toolTip());
    const auto follow = [item, action] {
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setShortcut(action->shortcut());
        item->setIcon(action->icon());
    };
    follow();
    QObject::connect(action, &QAction::changed, item, follow);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    // The shortcut belongs to the action alone, so that it fires once.
    item->setShortcutContext(Qt::WidgetShortcut);
    return item;
}

QAction *separator(const char *name, QObject *parent)
{
    auto *s = new QAction(parent);
    s->setObjectName(QLatin1String(name));
    s->setSeparator(true);
    return s;
}

QLabel *pane(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The stored window placement: current user, Software/Temp/<title>, group
// <window>FormState, the values the shop's Windows program kept there.
QSettings placementStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Temp"),
                     QStringLiteral("Carvio"));
}

const QString kPlacementGroup = QStringLiteral("MDIFormFormState");

} // namespace

// The pictures live in the window library, which a static link may leave out
// unless something names them; outside any namespace, as the macro wants.
static void loadCarvioPictures()
{
    Q_INIT_RESOURCE(carvio);
}

TMDIForm::TMDIForm(const QString &programFolder, const QString &settingsPath, QWidget *parent)
    : QMainWindow(parent),
      // The database is named after the executable, beside the catalogue.
      m_context(new CarvioContext(programFolder, settingsPath,
                                  QFileInfo(QCoreApplication::applicationFilePath()).fileName())),
      m_programFolder(m_context->programFolder()), m_settingsPath(m_context->settingsPath()),
      m_settings(m_context->settings()), m_texts(m_context->texts()), m_catalogue(m_context->catalogue())
{
    loadCarvioPictures();
    setObjectName(QStringLiteral("MDIForm"));
    FormCreate();
    // Owned from here on, after the window's parts: the search grid lets go of
    // the data module's query before the data module goes.
    m_context->setParent(this);
    m_dm = m_context->DM();
    m_build = new DatabaseBuild(m_dm, &m_texts, {StatusBar, Rsp_Txt, Rsp_Sheet, Rsp_Progress}, this);
    connect(m_build, &DatabaseBuild::finished, this, [this](const CatalogueBuild::Result &result) {
        setInputLocked(false);
        if (m_closeAfterBuild) {
            // Stopped on the way out: nothing more to tell; the old catalogue stays.
            emit databaseBuildFinished(result.built(), result.rows);
            close();
            return;
        }
        if (const QString message = CatalogueBuild::message(result, m_texts); !message.isEmpty()) {
            if (result.outcome == CatalogueBuild::Result::Outcome::CannotCreate)
                ErrorBox::show(this, message, QMessageBox::Yes);
            else
                ErrorBox::show(this, message);
        }
        // Also after a failure: the search window shows the new data, the old
        // data that was kept, or its hint.
        for (QMdiSubWindow *child : m_mdi->subWindowList()) {
            if (auto *form = qobject_cast<TSearchForm *>(child->widget())) {
                child->show();
                form->Reinit();
            }
        }
        emit databaseBuildFinished(result.built(), result.rows);
    });
}

TMDIForm::~TMDIForm()
{
    // The children close as the client area goes, after this window has
    // stopped being a TMDIForm: nothing of it may hear of that.
    if (m_mdi)
        m_mdi->disconnect(this);
    // A build's worker uses the data module: it ends before anything goes.
    delete m_build;
    if (!m_lockedActions.isEmpty()) // the window went while it was locked
        QApplication::restoreOverrideCursor();
}

// --- Creation ---------------------------------------------------------------

void TMDIForm::FormCreate()
{
    setWindowTitle(m_texts[CarvioText::Title]);
    resize(kWidth, kHeight);
    QFont f = font();
    if (const QString family = Fonts::uiFamily(); !family.isEmpty())
        f.setFamily(family);
    setFont(f);

    // The client area with the welcome page over it; the page stays out of
    // sight until it has loaded.
    m_welcome = new WelcomePage(this);
    m_welcome->setProgramFolder(m_programFolder);
    m_mdi = new QMdiArea;
    m_mdi->setObjectName(QStringLiteral("ClientArea"));
    m_mdi->setBackground(QPixmap(QStringLiteral(":/carvio/background.png")));
    // A page that finishes loading behind an open child waits for the last one to close.
    m_welcome->setOpenChildren([this] { return childCount(); });
    // The web engine where it can start here, else the rich-text browser.
    WebBrowser1 = WelcomeBrowser::make(*m_welcome, &m_webEngine);
    auto *client = new QWidget;
    auto *stack = new QGridLayout(client);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_mdi, 0, 0);
    stack->addWidget(WebBrowser1, 0, 0);

    buildActions();
    buildMenu();
    buildToolbar();
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("NavigatorSplitter"));
    m_splitter->addWidget(buildNavigator());
    m_splitter->addWidget(client);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    // The user's width is kept for the next time the panel is shown.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (RzSizePanel1->isVisible())
            m_navigatorWidth = RzSizePanel1->width();
    });
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_splitter, 1);
    setCentralWidget(central);
    buildStatusBars();
    StatusBar->setParent(central); // over the foot of the client area and the navigator

    // The settings, the welcome text at once.
    stsWelcome->setText(m_settings.Welcome);
    stsWelcome->setToolTip(m_settings.Welcome); // a long text is cut by the clock pane

    // The languages beside the program, the saved one applied.
    m_languages =
        new LanguageMenu({this, menuBar(), MenuLng, tMToolbar, LabMarketClassSelect, m_mdi, m_context}, this);
    // Without its web engine the welcome page says why in the status bar, in
    // the language in force.
    connect(m_languages, &LanguageMenu::languageApplied, this, &TMDIForm::showWebEngineVerdict);
    m_languages->LanguageSearch(m_settings.Language);
    showWebEngineVerdict();

    // A Logo.Jpg beside the program takes the built-in logo's place when it is a
    // picture that can be read; anything else keeps the built-in one.
    QPixmap logo(QStringLiteral(":/carvio/logo.png"));
    if (const QString path = DirListing::findFile(m_programFolder, QStringLiteral("Logo.Jpg"));
        !path.isEmpty()) {
        QImageReader reader(path, "jpeg");
        if (const QImage image = reader.read(); !image.isNull())
            logo = QPixmap::fromImage(image);
    }
    ImageLogo->setPixmap(logo);

    // About only when its picture is there at start.
    action("BZ_About")
        ->setEnabled(!DirListing::findFile(m_programFolder, QStringLiteral("Carvio.dat")).isEmpty());

    // Burnix: the firmware hand-off is offered only when its executable is there.
    m_burnixFlag = FlasherHandOff::BurnixIsExist(m_settings.BurnixPath, m_settings.BurnixExe, m_programFolder,
                                                 &m_burnixExecutable);
    // A Burnix that cannot start or ends at once with an error is said here;
    // the window goes on meanwhile.
    m_launcher = new BurnixLauncher(this);
    connect(m_launcher, &BurnixLauncher::handOffFailed, this,
            [this](const QString &program, const QString &firmware, const HandOffFailure &failure) {
                ErrorBox::show(this, handOffMessage(m_texts, program, firmware, failure));
            });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(kScanDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TMDIForm::Timer1Timer);

    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TMDIForm::updateWindowActions);
    updateWindowActions();
}

void TMDIForm::buildActions()
{
    for (const ActionSpec &entry : kActions) {
        auto *a = new QAction(menuCaption(entry.menuItem), this);
        a->setObjectName(QLatin1String(entry.name));
        const QString hint = builtInCaption("CarvioMDIMenuHint", entry.menuItem);
        a->setToolTip(hint.isEmpty() ? a->text().remove(u'&') : hint);
        a->setStatusTip(hint);
        if (*entry.shortcut)
            a->setShortcut(QKeySequence(QLatin1String(entry.shortcut)));
        a->setProperty(kCategory, QString::fromUtf16(entry.category));
        addAction(a); // shortcuts work wherever the focus is in the window
    }
    action("ZB_CreatDataBase")->setIcon(ToolGlyphs::rebuild());
    action("Carvio")->setIcon(ToolGlyphs::browse());
    action("TpmsSearch")->setIcon(ToolGlyphs::search());
    action("BZ_About")->setIcon(ToolGlyphs::about());
    action("Exit1")->setIcon(ToolGlyphs::exit());

    action("BZ_About")->setEnabled(false);
    action("BZ_UserSurvey")->setVisible(false);
    action("BZ_OperationLog")->setEnabled(false); // nothing behind it
    // F1 is taken and does nothing: there is no help file.
    connect(action("ZB_CreatDataBase"), &QAction::triggered, this, &TMDIForm::ZB_CreatDataBaseExecute);
    connect(action("TpmsSearch"), &QAction::triggered, this, &TMDIForm::TpmsSearchExecute);
    connect(action("Carvio"), &QAction::triggered, this, &TMDIForm::CarvioExecute);
    connect(action("Exit1"), &QAction::triggered, this, &TMDIForm::Exit1Execute);
    connect(action("BZ_About"), &QAction::triggered, this, &TMDIForm::BZ_AboutExecute);
    connect(action("WindowCascade1"), &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
    connect(action("WindowTileHorizontal1"), &QAction::triggered, this,
            [this] { tileChildren(Qt::Horizontal); });
    connect(action("WindowTileVertical1"), &QAction::triggered, this, [this] { tileChildren(Qt::Vertical); });
    connect(action("WindowMinimizeAll1"), &QAction::triggered, this, [this] {
        for (QMdiSubWindow *w : m_mdi->subWindowList())
            w->showMinimized();
    });
    connect(action("WindowArrange1"), &QAction::triggered, this, &TMDIForm::arrangeIcons);
    connect(action("WindowClose1"), &QAction::triggered, this, &TMDIForm::WindowClose1Execute);
}

QAction *TMDIForm::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TMDIForm::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto menu = [bar](const char *name) {
        QMenu *m = bar->addMenu(menuCaption(name));
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    const auto item = [this](QMenu *m, const char *actionName, const char *itemName) {
        m->addAction(itemFor(action(actionName), itemName, m));
    };

    QMenu *model = menu("MenuModelData");
    item(model, "ZB_CreatDataBase", "MenuDataCollation");
    model->addAction(separator("N1", model));
    item(model, "Carvio", "MenuBrowse");
    item(model, "TpmsSearch", "MenuSearch");
    model->addAction(separator("N4", model));
    item(model, "Exit1", "MenuExit");

    QMenu *help = menu("MenuHelp");
    MenuLng = help->addMenu(menuCaption("MenuLng"));
    MenuLng->setObjectName(QStringLiteral("MenuLng"));
    MenuLng->menuAction()->setObjectName(QStringLiteral("MenuLng"));
    MenuLng->menuAction()->setEnabled(false); // until a language file is found
    item(help, "BZ_Help", "MenuHelpList");
    item(help, "BZ_UserSurvey", "MenuUserSurvey");
    item(help, "BZ_OperationLog", "MenuLog");
    help->addAction(separator("N20", help));
    item(help, "BZ_About", "MenuAbout");

    MenuWin = menu("MenuWin");
    auto *top = new QAction(menuCaption("MenuTop"), MenuWin);
    top->setObjectName(QStringLiteral("MenuTop"));
    top->setCheckable(true);
    connect(top, &QAction::triggered, this, &TMDIForm::MenuTopClick);
    MenuWin->addAction(top);
    MenuWin->addAction(separator("N6", MenuWin));
    item(MenuWin, "WindowCascade1", "MenuCascade");
    item(MenuWin, "WindowTileHorizontal1", "MenuTileHorizontally");
    item(MenuWin, "WindowTileVertical1", "MenuTileVertically");
    item(MenuWin, "WindowMinimizeAll1", "MenuMinimizeAll");
    item(MenuWin, "WindowArrange1", "MenuArrange");
    MenuWin->addAction(separator("N7", MenuWin));
    item(MenuWin, "WindowClose1", "MenuClose");
    // The open child windows follow, listed afresh each time the menu opens.
    connect(MenuWin, &QMenu::aboutToShow, this, &TMDIForm::rebuildWindowList);
}

void TMDIForm::buildToolbar()
{
    tMToolbar = new QToolBar(this);
    tMToolbar->setObjectName(QStringLiteral("tMToolbar"));
    tMToolbar->setMovable(false);
    tMToolbar->setFloatable(false);
    tMToolbar->setFixedHeight(60);
    tMToolbar->setIconSize(QSize(32, 32));
    tMToolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, tMToolbar);

    auto *logoPanel = new QFrame(tMToolbar);
    logoPanel->setObjectName(QStringLiteral("RLogoPanel"));
    logoPanel->setFixedSize(181, 56);
    ImageLogo = new QLabel(logoPanel);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setScaledContents(true);
    ImageLogo->setGeometry(0, 0, 181, 56);
    tMToolbar->addWidget(logoPanel);

    const auto button = [this](const char *name, const char *actionName) {
        QAction *a = action(actionName);
        auto *b = new QToolButton(tMToolbar);
        b->setObjectName(QLatin1String(name));
        b->setText(builtInCaption(kToolSection, name));
        b->setToolTip(builtInCaption(kToolHintSection, name));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(60, 56);
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        const auto follow = [b, a] {
            b->setEnabled(a->isEnabled());
            b->setIcon(a->icon());
        };
        follow();
        connect(a, &QAction::changed, b, follow);
        connect(b, &QToolButton::clicked, a, [a] { a->trigger(); });
        tMToolbar->addWidget(b);
    };
    button("ToolBrowse", "Carvio");
    button("ToolSearch", "TpmsSearch");
    QAction *spacer = tMToolbar->addSeparator();
    spacer->setObjectName(QStringLiteral("RzSpacer1"));
    button("ToolAbout", "BZ_About");
    button("ToolExit", "Exit1");
}

QWidget *TMDIForm::buildNavigator()
{
    RzSizePanel1 = new QFrame;
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    RzSizePanel1->setMinimumWidth(80);
    auto *title = new QFrame(RzSizePanel1);
    title->setObjectName(QStringLiteral("RzPanel2"));
    LabMarketClassSelect = pane("LabMarketClassSelect", menuCaption("LabMarketClassSelect"), title);
    cbxDirName = new QComboBox(title);
    cbxDirName->setObjectName(QStringLiteral("cbxDirName"));
    auto *titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(4, 4, 4, 4);
    titleColumn->addWidget(LabMarketClassSelect);
    titleColumn->addWidget(cbxDirName);
    RzGroupBar1 = new GroupBar(RzSizePanel1);
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    connect(RzGroupBar1, &GroupBar::itemClicked, this, &TMDIForm::GroupItemsClick);
    connect(cbxDirName, &QComboBox::activated, this, &TMDIForm::cbxDirNameChange);
    auto *column = new QVBoxLayout(RzSizePanel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title);
    column->addWidget(RzGroupBar1, 1);
    RzSizePanel1->hide();
    return RzSizePanel1;
}

void TMDIForm::buildStatusBars()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("sbrMain"));
    bar->setSizeGripEnabled(true);
    stsWelcome = pane("stsWelcome", {}, bar);
    // A long reason ends in "…" rather than pushing the other panes away.
    stsWebEngine = new ElidedLabel(bar);
    stsWebEngine->setObjectName(QStringLiteral("stsWebEngine"));
    stsWebEngine->hide();
    RzClockStatus1 = pane("RzClockStatus1", {}, bar);
    RzClockStatus1->setAlignment(Qt::AlignCenter);
    RzClockStatus1->setFixedWidth(198);
    RzKeyStatus1 = pane("RzKeyStatus1", QStringLiteral("CAPS"), bar);
    RzKeyStatus2 = pane("RzKeyStatus2", QStringLiteral("NUM"), bar);
    RzKeyStatus3 = pane("RzKeyStatus3", QStringLiteral("SCRL"), bar);
    RzVersionInfoStatus1 =
        pane("RzVersionInfoStatus1", QStringLiteral("Version %1").arg(QLatin1String(Carvio::kProductVersion)),
             bar);
    for (QLabel *l : {RzKeyStatus1, RzKeyStatus2, RzKeyStatus3})
        l->setAlignment(Qt::AlignCenter);
    bar->addWidget(stsWelcome);
    bar->addWidget(stsWebEngine, 1);
    bar->addWidget(RzClockStatus1);
    for (QLabel *l : {RzKeyStatus1, RzKeyStatus2, RzKeyStatus3})
        bar->addWidget(l);
    bar->addPermanentWidget(RzVersionInfoStatus1);

    StatusBar = new FootBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameShape(QFrame::StyledPanel);
    Rsp_Txt = pane("Rsp_Txt", m_texts[CarvioText::LoadingTxt], StatusBar);
    Rsp_Sheet = pane("Rsp_Sheet", {}, StatusBar); // which sheet of how many
    Rsp_Progress = new QProgressBar(StatusBar);
    Rsp_Progress->setObjectName(QStringLiteral("Rsp_Progress"));
    Rsp_Progress->setRange(0, 100);
    auto *row = new QHBoxLayout(StatusBar);
    row->setContentsMargins(4, 1, 4, 1);
    row->addWidget(Rsp_Txt, 1);
    row->addWidget(Rsp_Sheet);
    row->addWidget(Rsp_Progress, 1);
    StatusBar->hide();

    m_lampTimer = new QTimer(this);
    m_lampTimer->setInterval(kLampIntervalMs);
    connect(m_lampTimer, &QTimer::timeout, this, &TMDIForm::updateKeyLamps);
    m_lampTimer->start();
    updateKeyLamps();
}

void TMDIForm::showWebEngineVerdict()
{
    const QString reason = WebEngineCheck::message(m_webEngine, m_texts);
    stsWebEngine->setFullText(reason);
    stsWebEngine->setVisible(!reason.isEmpty());
}

void TMDIForm::updateKeyLamps()
{
    // The date pane follows midnight too: a shop's window stays open for days.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
    if (RzClockStatus1->text() != today)
        RzClockStatus1->setText(today);
    const KeyStates::Locks locks = KeyStates::current();
    const std::pair<QLabel *, bool> lamps[] = {
        {RzKeyStatus1, locks.capsLock}, {RzKeyStatus2, locks.numLock}, {RzKeyStatus3, locks.scrollLock}};
    for (const auto &[lamp, on] : lamps) {
        // A lamp that is off, or whose state the platform does not tell, is greyed.
        lamp->setEnabled(locks.known && on);
        lamp->setToolTip(locks.known ? QString() : QStringLiteral("-"));
    }
}

// --- Showing and the one-time scan ----------------------------------------------

void TMDIForm::showEvent(QShowEvent *event)
{
    if (!m_placementRestored) {
        m_placementRestored = true;
        restorePlacement();
    }
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TMDIForm::FormShow()
{
    m_welcome->OpenWelcomePage(m_settings.WelcomePage);
    Timer1->start();
}

void TMDIForm::Timer1Timer()
{
    Timer1->stop();
    SearDirCreat(m_programFolder);
}

void TMDIForm::SearDirCreat(const QString &root)
{
    emit catalogueScanStarted(root);
    cbxDirName->clear();
    RzGroupBar1->clear();
    m_context->scanCatalogue();
    for (int k = 1; k <= m_catalogue.DataDirCount(); ++k) {
        const TTpmsDataDir &region = m_catalogue.region(k);
        cbxDirName->addItem(region.DirName);
        RzGroupBar1->addGroup(k, region.DirName, LoadNavigatorIcon(region.DirName));
        for (int n = 1; n <= region.ExcelFileNum; ++n) {
            const TFileData &file = region.FileList[size_t(n)];
            RzGroupBar1->addItem(k, file.FileName, n, LoadNavigatorIcon(file.FileName));
        }
    }
    cbxDirName->setCurrentIndex(-1); // nothing chosen at start
    // Folders and sheets whose names read in no way cannot be shown: said once,
    // each by its path with the bytes that are no text written \xNN; a box
    // holds the first twenty.
    if (const QStringList &unread = m_catalogue.passedOver(); !unread.isEmpty()) {
        constexpr qsizetype kShown = 20;
        QStringList paths;
        for (const QString &path : unread.mid(0, kShown))
            paths << DirListing::printable(QDir::toNativeSeparators(path));
        if (unread.size() > kShown)
            paths << QStringLiteral("… (+%1)").arg(unread.size() - kShown);
        ErrorBox::show(this, m_texts[CarvioText::NameUnreadTxt] + u'\n' + paths.join(u'\n'));
    }
}

QIcon TMDIForm::LoadNavigatorIcon(const QString &baseName) const
{
    // An icon that cannot be read leaves the picture unset.
    const QString path =
        CatalogueNames::findIcon(QDir(m_programFolder).filePath(QStringLiteral("image")), baseName);
    QPixmap picture;
    return !path.isEmpty() && picture.load(path) ? QIcon(picture) : QIcon();
}

void TMDIForm::cbxDirNameChange(int index)
{
    // The chosen region opens, every other closes, and the bar scrolls to it:
    // with many regions it may lie far below.
    for (int k = 1; k <= m_catalogue.DataDirCount(); ++k)
        RzGroupBar1->setOpen(k, k == index + 1);
    RzGroupBar1->ensureGroupVisible(index + 1);
}

void TMDIForm::GroupItemsClick(int groupTag, int itemTag)
{
    const TFileData *file = m_catalogue.file(groupTag, itemTag);
    if (!file)
        return;
    ShowWebPage(false);
    GroupTag = groupTag;
    ItemTag = itemTag;
    const QString name = m_catalogue.region(groupTag).DirName + u'|' + file->FileName;
    if (file->IsCreat) {
        for (QMdiSubWindow *child : m_mdi->subWindowList()) {
            if (child->windowTitle() == name) {
                if (child->isMinimized())
                    child->showMaximized();
                m_mdi->setActiveSubWindow(child);
            }
        }
        return;
    }
    const TShowForm::Sheet sheet{groupTag, itemTag, name, file->PathFilename, file->FileName};
    const TShowForm::Context context{m_programFolder,
                                     m_settingsPath,
                                     m_texts[CarvioText::IDTxt],
                                     m_texts[CarvioText::WriteTxt],
                                     m_texts[CarvioText::LoadFileTxt],
                                     m_texts[CarvioText::LoadDataTxt],
                                     m_burnixExecutable,
                                     m_launcher};
    auto *form = new TShowForm(sheet, context);
    connect(form, &TShowForm::closing, this, [this](int g, int i) { m_catalogue.setCreated(g, i, false); });
    QMdiSubWindow *child = addChild(form);
    child->setWindowIcon(form->windowIcon());
    child->showMaximized();
    m_catalogue.setCreated(groupTag, itemTag, true);
}

// --- Actions ----------------------------------------------------------------

void TMDIForm::ZB_CreatDataBaseExecute()
{
    if (m_build->isRunning())
        return;
    // Without its password the database could only be written in the clear:
    // nothing is touched, the old file stays.
    if (m_dm->password().isEmpty()) {
        ErrorBox::show(this, m_texts[CarvioText::NoPasswordTxt], QMessageBox::Yes);
        return;
    }
    setInputLocked(true);
    m_build->start();
}

bool TMDIForm::databaseBuildRunning() const
{
    return m_build->isRunning();
}

void TMDIForm::setInputLocked(bool locked)
{
    // While the database is built the frame takes no input: no action (nor its
    // shortcut), menu, toolbar button, navigator or child window. The build's
    // status bar stays out of this, so that it reads as usual.
    if (locked) {
        m_lockedActions.clear();
        for (QAction *a : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
            m_lockedActions.push_back({a, a->isEnabled()});
            a->setEnabled(false);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        for (const auto &[a, enabled] : std::as_const(m_lockedActions))
            a->setEnabled(enabled);
        m_lockedActions.clear();
        QApplication::restoreOverrideCursor();
        updateWindowActions();
    }
    menuBar()->setEnabled(!locked);
    tMToolbar->setEnabled(!locked);
    m_splitter->setEnabled(!locked);
}

void TMDIForm::TpmsSearchExecute()
{
    ShowWebPage(false);
    if (!m_searchFormOpen) {
        RzSizePanel1->hide();
        const TSearchForm::Context context{.dm = m_dm,
                                           .texts = &m_texts,
                                           .settingsPath = m_settingsPath,
                                           .burnixExecutable = m_burnixExecutable,
                                           .launcher = m_launcher,
                                           .languages = m_languages};
        auto *form = new TSearchForm(context);
        connect(form, &TSearchForm::closing, this, [this] { m_searchFormOpen = false; });
        QMdiSubWindow *child = addChild(form);
        child->setWindowIcon(form->windowIcon());
        m_searchFormOpen = true;
        child->showMaximized();
        return;
    }
    // The open one comes forward with the stored ticks and widths and all rows.
    for (QMdiSubWindow *child : m_mdi->subWindowList()) {
        if (auto *form = qobject_cast<TSearchForm *>(child->widget())) {
            if (child->isMinimized())
                child->showMaximized();
            m_mdi->setActiveSubWindow(child);
            form->Reinit();
        }
    }
}

void TMDIForm::CarvioExecute()
{
    if (RzSizePanel1->isVisible())
        return;
    // The panel comes back as wide as it was (185 the first time), the client
    // area taking the rest.
    RzSizePanel1->show();
    const int total = m_splitter->width();
    m_splitter->setSizes({m_navigatorWidth, qMax(0, total - m_navigatorWidth)});
}

void TMDIForm::sayUnknownCodePage(const QString &setting)
{
    ErrorBox::show(this, m_texts.format(CarvioText::CodePageTxt,
                                        QStringList{setting, QString::fromLatin1(CodePage::current())}));
}

void TMDIForm::Exit1Execute()
{
    close();
}

void TMDIForm::BZ_AboutExecute()
{
    TAboutForm about(m_programFolder, this);
    about.exec();
}

void TMDIForm::MenuTopClick()
{
    m_topMost = !m_topMost;
    findChild<QAction *>(QStringLiteral("MenuTop"))->setChecked(m_topMost);
    // Changing the flag hides a shown window: show it again where it was.
    const QRect where = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, m_topMost);
    if (visible) {
        setGeometry(where);
        show();
    }
}

// --- Child windows ------------------------------------------------------------

QMdiSubWindow *TMDIForm::addChild(QWidget *child)
{
    ShowWebPage(false);
    QMdiSubWindow *sub = m_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Once a child is gone, look again whether the welcome page may come back.
    connect(sub, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(this, &TMDIForm::RefreshWebPage, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &TMDIForm::updateWindowActions, Qt::QueuedConnection);
    });
    updateWindowActions();
    return sub;
}

int TMDIForm::childCount() const
{
    return int(m_mdi->subWindowList().size());
}

void TMDIForm::ShowWebPage(bool Show)
{
    m_welcome->ShowWebPage(Show);
}

void TMDIForm::RefreshWebPage()
{
    m_welcome->RefreshWebPage(childCount());
}

void TMDIForm::WindowClose1Execute()
{
    const QList<QMdiSubWindow *> children = m_mdi->subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
    ShowWebPage(m_welcome->WelcomeLoaded());
    QMetaObject::invokeMethod(this, &TMDIForm::RefreshWebPage, Qt::QueuedConnection);
}

void TMDIForm::updateWindowActions()
{
    const bool any = childCount() > 0;
    for (const char *name : kWindowActions)
        action(name)->setEnabled(any);
}

void TMDIForm::rebuildWindowList()
{
    qDeleteAll(m_windowListItems);
    m_windowListItems.clear();
    const QList<QMdiSubWindow *> children = m_mdi->subWindowList();
    if (children.isEmpty())
        return;
    m_windowListItems << MenuWin->addSeparator();
    int number = 0;
    for (QMdiSubWindow *child : children) {
        ++number;
        const QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(child->windowTitle())
                                            : QStringLiteral("%1 %2").arg(number).arg(child->windowTitle());
        QAction *entry = MenuWin->addAction(caption);
        entry->setCheckable(true);
        entry->setChecked(child == m_mdi->activeSubWindow());
        const QPointer<QMdiSubWindow> target(child);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                m_mdi->setActiveSubWindow(target);
            }
        });
        m_windowListItems << entry;
    }
}

void TMDIForm::tileChildren(Qt::Orientation orientation)
{
    // Horizontally: one above the other, each as wide as the client area;
    // vertically: side by side. Minimised children stay where they are.
    QList<QMdiSubWindow *> children;
    for (QMdiSubWindow *w : m_mdi->subWindowList()) {
        if (!w->isMinimized())
            children << w;
    }
    if (children.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(children.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = children[i];
        if (w->isMaximized())
            w->showNormal();
        if (orientation == Qt::Horizontal) {
            const int top = area.height() * i / n;
            w->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {
            const int left = area.width() * i / n;
            w->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void TMDIForm::arrangeIcons()
{
    // Minimised children in a row along the bottom edge, from the left.
    const QRect area = m_mdi->viewport()->rect();
    int x = 0;
    int y = area.bottom();
    for (QMdiSubWindow *w : m_mdi->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height() + 1);
        x += size.width();
    }
}

// --- Closing and the window's placement -------------------------------------

void TMDIForm::closeEvent(QCloseEvent *event)
{
    if (m_build->isRunning()) {
        // The build is asked to stop; the window closes once its worker ended.
        m_closeAfterBuild = true;
        m_build->stop();
        event->ignore();
        return;
    }
    // Every child is asked first (a sheet saves its column widths then); one
    // that refuses keeps the program open.
    m_mdi->closeAllSubWindows();
    if (childCount() > 0) {
        event->ignore();
        return;
    }
    savePlacement();
    event->accept();
}

void TMDIForm::savePlacement() const
{
    QSettings store = placementStore();
    store.beginGroup(kPlacementGroup);
    const QRect r = normalGeometry();
    store.setValue(QStringLiteral("Left"), r.left());
    store.setValue(QStringLiteral("Top"), r.top());
    store.setValue(QStringLiteral("Right"), r.right() + 1);
    store.setValue(QStringLiteral("Bottom"), r.bottom() + 1);
    store.setValue(QStringLiteral("Maximized"), isMaximized());
    store.setValue(QStringLiteral("Saved"), true);
}

void TMDIForm::restorePlacement()
{
    QSettings store = placementStore();
    store.beginGroup(kPlacementGroup);
    if (!store.value(QStringLiteral("Saved")).toBool())
        return;
    bool ok[4] = {};
    const int left = store.value(QStringLiteral("Left")).toInt(&ok[0]);
    const int top = store.value(QStringLiteral("Top")).toInt(&ok[1]);
    const int right = store.value(QStringLiteral("Right")).toInt(&ok[2]);
    const int bottom = store.value(QStringLiteral("Bottom")).toInt(&ok[3]);
    const QRect r(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // A placement that no screen shows any more (a monitor taken away), or that
    // is not a size at all, is passed over: the window opens as it would first.
    const QScreen *screen = QGuiApplication::screenAt(r.center());
    const bool sane = ok[0] && ok[1] && ok[2] && ok[3] && r.width() >= 200 && r.height() >= 150 &&
                      r.width() <= 20000 && r.height() <= 20000 && screen;
    if (sane)
        setGeometry(r.intersected(screen->availableVirtualGeometry()));
    if (store.value(QStringLiteral("Maximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}
