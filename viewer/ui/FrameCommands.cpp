/*
 * Builds the commands of the main window and the two places they are offered. Each command is one
 * QAction owned by the window; menu items and tool buttons copy its state, follow its changes and
 * trigger it, so that enabling or handling a command is done once, on the action. The parts are
 * joined by object name, looked up through action(), which is why the actions have to be built
 * before the menu and the toolbar. What the caller needs afterwards comes back in Built.
 */
#include "viewer/ui/FrameCommands.h"

#include "viewer/core/CarvioTexts.h"
#include "viewer/ui/ToolGlyphs.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace FrameCommands {

namespace {

const char *const kMenuSection = "CarvioMDIMenu";
const char *const kMenuHintSection = "CarvioMDIMenuHint";
const char *const kToolSection = "CarvioMDITool";
const char *const kToolHintSection = "CarvioMDIToolHint";
const char *const kCategory = "category";

// Each action with the menu item that carries its caption and hint, its
// shortcut and category.
struct ActionSpec
{
    const char *name;
    const char *menuItem;
    // An empty string stands for no shortcut.
    const char *shortcut;
    const char16_t *category;
};

// clang-format off
const ActionSpec kActions[] = {
    {"ZB_CreatDataBase",      "MenuDataCollation",    "Ctrl+O", u"资料库"},
    {"Carvio",                "MenuBrowse",           "",       u""},
    {"TpmsSearch",            "MenuSearch",           "",       u""},
    {"Exit1",                 "MenuExit",             "",       u""},
    {"BZ_Help",               "MenuHelpList",         "F1",     u"帮助"},
    {"BZ_UserSurvey",         "MenuUserSurvey",       "",       u"帮助"},
    {"BZ_OperationLog",       "MenuLog",              "",       u"帮助"},
    {"BZ_About",              "MenuAbout",            "",       u"帮助"},
    {"WindowCascade1",        "MenuCascade",          "",       u"Window"},
    {"WindowTileHorizontal1", "MenuTileHorizontally", "",       u"Window"},
    {"WindowTileVertical1",   "MenuTileVertically",   "",       u"Window"},
    {"WindowMinimizeAll1",    "MenuMinimizeAll",      "",       u"Window"},
    {"WindowArrange1",        "MenuArrange",          "",       u"Window"},
    {"WindowClose1",          "MenuClose",            "",       u"Window"},
};
// clang-format on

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
    // Runs in full at every change of the action, whichever property changed. The caption and tips
    // are not touched, so a replaced text survives a change of state.
    const auto follow = [item, action] {
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setShortcut(action->shortcut());
        item->setIcon(action->icon());
    };
    // The signal reports later changes only, so the present state is copied by hand once.
    follow();
    // With the item as context the connection ends when the item is deleted, so the captured
    // pointer is not used after that.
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

void buildActions(QMainWindow *window)
{
    for (const ActionSpec &entry : kActions) {
        auto *a = new QAction(menuCaption(entry.menuItem), window);
        a->setObjectName(QLatin1String(entry.name));
        const QString hint = builtInCaption(kMenuHintSection, entry.menuItem);
        // Without a hint the tool tip is the caption less its access key mark, "&Exit" giving
        // "Exit", while the status tip stays empty.
        a->setToolTip(hint.isEmpty() ? a->text().remove(u'&') : hint);
        a->setStatusTip(hint);
        if (*entry.shortcut)
            a->setShortcut(QKeySequence(QLatin1String(entry.shortcut)));
        // Kept as a dynamic property, since QAction has no category of its own.
        a->setProperty(kCategory, QString::fromUtf16(entry.category));
        window->addAction(a); // shortcuts work wherever the focus is in the window
    }
    // The result of action() is used unchecked here and below, so each name has to stand in
    // kActions exactly as written.
    action(window, "ZB_CreatDataBase")->setIcon(ToolGlyphs::rebuild());
    action(window, "Carvio")->setIcon(ToolGlyphs::browse());
    action(window, "TpmsSearch")->setIcon(ToolGlyphs::search());
    action(window, "BZ_OperationLog")->setIcon(ToolGlyphs::journal());
    action(window, "BZ_About")->setIcon(ToolGlyphs::about());
    action(window, "Exit1")->setIcon(ToolGlyphs::exit());

    // The menu item and the tool button grey with it, as both copy the action's state when they
    // are made and follow it later.
    action(window, "BZ_About")->setEnabled(false);
    action(window, "BZ_UserSurvey")->setVisible(false);
    // F1 is taken and does nothing: there is no help file.
}

void buildMenu(QMainWindow *window, Built &built)
{
    QMenuBar *bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto menu = [bar](const char *name) {
        QMenu *m = bar->addMenu(menuCaption(name));
        m->setObjectName(QLatin1String(name));
        // The menu and the action that stands for it in the bar carry the same name, so a search
        // by name finds either type.
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    const auto item = [window](QMenu *m, const char *actionName, const char *itemName) {
        // The menu owns the item, which keeps it out of reach of action(): that looks at the
        // window's direct children only.
        m->addAction(itemFor(action(window, actionName), itemName, m));
    };

    QMenu *model = menu("MenuModelData");
    item(model, "ZB_CreatDataBase", "MenuDataCollation");
    model->addAction(separator("N1", model));
    item(model, "Carvio", "MenuBrowse");
    item(model, "TpmsSearch", "MenuSearch");
    model->addAction(separator("N4", model));
    item(model, "Exit1", "MenuExit");

    QMenu *help = menu("MenuHelp");
    // A submenu inside the help menu, handed out through Built so that its entries can be added
    // later.
    built.menuLng = help->addMenu(menuCaption("MenuLng"));
    built.menuLng->setObjectName(QStringLiteral("MenuLng"));
    built.menuLng->menuAction()->setObjectName(QStringLiteral("MenuLng"));
    built.menuLng->menuAction()->setEnabled(false); // until a language file is found
    item(help, "BZ_Help", "MenuHelpList");
    item(help, "BZ_UserSurvey", "MenuUserSurvey");
    item(help, "BZ_OperationLog", "MenuLog");
    help->addAction(separator("N20", help));
    item(help, "BZ_About", "MenuAbout");

    QMenu *windows = menu("MenuWin");
    built.menuWin = windows;
    // This one has no entry in kActions and no action behind it: it holds its own checked state,
    // and the caller gets it through Built.
    built.menuTop = new QAction(menuCaption("MenuTop"), windows);
    built.menuTop->setObjectName(QStringLiteral("MenuTop"));
    built.menuTop->setCheckable(true);
    windows->addAction(built.menuTop);
    windows->addAction(separator("N6", windows));
    item(windows, "WindowCascade1", "MenuCascade");
    item(windows, "WindowTileHorizontal1", "MenuTileHorizontally");
    item(windows, "WindowTileVertical1", "MenuTileVertically");
    item(windows, "WindowMinimizeAll1", "MenuMinimizeAll");
    item(windows, "WindowArrange1", "MenuArrange");
    windows->addAction(separator("N7", windows));
    item(windows, "WindowClose1", "MenuClose");
}

void buildToolbar(QMainWindow *window, Built &built)
{
    auto *toolbar = new QToolBar(window);
    built.toolbar = toolbar;
    toolbar->setObjectName(QStringLiteral("tMToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setFixedHeight(60);
    toolbar->setIconSize(QSize(32, 32));
    // QMainWindow's context menu lists the toggle actions of its toolbars; hidden, this one gives
    // the user no way to switch the bar off there.
    toolbar->toggleViewAction()->setVisible(false);
    window->addToolBar(Qt::TopToolBarArea, toolbar);

    auto *logoPanel = new QFrame(toolbar);
    logoPanel->setObjectName(QStringLiteral("RLogoPanel"));
    logoPanel->setFixedSize(181, 56);
    built.logo = new QLabel(logoPanel);
    built.logo->setObjectName(QStringLiteral("ImageLogo"));
    // The picture is stretched to the label, which has the panel's full size of 181 by 56,
    // whatever its own size is.
    built.logo->setScaledContents(true);
    built.logo->setGeometry(0, 0, 181, 56);
    toolbar->addWidget(logoPanel);

    const auto button = [window, toolbar](const char *name, const char *actionName) {
        QAction *a = action(window, actionName);
        auto *b = new QToolButton(toolbar);
        b->setObjectName(QLatin1String(name));
        // Caption and tip are looked up by the button's name in sections of their own, so they may
        // differ from those of the menu item for the same action.
        b->setText(builtInCaption(kToolSection, name));
        b->setToolTip(builtInCaption(kToolHintSection, name));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(60, 56);
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        // Only the enabled state and the icon are taken over. Hiding the action does not hide its
        // button.
        const auto follow = [b, a] {
            b->setEnabled(a->isEnabled());
            b->setIcon(a->icon());
        };
        follow();
        QObject::connect(a, &QAction::changed, b, follow);
        // A click goes through the action, so whoever handles its triggered signal need not know
        // whether menu, button or shortcut was used.
        QObject::connect(b, &QToolButton::clicked, a, [a] { a->trigger(); });
        toolbar->addWidget(b);
    };
    button("ToolBrowse", "Carvio");
    button("ToolSearch", "TpmsSearch");
    QAction *spacer = toolbar->addSeparator();
    spacer->setObjectName(QStringLiteral("RzSpacer1"));
    button("ToolAbout", "BZ_About");
    button("ToolExit", "Exit1");
}

} // namespace

Built build(QMainWindow *window)
{
    Built built;
    // Has to come first: the menu and the toolbar fetch the actions by name and use them at once.
    buildActions(window);
    buildMenu(window, built);
    buildToolbar(window, built);
    return built;
}

QAction *action(const QMainWindow *window, const char *name)
{
    // Null when the window itself owns no action of that name: "Exit1" is found, but "MenuExit" is
    // not, as that item belongs to its menu.
    return window->findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

} // namespace FrameCommands
