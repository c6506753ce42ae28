#pragma once

#include <QWebEngineView>

class QWebEngineLoadingInfo;
class WelcomePage;

// The welcome page's browser (component name WebBrowser1): loads what the
// welcome page asks for, reports each finished document and each failed
// navigation to it, refuses every request for a new window, and shows or hides
// itself as the welcome page says.
class WelcomeView : public QWebEngineView
{
    Q_OBJECT
public:
    WelcomeView(WelcomePage &state, QWidget *parent = nullptr);

    // A request of the page for a window of its own: refused, so a link meant for
    // a new window does nothing.
    void WebBrowser1NewWindow2(QWebEnginePage::WebWindowType type);

signals:
    // A request for a new window was refused.
    void newWindowRefused(QWebEnginePage::WebWindowType type);

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void navigateTo(const QString &address);
    void loadingChanged(const QWebEngineLoadingInfo &info);

    WelcomePage &m_state;
};
