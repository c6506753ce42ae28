#pragma once

#include "viewer/core/CarvioSettings.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/WebEngineCheck.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class BurnixLauncher;
class CarvioContext;
class DatabaseBuild;
class ElidedLabel;
class GroupBar;
class LanguageMenu;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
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
    GroupBar *groupBar() const { return RzGroupBar1; }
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
    void FormShow();
    void Timer1Timer();
    void SearDirCreat(const QString &root);
    void cbxDirNameChange(int index);
    QIcon LoadNavigatorIcon(const QString &baseName) const;

    void buildActions();
    void buildMenu();
    void buildToolbar();
    QWidget *buildNavigator();
    void buildStatusBars();

    void ZB_CreatDataBaseExecute();
    void setInputLocked(bool locked);
    void TpmsSearchExecute();
    void CarvioExecute();
    void Exit1Execute();
    void BZ_AboutExecute();
    void MenuTopClick();
    void WindowClose1Execute();
    void tileChildren(Qt::Orientation orientation);
    void arrangeIcons();
    void updateWindowActions();
    void rebuildWindowList();
    void updateKeyLamps();
    void showWebEngineVerdict();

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
    int GroupTag = -1;
    int ItemTag = -1;

    TDM *m_dm = nullptr;
    LanguageMenu *m_languages = nullptr;
    DatabaseBuild *m_build = nullptr;
    WelcomePage *m_welcome = nullptr;
    QWidget *WebBrowser1 = nullptr;      // the welcome page's browser, whichever this build and process have
    WebEngineCheck::Verdict m_webEngine; // why the web engine was passed over, if it was
    QMdiArea *m_mdi = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *m_lampTimer = nullptr;

    QToolBar *tMToolbar = nullptr;
    QLabel *ImageLogo = nullptr;
    QSplitter *m_splitter = nullptr;
    int m_navigatorWidth = 185; // the navigator panel's width when shown
    QFrame *RzSizePanel1 = nullptr;
    QLabel *LabMarketClassSelect = nullptr;
    QComboBox *cbxDirName = nullptr;
    GroupBar *RzGroupBar1 = nullptr;
    QMenu *MenuLng = nullptr;
    QMenu *MenuWin = nullptr;
    QList<QAction *> m_windowListItems;
    QLabel *stsWelcome = nullptr;
    ElidedLabel *stsWebEngine = nullptr; // why the welcome page shows without its web engine
    QLabel *RzClockStatus1 = nullptr;
    QLabel *RzKeyStatus1 = nullptr;
    QLabel *RzKeyStatus2 = nullptr;
    QLabel *RzKeyStatus3 = nullptr;
    QLabel *RzVersionInfoStatus1 = nullptr;
    QFrame *StatusBar = nullptr;
    QLabel *Rsp_Txt = nullptr;
    QLabel *Rsp_Sheet = nullptr;
    QProgressBar *Rsp_Progress = nullptr;
};
