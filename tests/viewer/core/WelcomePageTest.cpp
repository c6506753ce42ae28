/*
 * Drives a WelcomePage with direct calls in place of a browser and a main window. A table of event
 * sequences is played through Player, which also holds the count of open children that the page
 * asks for, and the panel, the loaded flag and the error code are compared at the end of each
 * sequence. The remaining tests look at the page's signals, at how error codes become integers,
 * and at how an address from the settings becomes a URL that may be loaded.
 */
#include "viewer/core/WelcomePage.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

const QString kHome = QStringLiteral("http://shop.example/welcome");

// One thing that happens to the welcome page: the window opens it, the browser
// reports, or a child window opens or closes.
struct Step
{
    // The kind decides which other fields count: address for Open, Complete and Error, code for
    // Error alone, children for ChildrenLeft alone.
    enum Kind { Open, Complete, Error, ChildOpens, ChildrenLeft, CloseAll } kind;
    QString address;
    double code = 0;
    int children = 0; // for ChildrenLeft: how many remain
};

Step open(const QString &a = kHome)
{
    return {Step::Open, a};
}
Step complete(const QString &a)
{
    return {Step::Complete, a};
}
Step error(const QString &a, double code)
{
    return {Step::Error, a, code};
}
Step childOpens()
{
    return {Step::ChildOpens, {}};
}
Step childrenLeft(int n)
{
    // The 0 only fills the place of code, so that n lands in children.
    return {Step::ChildrenLeft, {}, 0, n};
}
Step closeAll()
{
    return {Step::CloseAll, {}};
}

struct Case
{
    const char *name;
    std::vector<Step> steps;
    bool panelShown;
    bool loaded;
    // 0 means that no failure is remembered; a row that expects one names its code.
    int errCode = 0;
};

// Plays the steps the way the main window drives the page: a child that opens
// hides the panel first and counts as open from then on; a closed child leaves
// the given number behind and the check runs afterwards; closing all shows the
// panel as far as it had loaded, then checks again.
struct Player
{
    WelcomePage page;
    int children = 0;

    Player()
    {
        // The page asks for the count at the moment it needs it. That is how a page completing
        // after ChildOpens learns of one open child and stays hidden although it is loaded. The
        // callback holds this Player's address, so the Player has to stay where it is while the
        // page is in use.
        page.setOpenChildren([this] { return children; });
    }

    void play(const Step &s)
    {
        switch (s.kind) {
        case Step::Open:
            page.OpenWelcomePage(s.address);
            break;
        case Step::Complete:
            page.WebBrowser1DocumentComplete(s.address);
            break;
        case Step::Error:
            page.WebBrowser1NavigateError(s.address, s.code);
            break;
        case Step::ChildOpens:
            page.ShowWebPage(false);
            ++children;
            break;
        case Step::ChildrenLeft:
            // Set before the refresh, so that the callback and the argument give the page the same
            // number.
            children = s.children;
            page.RefreshWebPage(children);
            break;
        case Step::CloseAll:
            // Zeroed before the panel is shown, or the page could still be told of children that
            // have just been closed.
            children = 0;
            page.ShowWebPage(page.WelcomeLoaded());
            page.RefreshWebPage(children);
            break;
        }
    }
};

class WelcomePageStates : public testing::TestWithParam<Case>
{
};

// Only the state after the last step is compared, so a sequence that should prove something about
// a middle state has to end there.
TEST_P(WelcomePageStates, PanelAndLoadedFlagFollowTheEvents)
{
    const Case &c = GetParam();
    Player p;
    for (const Step &s : c.steps)
        p.play(s);
    EXPECT_EQ(p.page.panelShown(), c.panelShown);
    EXPECT_EQ(p.page.WelcomeLoaded(), c.loaded);
    EXPECT_EQ(p.page.UrlPage().ErrCode, c.errCode);
}

// Contains kHome, so it counts as the expected page, while kElsewhere does not. kHome is defined
// further up in the same file and is therefore initialised before it is used here.
const QString kPage = kHome + QStringLiteral("/index.html");
const QString kElsewhere = QStringLiteral("http://elsewhere.example/");

