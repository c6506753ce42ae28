#include "viewer/ui/TMDIForm.h"

#include "common/CodePage.h"
#include "common/DirListing.h"
#include "viewer/core/BurnixLauncher.h"
#include "viewer/core/CarvioContext.h"
#include "viewer/core/FlasherHandOff.h"
#include "viewer/core/JournalSource.h"
#include "viewer/core/TDM.h"
#include "viewer/core/UserStore.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/ChildWindows.h"
#include "viewer/ui/DatabaseBuild.h"
#include "viewer/ui/FrameCommands.h"
#include "viewer/ui/FrameStatus.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/Navigator.h"
#include "viewer/ui/TAboutForm.h"
#include "viewer/ui/TJournalForm.h"
#include "viewer/ui/TSearchForm.h"
#include "viewer/ui/TShowForm.h"
#include "viewer/ui/WelcomeBrowser.h"
#include "widgets/ErrorBox.h"
#include "widgets/Fonts.h"
#include "widgets/HelpView.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 880;
constexpr int kHeight = 623;
constexpr int kScanDelayMs = 100;

// The stored window placement: the user's store (Temp/<title>), group
// <window>FormState.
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
    m_build = new DatabaseBuild(
        m_dm, &m_texts, FrameStatus::makeBuildBar(centralWidget(), m_texts[CarvioText::LoadingTxt]), this);
    connect(m_build, &DatabaseBuild::finished, this, &TMDIForm::databaseBuildEnded);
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

    QWidget *client = buildClientArea();
    const FrameCommands::Built commands = FrameCommands::build(this);
    tMToolbar = commands.toolbar;
    m_menuTop = commands.menuTop;
    connectActions();
    // The open child windows follow the window menu's entries, listed afresh
    // each time it opens.
    connect(commands.menuWin, &QMenu::aboutToShow, this,
            [this, menu = commands.menuWin] { m_children->listIn(menu); });

    RzSizePanel1 = new Navigator(QDir(m_programFolder).filePath(QStringLiteral("image")));
    RzSizePanel1->hide();
    connect(RzSizePanel1, &Navigator::itemClicked, this, &TMDIForm::GroupItemsClick);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("NavigatorSplitter"));
    m_splitter->addWidget(RzSizePanel1);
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
    m_status = new FrameStatus(statusBar());

    // The settings, the welcome text at once.
    m_status->setWelcome(m_settings.Welcome);

    // The languages beside the program, the saved one applied.
    m_languages = new LanguageMenu(
        {this, menuBar(), commands.menuLng, tMToolbar, RzSizePanel1->marketClassSelect(), m_context}, this);
    // Without its web engine the welcome page says why in the status bar, in
    // the language in force.
    connect(m_languages, &LanguageMenu::languageApplied, this, &TMDIForm::showWebEngineVerdict);
    connect(m_languages, &LanguageMenu::languageApplied, m_status, &FrameStatus::showDate);
    connect(m_languages, &LanguageMenu::languageApplied, this, &TMDIForm::showBuildEnd);
    m_languages->LanguageSearch(m_settings.Language);
    showWebEngineVerdict();
    m_status->showDate();

    loadLogo(commands.logo);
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

QWidget *TMDIForm::buildClientArea()
{
    // The client area with the welcome page over it; the page stays out of
    // sight until it has loaded.
    m_welcome = new WelcomePage(this);
    m_welcome->setProgramFolder(m_programFolder);
    m_mdi = new QMdiArea;
    m_mdi->setObjectName(QStringLiteral("ClientArea"));
    m_mdi->setBackground(QPixmap(QStringLiteral(":/carvio/background.png")));
    m_children = new ChildWindows(m_mdi, this);
    // A page that finishes loading behind an open child waits for the last one to close.
    m_welcome->setOpenChildren([this] { return childCount(); });
    // The web engine where it can start here, else the rich-text browser.
    QWidget *browser = WelcomeBrowser::make(*m_welcome, &m_webEngine);
    auto *client = new QWidget;
    auto *stack = new QGridLayout(client);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_mdi, 0, 0);
    stack->addWidget(browser, 0, 0);
    return client;
}

