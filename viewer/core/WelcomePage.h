#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Where the welcome page was sent and how its last navigation ended.
struct TUrlPage
{
    QString URL;     // the address the panel is expected to show
    int ErrCode = 0; // 0, or the status code of the last failed navigation
};

// The welcome page's rules without a browser: which address is expected, whether
// it loaded, and whether the panel that shows it covers the client area. The
// window forwards the browser's events here and follows `panelChanged`.
class WelcomePage : public QObject
{
    Q_OBJECT
public:
    explicit WelcomePage(QObject *parent = nullptr);

    // The engine's code for an address of a scheme it may not load; the code of
    // an address that this page refuses.
    static constexpr int kRefusedScheme = -301;
    // The engine's code for a scheme it has no handler for; the code of a web
    // address in a browser that shows local pages only.
    static constexpr int kUnhandledScheme = -302;
    // The engine's code for a file that is not there; the code of every local
    // file a browser will not read: missing, unreadable, no regular file (a
    // folder, FIFO or device), too big for a page, or one the rich-text
    // browser could not lay out in good time.
    static constexpr int kFileNotFound = -6;
    // The address the browser loads for `Address` as the setting gives it: a web
    // address, an absolute path, or a path relative to `programFolder`.
    static QUrl addressUrl(const QString &Address, const QString &programFolder);
    // Only a web page (http, https) or a local file may be shown. Any other
    // address (javascript:, data:, about:, view-source:, the engine's own
    // pages ...) would run the setting's text as script or reach past the page;
    // it is refused as a navigation that failed (kRefusedScheme).
    static bool isShowable(const QUrl &url);

    // The first step of every browser's navigation to `Address` (as the setting
    // gives it): the address to load, or an empty one when nothing loads. A
    // blank address asks for no page; one that may not be shown is reported
    // here as a navigation that failed (kRefusedScheme) before this returns.
    QUrl pageToLoad(const QString &Address, const QString &programFolder);

    // The folder a relative address is taken from: Carvio's, as its window
    // gives it; the executable's until then.
    QString programFolder() const;
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

    const TUrlPage &UrlPage() const { return m_urlPage; }
    bool WelcomeLoaded() const { return m_welcomeLoaded; }
    // The panel covers the client area (true) or is out of sight (false).
    bool panelShown() const { return m_panelShown; }

    // Resets the error code, expects `Address` and asks for it (`navigate`).
    void OpenWelcomePage(const QString &Address);
    // True: the panel fills the client area; false: out of sight.
    void ShowWebPage(bool Show);
    // After a child window closed: hidden while `openChildren` > 0, otherwise
    // shown when the page had loaded.
    void RefreshWebPage(int openChildren);

    // How many child windows are open right now. A welcome page that finishes
    // loading while one is open counts as loaded but waits behind it, so a late
    // page never covers the sheet the user is working in; it shows when the last
    // child closes. Without a counter no child is taken to be open.
    void setOpenChildren(std::function<int()> openChildren);

    // The browser's events: a document (or frame) finished loading at `address`;
    // a navigation to `address` failed with `statusCode`.
    void WebBrowser1DocumentComplete(const QString &address);
    void WebBrowser1NavigateError(const QString &address, double statusCode);

signals:
    void navigate(const QString &address);
    void panelChanged(bool shown);

private:
    void setPanelShown(bool shown);

    std::function<int()> m_openChildren;
    QString m_programFolder;
    TUrlPage m_urlPage;
    bool m_welcomeLoaded = false;
    bool m_panelShown = false;
};
