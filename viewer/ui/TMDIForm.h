#pragma once

#include "viewer/core/CarvioSettings.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/CatalogueBuild.h"
#include "viewer/core/WebEngineCheck.h"

#include <QMainWindow>

#include <optional>

class BurnixLauncher;
class CarvioContext;
class ChildWindows;
class DatabaseBuild;
class FrameStatus;
class GroupBar;
class LanguageMenu;
class Navigator;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSplitter;
class QTimer;
class QToolBar;
class TDM;
class WelcomePage;

// Carvio's main window: an MDI frame with the toolbar, the navigator panel on
// the left, the welcome page over the empty client area, and two status bars.
// It shows what the viewer's core reports and forwards clicks.
class TMDIForm : public QMainWindow
{
    Q_OBJECT
public:
    // `programFolder` holds Carvio.ini, the catalogue, Logo.Jpg and Carvio.dat.
    TMDIForm(const QString &programFolder, const QString &settingsPath, QWidget *parent = nullptr);
    ~TMDIForm() override;

    const CarvioSettings &settings() const { return m_settings; }
    CarvioTexts &texts() { return m_texts; }
    WelcomePage &welcomePage() { return *m_welcome; }
    QMdiArea *clientArea() const { return m_mdi; }

    // The child windows: sheets and the search window.
    QMdiSubWindow *addChild(QWidget *child);
    int childCount() const;

    const Catalogue &catalogue() const { return m_catalogue; }
    GroupBar *groupBar() const;
    // A click on a maker item: opens its sheet, or brings the open one forward.
    void GroupItemsClick(int groupTag, int itemTag);

    // Settings, texts, language, catalogue and data module, as the window took them.
    CarvioContext *context() const { return m_context; }
    // The data module: the catalogue database and the search query.
    TDM *DM() const { return m_dm; }
    bool SearchFormOpen() const { return m_searchFormOpen; }
    bool databaseBuildRunning() const;

    bool BurnixFlag() const { return m_burnixFlag; }
    const QString &burnixExecutable() const { return m_burnixExecutable; }
    // Starts Burnix for the hand-offs of every child window.
    BurnixLauncher *launcher() const { return m_launcher; }
    bool TopMost() const { return m_topMost; }

    // The menu and toolbar actions, by name.
    QAction *action(const char *name) const;
    // The language entries of MenuLng and the language in force.
    LanguageMenu *languages() const { return m_languages; }

    // Says in the error box that the settings' CodePage names no known code
    // page (`setting` as it stands), and which one is read instead.
    void sayUnknownCodePage(const QString &setting);

    // The welcome page panel and the check after a child window has gone.
    void ShowWebPage(bool Show);
    void RefreshWebPage();

signals:
    // The one-time catalogue scan starts: 100 ms after the window was first shown.
    void catalogueScanStarted(const QString &root);
    // A database build ended (the search windows are set up again by then):
    // whether its new catalogue took the old one's place, and the rows stored.
    void databaseBuildFinished(bool created, qint64 rows);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    QWidget *buildClientArea();
    void connectActions();
    void loadLogo(QLabel *logo) const;
    void FormShow();
    void Timer1Timer();
    void SearDirCreat(const QString &root);
    void sayPassedOver(const QStringList &unread);

    void ZB_CreatDataBaseExecute();
    void databaseBuildEnded(const CatalogueBuild::Result &result);
    void setInputLocked(bool locked);
    void TpmsSearchExecute();
    void CarvioExecute();
    void Exit1Execute();
    void BZ_HelpExecute();
    void BZ_AboutExecute();
    void BZ_OperationLogExecute();
    void MenuTopClick();
    void WindowClose1Execute();
    void watchChild(QMdiSubWindow *child);
    void updateWindowActions();
    void showWebEngineVerdict();
    void showBuildEnd();

    void restorePlacement();
    void savePlacement() const;

    // The program's context, shared with the child windows; the names below
    // are its parts.
    CarvioContext *m_context;
    const QString &m_programFolder;
    const QString &m_settingsPath;
    const CarvioSettings &m_settings;
    CarvioTexts &m_texts;
    Catalogue &m_catalogue;
    bool m_burnixFlag = false;
    QString m_burnixExecutable;
    BurnixLauncher *m_launcher = nullptr;
    bool m_topMost = false;
    bool m_shownOnce = false;
    bool m_placementRestored = false;
    bool m_searchFormOpen = false;
    bool m_closeAfterBuild = false;
    QList<std::pair<QAction *, bool>> m_lockedActions;
    std::optional<CatalogueBuild::Result> m_lastBuild; // shown in the status bar

    TDM *m_dm = nullptr;
    LanguageMenu *m_languages = nullptr;
    DatabaseBuild *m_build = nullptr;
    WelcomePage *m_welcome = nullptr;
    WebEngineCheck::Verdict m_webEngine; // why the welcome page's web engine was passed over, if it was
    QMdiArea *m_mdi = nullptr;
    ChildWindows *m_children = nullptr;
    QTimer *Timer1 = nullptr;

    QToolBar *tMToolbar = nullptr;
    QAction *m_menuTop = nullptr;
    QSplitter *m_splitter = nullptr;
    int m_navigatorWidth = 185; // the navigator panel's width when shown
    Navigator *RzSizePanel1 = nullptr;
    FrameStatus *m_status = nullptr;
};
