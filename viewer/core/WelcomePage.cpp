#include "viewer/core/WelcomePage.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <limits>

namespace {

// The status code as the nearest integer, halves away from zero. Codes beyond
// int are clamped, and a code that is no number still marks a failure.
int nearestCode(double statusCode)
{
    if (std::isnan(statusCode))
        return -1;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    const double rounded = std::round(statusCode);
    if (rounded <= lowest)
        return std::numeric_limits<int>::min();
    if (rounded >= highest)
        return std::numeric_limits<int>::max();
    return int(rounded);
}

} // namespace

WelcomePage::WelcomePage(QObject *parent) : QObject(parent) {}

QUrl WelcomePage::addressUrl(const QString &Address, const QString &programFolder)
{
    return QUrl::fromUserInput(Address, programFolder);
}

bool WelcomePage::isShowable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

QUrl WelcomePage::pageToLoad(const QString &Address, const QString &programFolder)
{
    // An empty address asks for no page: nothing loads and the panel stays away.
    if (Address.trimmed().isEmpty())
        return {};
    const QUrl url = addressUrl(Address, programFolder);
    if (!isShowable(url)) {
        WebBrowser1NavigateError(url.isValid() ? url.toString() : Address, kRefusedScheme);
        return {};
    }
    return url;
}

QString WelcomePage::programFolder() const
{
    return m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
}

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

void WelcomePage::setOpenChildren(std::function<int()> openChildren)
{
    m_openChildren = std::move(openChildren);
}

void WelcomePage::WebBrowser1DocumentComplete(const QString &address)
{
    // Every address contains the empty text: an empty expected address accepts
    // whatever loads, as the plain substring test does. A local page's address
    // comes back as a file URL, with forward slashes: a path written with the
    // system's own separators (welcome\index.html on Windows) is looked for
    // in that form too.
    const QString expected = m_urlPage.URL;
    const bool isExpected = address.contains(expected, Qt::CaseSensitive) ||
                            address.contains(QDir::fromNativeSeparators(expected), Qt::CaseSensitive);
    if (isExpected && m_urlPage.ErrCode == 0) {
        m_welcomeLoaded = true;
        setPanelShown(!m_openChildren || m_openChildren() == 0);
    } else {
        m_welcomeLoaded = false;
        setPanelShown(false);
    }
}

void WelcomePage::WebBrowser1NavigateError(const QString &address, double statusCode)
{
    m_urlPage.URL = address;
    m_urlPage.ErrCode = nearestCode(statusCode);
}

void WelcomePage::setPanelShown(bool shown)
{
    if (shown == m_panelShown)
        return;
    m_panelShown = shown;
    emit panelChanged(shown);
}
