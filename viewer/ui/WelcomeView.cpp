#include "viewer/ui/WelcomeView.h"

#include "viewer/core/WelcomePage.h"

WelcomeView::WelcomeView(WelcomePage &state, QWidget *parent) : QWebEngineView(parent)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    Q_UNUSED(state);
    hide();
}
