#pragma once

#include <QTextBrowser>
#include <QUrl>

class WelcomePage;

// The welcome page's browser where there is no web engine (component name
// WebBrowser1): a rich-text browser that shows local pages. It loads what the
// welcome page asks for, reports each page shown and each navigation that
// failed as the engine's view does (after the request has returned), and shows
// or hides itself as the welcome page says. A web address cannot be shown and
// counts as a failed navigation. It follows links under the same rules, runs
// no script, opens no window or other program, and a page pulls in pictures
// and style sheets from its own folder only.
class WelcomeTextView : public QTextBrowser
{
    Q_OBJECT
public:
    WelcomeTextView(WelcomePage &state, QWidget *parent = nullptr);

    // Shows `url` as the panel's own navigation: a local page that can be read
    // and laid out in good time is shown; any other address is a navigation
    // that failed.
    void load(const QUrl &url);
    // The address of the page shown; empty before the first.
    QUrl url() const { return m_url; }

    // A picture or style sheet the page pulls in: read only from a regular file
    // in the page's folder or below it; anything else gives an empty one.
    QVariant loadResource(int type, const QUrl &name) override;

signals:
    // A navigation ended and the welcome page has been told how: `ok` when a
    // page is shown.
    void loadFinished(bool ok);

protected:
    // The browser's own way to a new page (history, home, reload) goes through
    // load() and its rules too.
    void doSetSource(const QUrl &name,
                     QTextDocument::ResourceType type = QTextDocument::UnknownResource) override;

private:
    void navigateTo(const QString &address);
    void followLink(const QUrl &link);
    // Shows `text`, the page read from `path`, as rich text (`html`) or plain.
    void showPage(const QUrl &url, const QString &path, const QString &text, bool html);
    // Tells the welcome page how the navigation to `url` ended (0: shown),
    // once control is back in the event loop, unless a later one replaced it.
    void report(const QUrl &url, int errorCode);

    WelcomePage &m_state;
    QUrl m_url;
    QString m_folder; // the page's folder, canonical: where its pictures may come from
    quint64 m_navigations = 0;
};
