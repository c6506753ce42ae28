#include "viewer/core/WelcomePage.h"

WelcomePage::WelcomePage(QObject *parent) : QObject(parent) {}

void WelcomePage::OpenWelcomePage(const QString &Address)
{
    m_urlPage = {Address, 0};
    emit navigate(Address);
}

void WelcomePage::ShowWebPage(bool Show)
{
    setPanelShown(Show);
}

void WelcomePage::RefreshWebPage(int openChildren)
{
    setPanelShown(openChildren == 0 && m_welcomeLoaded);
}

void WelcomePage::WebBrowser1DocumentComplete(const QString &) {}

void WelcomePage::WebBrowser1NavigateError(const QString &, double) {}

void WelcomePage::setPanelShown(bool shown)
{
    if (shown == m_panelShown)
        return;
    m_panelShown = shown;
    emit panelChanged(shown);
}
