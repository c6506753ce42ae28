#include "viewer/ui/WelcomeView.h"

#include "viewer/core/WelcomePage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

// The welcome page is whatever the setting names, so it is held to showing
// itself. The engine asks its page for every new window, whether a link targets
// one or a script opens one: this page hands the request to the view and gives
// none. A script's alert, confirm and prompt show nothing and answer at once
// (confirm and prompt as if cancelled): a box would hold the whole frame, and a
// page that asks again after every answer would never let it go. The page picks
// no files to upload, and its own frame goes nowhere but to a web page or a
// local file.
class RefusingPage : public QWebEnginePage
{
public:
    explicit RefusingPage(WelcomeView *view) : QWebEnginePage(view), m_view(view)
    {
        connect(this, &QWebEnginePage::loadingChanged, this, &RefusingPage::followed);
    }

protected:
    QWebEnginePage *createWindow(WebWindowType type) override
    {
        m_view->WebBrowser1NewWindow2(type);
        return nullptr;
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        return {};
    }
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        if (!WelcomePage::isShowable(url))
            return false;
        if (url != m_following)
            m_following.clear(); // somewhere else now: the link is not followed again
        // A local page may reach no other local file by itself, so the engine
        // would refuse a link to one; the link is followed as the panel's own
        // request instead, as a browser follows it. The new page is held to
        // the same rules.
        if (type == NavigationTypeLinkClicked && url.isLocalFile() && this->url().isLocalFile()) {
            m_following = url;
            m_tries = 0;
            follow();
            return false;
        }
        return true;
    }

private:
    void follow()
    {
        ++m_tries;
        // Once the page has reached the link (or gone elsewhere), a later begin
        // would only load it twice.
        QMetaObject::invokeMethod(
            this,
            [this, url = m_following] {
                if (url == m_following && this->url() != url)
                    load(url);
            },
            Qt::QueuedConnection);
    }

    // The engine winds the refused link down while the panel's own load of it
    // begins, and now and then that stops the new load too, which would leave
    // the link doing nothing: a stopped load of the followed link is begun
    // again, a few times at most.
    void followed(const QWebEngineLoadingInfo &info)
    {
        if (m_following.isEmpty() || info.url() != m_following)
            return;
        if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && m_tries < kTries)
            follow();
        else if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            m_following.clear();
    }

    static constexpr int kTries = 3;
    WelcomeView *m_view;
    QUrl m_following; // the local link being followed, until its load ends
    int m_tries = 0;
};

} // namespace

WelcomeView::WelcomeView(WelcomePage &state, QWidget *parent) : QWebEngineView(parent), m_state(state)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    setPage(new RefusingPage(this));
    // A local page reads no other local file (a script could otherwise fetch
    // Carvio.ini beside it, password and all, or anything else the user may
    // read) and nothing from the web by script. The engine then loads no local
    // file into it at all, not even a style sheet or picture beside it: a
    // local welcome page carries its style inside (as the bundled one does),
    // and pictures from the web or written into the page.
    QWebEngineSettings *s = page()->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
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
    const QUrl url = m_state.pageToLoad(address, m_state.programFolder());
    if (!url.isEmpty())
        load(url);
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
