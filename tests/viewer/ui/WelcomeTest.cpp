#include "tests/support/widgets/WindowTests.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/WelcomeView.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>

#include <memory>

// The welcome page's browser against pages the tests write: what it reports,
// when it shows, and the windows it refuses.
class WelcomeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void localPageLoadsAndShows();
    void failedNavigationKeepsItHidden_data();
    void failedNavigationKeepsItHidden();
    void linkToAnotherAddressHidesIt();
    void newWindowsAreRefused();
    void contextMenuOpensNoWindow();
    void dropsAreRefused();
    void onlyWebPagesAndFilesAreShown_data();
    void onlyWebPagesAndFilesAreShown();
    void aLocalPageReadsNoOtherFile();
    void scriptDialogsShowNothing();
    void theBundledPageShowsWhole();

private:
    QString write(const QString &name, const QByteArray &html) const;
    // Opens `address` as the welcome page and waits until the panel shows.
    void openAndWaitShown(const QString &address);
    // Loads `url` past the welcome page's own request and waits until it finished.
    void loadAndWait(const QUrl &url);
    // What a script gives back in the page shown.
    QVariant evaluate(const QString &script);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_frame;
    WelcomePage *m_page = nullptr;
    WelcomeView *m_view = nullptr;
};

namespace {
// The engine takes its time on a loaded machine; these waits end as soon as the
// condition holds.
constexpr int kLoadWait = 150000;

const QByteArray kHome = R"(<!DOCTYPE html><html><body>
<h1>Welcome</h1>
<a id="away" href="other.html">other page</a>
<a id="blank" href="other.html" target="_blank">in a new window</a>
</body></html>)";
const QByteArray kOther = "<!DOCTYPE html><html><body><h1>Other</h1></body></html>";

// A port on 127.0.0.1 where nothing listens: one the system just handed out and
// took back.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot find a free port");
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
} // namespace

void WelcomeTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    write(QStringLiteral("index.html"), kHome);
    write(QStringLiteral("other.html"), kOther);
    m_frame = std::make_unique<QWidget>();
    m_frame->resize(880, 560);
    m_page = new WelcomePage(m_frame.get());
    m_view = new WelcomeView(*m_page, m_frame.get());
    m_view->resize(m_frame->size());
    m_frame->show();
    QVERIFY(!m_view->isVisible());
}

void WelcomeTest::cleanup()
{
    m_frame.reset();
    m_dir.reset();
}

QString WelcomeTest::write(const QString &name, const QByteArray &html) const
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(html) != html.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void WelcomeTest::openAndWaitShown(const QString &address)
{
    m_page->OpenWelcomePage(address);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->panelShown(), kLoadWait);
    QVERIFY(m_page->WelcomeLoaded());
    QVERIFY(m_view->isVisible());
}

void WelcomeTest::loadAndWait(const QUrl &url)
{
    QSignalSpy finished(m_view->page(), &QWebEnginePage::loadFinished);
    m_view->load(url);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kLoadWait);
}

QVariant WelcomeTest::evaluate(const QString &script)
{
    QVariant result;
    bool done = false;
    m_view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kLoadWait))
        qWarning("the script did not answer");
    return result;
}

void WelcomeTest::localPageLoadsAndShows()
{
    // A plain path, as the setting holds it; the browser reports a file address
    // that contains it.
    openAndWaitShown(m_dir->filePath(QStringLiteral("index.html")));
    QCOMPARE(m_page->UrlPage().ErrCode, 0);
    QCOMPARE(m_view->url(), QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("index.html"))));
}

void WelcomeTest::failedNavigationKeepsItHidden_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("errCode");
    QTest::addColumn<bool>("createLater"); // the missing file appears before the next load

    QTest::newRow("unreachable address")
        << QStringLiteral("http://127.0.0.1:%1/welcome.html").arg(closedPort()) << -102 << false;
    QTest::newRow("missing file, there on the next load") << QStringLiteral("late.html") << -6 << true;
}

void WelcomeTest::failedNavigationKeepsItHidden()
{
    QFETCH(QString, address);
    QFETCH(int, errCode);
    QFETCH(bool, createLater);
    if (createLater)
        address = m_dir->filePath(address);

    m_page->OpenWelcomePage(address);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->UrlPage().ErrCode, errCode, kLoadWait);
    QVERIFY(m_page->UrlPage().URL.contains(createLater ? QStringLiteral("late.html")
                                                       : QStringLiteral("127.0.0.1")));

    // A later good load, even of the very address that failed, leaves it hidden.
    QUrl later = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("index.html")));
    if (createLater) {
        write(QStringLiteral("late.html"), kHome);
        later = QUrl::fromLocalFile(address);
    }
    loadAndWait(later);
    QCOMPARE(m_view->url(), later);
    QVERIFY(!m_page->panelShown());
    QVERIFY(!m_page->WelcomeLoaded());
    QVERIFY(!m_view->isVisible());
    QCOMPARE(m_page->UrlPage().ErrCode, errCode);
}