// A failure lasts until the next open. In FailedNavigationKeepsItHidden the error leaves -102, and
// kPage, though its address matches, neither loads nor shows; OpeningAgainClearsTheFailure has one
// more open() before the same document and ends with both flags true and code 0. Hiding for a
// child is different: the loaded flag stays, so childrenLeft(0) can bring the panel back without
// another document.
INSTANTIATE_TEST_SUITE_P(
    Table, WelcomePageStates,
    testing::Values(
        Case{"StartUpShowsNothing", {}, false, false}, Case{"RequestedButNotLoaded", {open()}, false, false},
        Case{"ExpectedPageLoaded", {open(), complete(kPage)}, true, true},
        Case{"AddressOnlyHasToContainTheExpectedOne", {open(), complete("x" + kHome + "?a=1")}, true, true},
        Case{"SubstringTestIsCaseSensitive",
             {open(), complete(QStringLiteral("http://SHOP.example/welcome/"))},
             false,
             false},
        Case{"OtherDocumentLoaded", {open(), complete(kElsewhere)}, false, false},
        Case{"LinkAwayHidesTheShownPage", {open(), complete(kPage), complete(kElsewhere)}, false, false},
        Case{"BackUnderTheExpectedAddressShowsAgain",
             {open(), complete(kPage), complete(kElsewhere), complete(kPage)},
             true,
             true},
        Case{"FailedNavigationKeepsItHidden",
             {open(), error(kHome, -102), complete(kPage)},
             false,
             false,
             -102},
        Case{"FailureAfterLoadingHidesAtTheNextDocument",
             {open(), complete(kPage), error(kElsewhere, 404), complete(kPage)},
             false,
             false,
             404},
        Case{"OpeningAgainClearsTheFailure",
             {open(), error(kHome, -102), open(), complete(kPage)},
             true,
             true},
        Case{"ChildOpeningHidesButKeepsLoaded", {open(), complete(kPage), childOpens()}, false, true},
        Case{"LastChildClosedShowsTheLoadedPage",
             {open(), complete(kPage), childOpens(), childrenLeft(0)},
             true,
             true},
        Case{"LastChildClosedBeforeLoadingShowsNothing",
             {open(), childOpens(), childrenLeft(0)},
             false,
             false},
        Case{"ChildClosedWithOthersLeftStaysHidden",
             {open(), complete(kPage), childOpens(), childOpens(), childrenLeft(1)},
             false,
             true},
        Case{"CloseAllBringsThePageBack",
             {open(), complete(kPage), childOpens(), childOpens(), childOpens(), closeAll()},
             true,
             true},
        Case{"CloseAllAfterAFailureShowsNothing",
             {open(), error(kHome, -102), childOpens(), closeAll()},
             false,
             false,
             -102},
        // A local page comes back as a file URL with forward slashes; on
        // Windows a path with the system's separators is found in it.
        Case{"LocalPathWithTheSystemsSeparators",
             {open(QDir::toNativeSeparators(QStringLiteral("welcome/index.html"))),
              complete(QStringLiteral("file:///C:/TPMS/welcome/index.html"))},
             true,
             true},
        Case{"LocalPathElsewhere",
             {open(QDir::toNativeSeparators(QStringLiteral("welcome/index.html"))),
              complete(QStringLiteral("file:///C:/TPMS/other/index.htm"))},
             false,
             false},
        // The page that finishes behind an open child waits for the child to go.
        Case{"LoadedWhileAChildIsOpenStaysBehindIt", {open(), childOpens(), complete(kPage)}, false, true},
        Case{"LoadedWhileAChildWasOpenShowsWhenItCloses",
             {open(), childOpens(), complete(kPage), childrenLeft(0)},
             true,
             true}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(WelcomePage, OpeningExpectsTheAddressAndAsksForIt)
{
    WelcomePage page;
    // The spy has to be there before the page is opened, as it records only signals sent after it
    // was made.
    QSignalSpy navigate(&page, &WelcomePage::navigate);
    // Leaves another address and code 500 behind, so the checks below show that opening replaces
    // both. It must not ask for a navigation itself: the count after both calls is 1.
    page.WebBrowser1NavigateError(kElsewhere, 500);
    page.OpenWelcomePage(kHome);
    EXPECT_EQ(page.UrlPage().URL, kHome);
    EXPECT_EQ(page.UrlPage().ErrCode, 0);
    ASSERT_EQ(navigate.count(), 1);
    EXPECT_EQ(navigate.at(0).at(0).toString(), kHome);
}

// Halves round away from zero, 2.5 to 3 and -2.5 to -3. A code beyond the range of int stops at
// its end, since converting such a double directly is undefined in C++. NaN becomes -1, which is
// not 0 and so still stands for a failure.
TEST(WelcomePage, ANavigationErrorTakesTheFailingAddressAndTheRoundedCode)
{
    const struct
    {
        double code;
        int expected;
    } cases[] = {{404, 404}, {-102.4, -102},  {-6.6, -7},       {2.5, 3},
                 {-2.5, -3}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {std::nan(""), -1}};
    for (const auto &c : cases) {
        WelcomePage page;
        // Sets the expected address to kHome first, so that finding kElsewhere afterwards proves
        // the error replaced it.
        page.OpenWelcomePage(kHome);
        page.WebBrowser1NavigateError(kElsewhere, c.code);
        EXPECT_EQ(page.UrlPage().URL, kElsewhere) << c.code;
        EXPECT_EQ(page.UrlPage().ErrCode, c.expected) << c.code;
    }
}

// The three signals are true from the first completed document, false from the first
// ShowWebPage(false) and true from the refresh with no children left. The repeated calls in
// between change nothing and send nothing. No callback for open children is set here, and the page
// then shows itself as if there were none.
TEST(WelcomePage, ThePanelIsToldOnlyWhenItChanges)
{
    WelcomePage page;
    QSignalSpy changed(&page, &WelcomePage::panelChanged);
    page.OpenWelcomePage(kHome);
    page.WebBrowser1DocumentComplete(kPage);
    page.WebBrowser1DocumentComplete(kPage); // a frame of the same page
    page.ShowWebPage(false);
    page.ShowWebPage(false);
    page.RefreshWebPage(0);
    // Stops the test on a wrong count, because at() below must not be given an index past the end.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());
    EXPECT_TRUE(changed.at(2).at(0).toBool());
}

// Which addresses the browser is let load: a web page or a local file, the
// latter as a path, absolute or from the program's folder; nothing else.
TEST(WelcomePage, OnlyWebPagesAndLocalFilesAreShowable)
{
    // Nothing is created in this folder: the local addresses are showable by their form, whether
    // or not a file is there.
    const QString folder = QStringLiteral("/opt/carvio");
    const struct
    {
        const char *address;
        bool showable;
    } cases[] = {
        {"http://shop.example/welcome", true},
        {"HTTPS://shop.example/", true},
        {"shop.example/welcome", true}, // as typed into a browser: http
        {"/opt/carvio/welcome/index.html", true},
        {"file:///opt/carvio/welcome/index.html", true},
        {"javascript:for(;;)alert(\"x\")", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"about:blank", false},
        {"view-source:file:///etc/passwd", false},
        {"chrome://gpu", false},
        {"qrc:/carvio/logo.png", false},
        {"ftp://shop.example/", false},
    };
    for (const auto &c : cases) {
        // Both steps are tested as a pair, since the setting is free text. The letter case of the
        // scheme makes no difference: HTTPS: is let through and JavaScript: is refused. A local
        // file wrapped in view-source: is refused as well.
        const QUrl url = WelcomePage::addressUrl(QString::fromUtf8(c.address), folder);
        EXPECT_EQ(WelcomePage::isShowable(url), c.showable)
            << c.address << " -> " << url.toString().toStdString();
    }
}

// The setting names a page beside Carvio relative to Carvio's folder, as the
// bundle's does, wherever that folder was copied to.
TEST(WelcomePage, RelativeAddressesAreFoundInTheProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space and the Chinese characters make sure that the folder's path survives being turned
    // into a URL.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("TPMS tools 演示"));
    // Creates the folder itself along with pages, so the files below have somewhere to go.
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("pages"))));
    // The files are written before any address is looked up, because a bare name like Welcome.html
    // has the same form as a host name.
    for (const char *file : {"Welcome.html", "pages/index.html"})
        ASSERT_TRUE(TestSupport::writeFile(QDir(folder).filePath(QLatin1String(file)), "<html></html>"));
    const struct
    {
        QString address;
        QString file; // relative to the folder
    } cases[] = {
        {QStringLiteral("Welcome.html"), QStringLiteral("Welcome.html")},
        {QStringLiteral("./Welcome.html"), QStringLiteral("Welcome.html")},
        {QStringLiteral("pages/index.html"), QStringLiteral("pages/index.html")},
        {QDir::toNativeSeparators(QStringLiteral("pages/index.html")), QStringLiteral("pages/index.html")},
        {QDir(folder).filePath(QStringLiteral("Welcome.html")), QStringLiteral("Welcome.html")},
    };
    for (const auto &c : cases) {
        const QUrl url = WelcomePage::addressUrl(c.address, folder);
        // URLs are compared by their text, so "./Welcome.html" has to lose its "./" to be equal.
        // The absolute path in the last row must come out as it is, not joined to the folder a
        // second time.
        EXPECT_EQ(url, QUrl::fromLocalFile(QDir(folder).filePath(c.file))) << c.address.toStdString();
        EXPECT_TRUE(WelcomePage::isShowable(url)) << c.address.toStdString();
    }
}

} // namespace