void TMDIForm::connectActions()
{
    const auto on = [this](const char *name, auto &&handler) {
        connect(action(name), &QAction::triggered, this, handler);
    };
    on("ZB_CreatDataBase", &TMDIForm::ZB_CreatDataBaseExecute);
    on("TpmsSearch", &TMDIForm::TpmsSearchExecute);
    on("Carvio", &TMDIForm::CarvioExecute);
    on("Exit1", &TMDIForm::Exit1Execute);
    on("BZ_Help", &TMDIForm::BZ_HelpExecute);
    on("BZ_About", &TMDIForm::BZ_AboutExecute);
    on("BZ_OperationLog", &TMDIForm::BZ_OperationLogExecute);
    on("WindowCascade1", [this] { m_mdi->cascadeSubWindows(); });
    on("WindowTileHorizontal1", [this] { m_children->tile(Qt::Horizontal); });
    on("WindowTileVertical1", [this] { m_children->tile(Qt::Vertical); });
    on("WindowMinimizeAll1", [this] { m_children->minimizeAll(); });
    on("WindowArrange1", [this] { m_children->arrangeIcons(); });
    on("WindowClose1", &TMDIForm::WindowClose1Execute);
    connect(m_menuTop, &QAction::triggered, this, &TMDIForm::MenuTopClick);
}

void TMDIForm::loadLogo(QLabel *logo) const
{
    // A Logo.Jpg beside the program takes the built-in logo's place when it is a
    // picture that can be read; anything else keeps the built-in one.
    QPixmap picture(QStringLiteral(":/carvio/logo.png"));
    if (const QString path = DirListing::findFile(m_programFolder, QStringLiteral("Logo.Jpg"));
        !path.isEmpty()) {
        QImageReader reader(path, "jpeg");
        if (const QImage image = reader.read(); !image.isNull())
            picture = QPixmap::fromImage(image);
    }
    logo->setPixmap(picture);
}

QAction *TMDIForm::action(const char *name) const
{
    return FrameCommands::action(this, name);
}

GroupBar *TMDIForm::groupBar() const
{
    return RzSizePanel1->groupBar();
}

void TMDIForm::showWebEngineVerdict()
{
    m_status->setWebEngineReason(WebEngineCheck::message(m_webEngine, m_texts));
}

void TMDIForm::showBuildEnd()
{
    m_status->setBuildEnd(m_lastBuild ? CatalogueBuild::statusText(*m_lastBuild, m_texts) : QString());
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
    m_context->scanCatalogue();
    RzSizePanel1->showCatalogue(m_catalogue);
    if (const QStringList &unread = m_catalogue.passedOver(); !unread.isEmpty())
        sayPassedOver(unread);
}

void TMDIForm::sayPassedOver(const QStringList &unread)
{
    // Folders and sheets whose names read in no way cannot be shown: said once,
    // each by its path with the bytes that are no text written \xNN; a box
    // holds the first twenty.
    constexpr qsizetype kShown = 20;
    QStringList paths;
    for (const QString &path : unread.mid(0, kShown))
        paths << DirListing::printable(QDir::toNativeSeparators(path));
    if (unread.size() > kShown)
        paths << QStringLiteral("… (+%1)").arg(unread.size() - kShown);
    ErrorBox::show(this, m_texts[CarvioText::NameUnreadTxt] + u'\n' + paths.join(u'\n'));
}

void TMDIForm::GroupItemsClick(int groupTag, int itemTag)
{
    const TFileData *file = m_catalogue.file(groupTag, itemTag);
    if (!file)
        return;
    ShowWebPage(false);
    const SheetKey key{groupTag, itemTag};
    if (file->IsCreat) {
        if (QMdiSubWindow *open = m_children->sheet(key))
            m_children->bringForward(open);
        return;
    }
    const TShowForm::Sheet sheet{m_catalogue.region(groupTag).DirName + u'|' + file->FileName,
                                 file->PathFilename, file->FileName};
    const TShowForm::Context context{.programFolder = m_programFolder,
                                     .settingsPath = m_settingsPath,
                                     .idText = m_texts[CarvioText::IDTxt],
                                     .leadText = m_texts[CarvioText::WriteTxt],
                                     .openingText = m_texts[CarvioText::LoadFileTxt],
                                     .loadDataText = m_texts[CarvioText::LoadDataTxt],
                                     .burnixExecutable = m_burnixExecutable,
                                     .launcher = m_launcher,
                                     .languages = m_languages,
                                     .noFirmwareText = m_texts[CarvioText::NoFirmwareTxt],
                                     .checkingText = m_texts[CarvioText::CheckingFirmwareTxt]};
    auto *form = new TShowForm(sheet, context);
    connect(form, &TShowForm::closing, this,
            [this, key] { m_catalogue.setCreated(key.region, key.maker, false); });
    QMdiSubWindow *child = m_children->addSheet(form, key);
    watchChild(child);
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
    m_lastBuild.reset();
    showBuildEnd();
    m_build->start();
}