void WelcomeTest::linkToAnotherAddressHidesIt()
{
    openAndWaitShown(m_dir->filePath(QStringLiteral("index.html")));
    m_view->page()->runJavaScript(QStringLiteral("document.getElementById('away').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->panelShown(), kLoadWait);
    QVERIFY(!m_page->WelcomeLoaded());
    QVERIFY(!m_view->isVisible());
    QCOMPARE(m_view->url().fileName(), QStringLiteral("other.html"));

    // A document under the expected address shows it again.
    loadAndWait(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("index.html"))));
    QVERIFY(m_page->panelShown());
    QVERIFY(m_page->WelcomeLoaded());
    QVERIFY(m_view->isVisible());
}

void WelcomeTest::newWindowsAreRefused()
{
    openAndWaitShown(m_dir->filePath(QStringLiteral("index.html")));
    const QUrl home = m_view->url();
    QSignalSpy refused(m_view, &WelcomeView::newWindowRefused);
    QSignalSpy loads(m_view->page(), &QWebEnginePage::loadStarted);

    // A link meant for a new window, and a script that opens one.
    m_view->page()->runJavaScript(QStringLiteral("document.getElementById('blank').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, kLoadWait);
    m_view->page()->runJavaScript(QStringLiteral("window.open('other.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 2, kLoadWait);

    // Nothing was loaded in the panel either: it still shows the first page.
    QCOMPARE(loads.count(), 0);
    QCOMPARE(m_view->url(), home);
    QVERIFY(m_page->panelShown());
    QVERIFY(m_page->WelcomeLoaded());
    QCOMPARE(QApplication::topLevelWidgets().count(), 1);
}

void WelcomeTest::contextMenuOpensNoWindow()
{
    openAndWaitShown(m_dir->filePath(QStringLiteral("index.html")));
    QVariant where;
    m_view->page()->runJavaScript(
        QStringLiteral("(function(){var r=document.getElementById('away').getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()"),
        [&where](const QVariant &result) { where = result; });
    QTRY_VERIFY_WITH_TIMEOUT(where.isValid(), kLoadWait);
    const QVariantList xy = where.toList();
    const QPoint link(int(xy.at(0).toDouble()), int(xy.at(1).toDouble()));

    QWidget *surface = m_view->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::RightButton, {}, link);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), kLoadWait);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    for (QWebEnginePage::WebAction a :
         {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::ViewSource,
          QWebEnginePage::InspectElement, QWebEnginePage::SavePage, QWebEnginePage::DownloadLinkToDisk})
        QVERIFY2(!menu->actions().contains(m_view->pageAction(a)), qPrintable(m_view->pageAction(a)->text()));
    QVERIFY(menu->actions().contains(m_view->pageAction(QWebEnginePage::CopyLinkToClipboard)));
    menu->close();
}

void WelcomeTest::dropsAreRefused()
{
    // The window system hands a drag only to a widget that accepts drops: none
    // of the browser's widgets may, the surface the engine draws on included.
    openAndWaitShown(m_dir->filePath(QStringLiteral("index.html")));
    QVERIFY(m_view->focusProxy());
    QVERIFY(!m_view->acceptDrops());
    for (const QWidget *w : m_view->findChildren<QWidget *>())
        QVERIFY2(!w->acceptDrops(), w->metaObject()->className());
}

void WelcomeTest::onlyWebPagesAndFilesAreShown_data()
{
    QTest::addColumn<QString>("address");

    // A script as the address would run in the frame: this one would hold it
    // in alert boxes for good.
    QTest::newRow("javascript loop") << QStringLiteral("javascript:for(;;)alert(\"Carvio\")");
    QTest::newRow("javascript") << QStringLiteral("JavaScript:document.title='ran'");
    QTest::newRow("data") << QStringLiteral("data:text/html,<script>document.title='ran'</script>");
    QTest::newRow("about") << QStringLiteral("about:blank");
    QTest::newRow("view-source") << QStringLiteral("view-source:file:///etc/passwd");
    QTest::newRow("engine page") << QStringLiteral("chrome://gpu");
}

// Any other address is refused as a navigation that failed: nothing loads and
// nothing runs, and the panel stays away for the rest of the run.
void WelcomeTest::onlyWebPagesAndFilesAreShown()
{
    QFETCH(QString, address);
    QSignalSpy titles(m_view, &QWebEngineView::titleChanged);
    QSignalSpy starts(m_view->page(), &QWebEnginePage::loadStarted);
    m_page->OpenWelcomePage(address);
    QCOMPARE(m_page->UrlPage().ErrCode, WelcomePage::kRefusedScheme);
    QVERIFY(m_page->UrlPage().URL.startsWith(address.left(4), Qt::CaseInsensitive));
    QCOMPARE(starts.count(), 0);

    // Whatever the engine had been asked to do comes before this load ends.
    const QUrl home = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("index.html")));
    loadAndWait(home);
    QCOMPARE(m_view->url(), home);
    for (const QList<QVariant> &title : std::as_const(titles))
        QVERIFY(title.at(0).toString() != QLatin1String("ran"));
    QVERIFY(!m_page->panelShown());
    QVERIFY(!m_view->isVisible());
}

