#include "viewer/ui/WelcomeView.h"

#include "viewer/core/WelcomePage.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace {

// The engine asks its page for every new window, whether a link targets one or a
// script opens one; this page hands the request to the view and gives none.
class RefusingPage : public QWebEnginePage
{
public:
    explicit RefusingPage(WelcomeView *view) : QWebEnginePage(view), m_view(view) {}

protected:
    QWebEnginePage *createWindow(WebWindowType type) override
    {
        m_view->WebBrowser1NewWindow2(type);
        return nullptr;
    }

private:
    WelcomeView *m_view;
};

} // namespace

WelcomeView::WelcomeView(WelcomePage &state, QWidget *parent) : QWebEngineView(parent), m_state(state)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    setPage(new RefusingPage(this));
    // A file or link dropped on the page would carry the panel away from it;
    // see event() for the surface the engine draws on.
    setAcceptDrops(false);
    hide();

    connect(&m_state, &WelcomePage::navigate, this, &WelcomeView::navigateTo);
    connect(&m_state, &WelcomePage::panelChanged, this, &QWidget::setVisible);
    connect(page(), &QWebEnginePage::loadingChanged, this, &WelcomeView::loadingChanged);
}

void WelcomeView::navigateTo(const QString &address)
{
    // An empty address asks for no page: nothing loads and the panel stays away.
    if (address.trimmed().isEmpty())
        return;
    // A web address, an absolute path, or a path relative to the program's folder.
    load(QUrl::fromUserInput(address, QCoreApplication::applicationDirPath()));
}

void WelcomeView::loadingChanged(const QWebEngineLoadingInfo &info)
{
    // A good load carries an HTTP status as its code, so only the status tells.
    // A load that was stopped, or replaced by the next, finished nothing.
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_state.WebBrowser1DocumentComplete(info.url().toString());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_state.WebBrowser1NavigateError(info.url().toString(), info.errorCode());
        break;
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

void WelcomeView::WebBrowser1NewWindow2(QWebEnginePage::WebWindowType type)
{
    emit newWindowRefused(type);
}

void WelcomeView::contextMenuEvent(QContextMenuEvent *event)
{
    // The engine's own menu, less what would open a window, show the source or
    // the inspector, or save a download nobody receives.
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    for (QWebEnginePage::WebAction a :
         {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
          QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::ViewSource,
          QWebEnginePage::InspectElement, QWebEnginePage::SavePage, QWebEnginePage::DownloadLinkToDisk,
          QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk})
        menu->removeAction(page()->action(a));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool WelcomeView::event(QEvent *event)
{
    // The engine draws on a child widget of its own that takes drops and is
    // made anew with each renderer. The window system hands a drag only to a
    // widget that accepts drops, so each such child is told not to once it is
    // ready to show (its own set-up has run by then).
    if (event->type() == QEvent::ChildPolished) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->setAcceptDrops(false);
    }
    return QWebEngineView::event(event);
}