void TMDIForm::databaseBuildEnded(const CatalogueBuild::Result &result)
{
    setInputLocked(false);
    if (m_closeAfterBuild) {
        // Stopped on the way out: nothing more to tell; the old catalogue stays.
        emit databaseBuildFinished(result.built(), result.rows);
        close();
        return;
    }
    m_lastBuild = result;
    showBuildEnd();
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
        m_searchFormOpen = true;
        child->showMaximized();
        return;
    }
    // The open one comes forward with the stored ticks and widths and all rows.
    for (QMdiSubWindow *child : m_mdi->subWindowList()) {
        if (auto *form = qobject_cast<TSearchForm *>(child->widget())) {
            m_children->bringForward(child);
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

void TMDIForm::BZ_HelpExecute()
{
    // The shop's guide in the language in force, in one child window: asked
    // for again, it comes forward, turned to the language of the moment.
    const QString page = HelpView::pagePath(m_programFolder, QLocale());
    HelpView *open = nullptr;
    QMdiSubWindow *window = nullptr;
    for (QMdiSubWindow *child : m_mdi->subWindowList()) {
        if ((open = qobject_cast<HelpView *>(child->widget()))) {
            window = child;
            break;
        }
    }
    HelpView *help = open ? open : new HelpView;
    if (page.isEmpty() || !help->open(page)) {
        if (!open)
            delete help;
        const QString expected = HelpView::expectedPath(m_programFolder, QLocale());
        ErrorBox::show(this, m_texts.format(CarvioText::HelpMissingTxt,
                                            QDir::toNativeSeparators(page.isEmpty() ? expected : page)));
        return;
    }
    help->setWindowTitle(action("BZ_Help")->text().remove(u'&'));
    if (window)
        m_children->bringForward(window);
    else
        addChild(help)->showMaximized();
}

void TMDIForm::BZ_AboutExecute()
{
    // Modal to this window; it goes once closed.
    auto *about = new TAboutForm(m_programFolder, m_texts, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

void TMDIForm::BZ_OperationLogExecute()
{
    for (QMdiSubWindow *child : m_mdi->subWindowList()) {
        if (qobject_cast<TJournalForm *>(child->widget())) {
            m_children->bringForward(child);
            return;
        }
    }
    const QString journal =
        JournalSource::journalPath(m_settings.BurnixPath, m_settings.BurnixExe, m_programFolder);
    auto *form = new TJournalForm(journal, m_texts, m_languages);
    form->setShopName(JournalSource::shopName(m_settings.BurnixPath, m_settings.BurnixExe, m_programFolder));
    addChild(form)->showMaximized();
}

void TMDIForm::MenuTopClick()
{
    m_topMost = !m_topMost;
    m_menuTop->setChecked(m_topMost);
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
    QMdiSubWindow *sub = m_children->add(child);
    sub->setWindowIcon(child->windowIcon());
    watchChild(sub);
    return sub;
}

void TMDIForm::watchChild(QMdiSubWindow *child)
{
    ShowWebPage(false);
    // Once a child is gone, look again whether the welcome page may come back.
    connect(child, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(this, &TMDIForm::RefreshWebPage, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &TMDIForm::updateWindowActions, Qt::QueuedConnection);
    });
    updateWindowActions();
}

int TMDIForm::childCount() const
{
    return m_children->count();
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
    m_children->closeAll();
    ShowWebPage(m_welcome->WelcomeLoaded());
    QMetaObject::invokeMethod(this, &TMDIForm::RefreshWebPage, Qt::QueuedConnection);
}

void TMDIForm::updateWindowActions()
{
    const bool any = childCount() > 0;
    for (const char *name : FrameCommands::kWindowActions)
        action(name)->setEnabled(any);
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
    QSettings store = UserStore::open();
    store.beginGroup(kPlacementGroup);
    WindowPlacement::save(store, *this);
}

void TMDIForm::restorePlacement()
{
    QSettings store = UserStore::open();
    store.beginGroup(kPlacementGroup);
    WindowPlacement::restore(store, *this);
}