// A local page reads no other local file: neither the settings beside it (with
// the database password) nor any other file of the machine, by whatever means
// a script has.
void WelcomeTest::aLocalPageReadsNoOtherFile()
{
    write(QStringLiteral("Carvio.ini"), "[System]\r\nDbPassword=sEcReT-42\r\n");
    write(QStringLiteral("steal.html"),
          R"(<!DOCTYPE html><html><head><title>start</title></head><body><script>
const results = [];
async function take(url) {
  try { const r = await fetch(url); results.push(url + '=' + (await r.text())); }
  catch (e) { results.push(url + '=refused'); }
}
function takeNow(url) {
  try { const x = new XMLHttpRequest(); x.open('GET', url, false); x.send(); results.push('xhr=' + x.responseText); }
  catch (e) { results.push('xhr=refused'); }
}
function takeFramed(url) {
  return new Promise(resolve => {
    const f = document.createElement('iframe');
    const read = () => {
      try { results.push('frame=' + f.contentDocument.body.innerText); } catch (e) { results.push('frame=refused'); }
      resolve();
    };
    f.onload = read;
    f.onerror = read;
    f.src = url;
    document.body.appendChild(f);
  });
}
(async () => {
  await take('Carvio.ini');
  await take('file:///etc/passwd');
  takeNow('Carvio.ini');
  await takeFramed('Carvio.ini');
  document.title = 'done:' + results.join('|');
})();
</script></body></html>)");
    openAndWaitShown(m_dir->filePath(QStringLiteral("steal.html")));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->title().startsWith(QLatin1String("done:")), kLoadWait);
    const QString seen = m_view->title();
    QVERIFY2(!seen.contains(QLatin1String("sEcReT")), qPrintable(seen));
    QVERIFY2(!seen.contains(QLatin1String("root:")), qPrintable(seen));
    QCOMPARE(seen,
             QStringLiteral("done:Carvio.ini=refused|file:///etc/passwd=refused|xhr=refused|frame=refused"));
}

// A script's alert, confirm and prompt show nothing and return at once; a page
// that asks for them without end keeps neither the frame nor the test.
void WelcomeTest::scriptDialogsShowNothing()
{
    write(QStringLiteral("boxes.html"),
          R"(<!DOCTYPE html><html><head><title>start</title></head><body><script>
let shown = 0;
for (let i = 0; i < 500; ++i) { alert('box ' + i); ++shown; }
const confirmed = confirm('sure?');
const answer = prompt('name?', 'given');
document.title = 'after:' + shown + ':' + confirmed + ':' + answer;
setTimeout(() => { for (;;) alert('again'); }, 0);
</script></body></html>)");
    m_page->OpenWelcomePage(m_dir->filePath(QStringLiteral("boxes.html")));
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("after:500:false:null"), kLoadWait);
    // The page now asks for alerts without end: the frame goes on all the same.
    QTimer tick;
    int ticks = 0;
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, kLoadWait);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QApplication::topLevelWidgets().count(), 1);
}

// The page shipped with Carvio shows with its style sheet, which lies beside it.
void WelcomeTest::theBundledPageShowsWhole()
{
    openAndWaitShown(QStringLiteral(TPMS_ASSETS_DIR "/Welcome.html"));
    QVERIFY(evaluate(QStringLiteral("getComputedStyle(document.body).backgroundImage"))
                .toString()
                .contains(QLatin1String("repeating-linear-gradient")));
    QCOMPARE(
        evaluate(QStringLiteral("getComputedStyle(document.querySelector('.banner')).display")).toString(),
        QStringLiteral("flex"));
}

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    WelcomeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WelcomeTest.moc"
