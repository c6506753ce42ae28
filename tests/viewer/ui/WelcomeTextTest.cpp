#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/LocalPageFiles.h"
#include "viewer/ui/WelcomeTextView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The welcome page's rich-text browser against pages the tests write: what it
// reports and when, when it shows, which links it follows and which files a
// page may pull in.
class WelcomeTextTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theBundledPageLoadsAndShows();
    void failedNavigationKeepsItHidden_data();
    void failedNavigationKeepsItHidden();
    void aLaterNavigationReplacesAnEarlierOne();
    void linkToAnotherPageHidesIt();
    void linkWithinThePageKeepsItShown();
    void linksElsewhereAreFailedNavigations_data();
    void linksElsewhereAreFailedNavigations();
    void theBrowsersOwnWayTakesTheSameRules();
    void picturesComeFromThePageFolderOnly_data();
    void picturesComeFromThePageFolderOnly();
    void styleSheetsComeFromThePageFolderOnly_data();
    void styleSheetsComeFromThePageFolderOnly();
    void dropsAndEditsAreRefused();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const;
    // Opens `address` as the welcome page and waits until the panel shows.
    void openAndWaitShown(const QString &address);
    // Loads `url` past the welcome page's own request and waits until the
    // welcome page has been told how it ended.
    void loadAndWait(const QUrl &url);
    // Clicks the middle of the link that reads `text`.
    void clickLink(const QString &text);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_frame;
    WelcomePage *m_page = nullptr;
    WelcomeTextView *m_view = nullptr;
};

namespace {
// A loaded machine may take its time; these waits end as soon as the condition
// holds.
constexpr int kLoadWait = 30000;

// The browser never asks for a web address, so none of those here has to answer.
const QByteArray kHome = R"(<!DOCTYPE html><html><body>
<h1>Welcome</h1>
<p><a href="other.html">other page</a></p>
<p><a href="#end">to the end</a></p>
<p><a href="http://127.0.0.1:9/welcome.html">web page</a></p>
<p><a href="https://127.0.0.1:9/welcome.html">secure web page</a></p>
<p><a href="javascript:document.title='ran'">script link</a></p>
<p><a href="mailto:shop@example.invalid">mail link</a></p>
<p><a href="missing.html">missing page</a></p>
<p><a href="folder">folder link</a></p>
<p><a href="nested.html">nested page</a></p>
)" + QByteArray("<p>filler</p>\n").repeated(200) +
                         R"(<h2><a name="end">The end</a></h2>
</body></html>)";
const QByteArray kOther = "<!DOCTYPE html><html><body><h1>Other</h1></body></html>";
// Small pages the rich-text layout would take minutes over, or crash on.
const QByteArray kNestedTables = QByteArray("<table><tr><td>").repeated(25) + "deep";
const QByteArray kDeepTables = QByteArray("<table><tr><td>").repeated(3000) + "deeper";

// A flat table of 90,000 rows: under the size a page may have, far over what
// the layout does in good time.
QByteArray hugeTable()
{
    QByteArray page = "<html><body><table>\n";
    for (int row = 0; row < 90000; ++row)
        page += "<tr><td>row</td><td>" + QByteArray::number(row) + "</td></tr>\n";
    return page + "</table></body></html>";
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

#ifdef Q_OS_UNIX
void makeFifo(const QString &path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make the FIFO %s", qPrintable(path));
}
#endif
} // namespace

void WelcomeTextTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The pages lie in a folder of their own, so that "outside" has a place.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("site/folder")));
    write(QStringLiteral("site/index.html"), kHome);
    write(QStringLiteral("site/other.html"), kOther);
    write(QStringLiteral("site/nested.html"), kNestedTables);
    m_frame = std::make_unique<QWidget>();
    m_frame->resize(880, 560);
    m_page = new WelcomePage(m_frame.get());
    m_view = new WelcomeTextView(*m_page, m_frame.get());
    m_view->resize(m_frame->size());
    m_frame->show();
    QCOMPARE(m_view->objectName(), QStringLiteral("WebBrowser1"));
    QVERIFY(!m_view->isVisible());
}

void WelcomeTextTest::cleanup()
{
    m_frame.reset();
    m_dir.reset();
}

QString WelcomeTextTest::write(const QString &name, const QByteArray &bytes) const
{
    const QString file = path(name);
    if (!TestSupport::writeFile(file, bytes))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

void WelcomeTextTest::openAndWaitShown(const QString &address)
{
    m_page->OpenWelcomePage(address);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->panelShown(), kLoadWait);
    QVERIFY(m_page->WelcomeLoaded());
    QVERIFY(m_view->isVisible());
}

void WelcomeTextTest::loadAndWait(const QUrl &url)
{
    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    m_view->load(url);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kLoadWait);
}

void WelcomeTextTest::clickLink(const QString &text)
{
    const QTextCursor found = m_view->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    m_view->setTextCursor(found);
    m_view->ensureCursorVisible();
    QTextCursor middle(m_view->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    const QPoint at = m_view->cursorRect(middle).center() + QPoint(2, 0);
    QVERIFY2(!m_view->anchorAt(at).isEmpty(), qPrintable(text));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, at);
}

// The page shipped with Carvio, named by its plain path as the setting holds
// it. The welcome page hears of it only after the request returned, as from
// the engine.
void WelcomeTextTest::theBundledPageLoadsAndShows()
{
    const QString page = QStringLiteral(TPMS_ASSETS_DIR "/Welcome.html");
    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    m_page->OpenWelcomePage(page);
    QVERIFY(finished.isEmpty());
    QVERIFY(!m_page->WelcomeLoaded());
    QVERIFY(!m_view->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(m_page->panelShown(), kLoadWait);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(m_page->WelcomeLoaded());
    QVERIFY(m_view->isVisible());
    QCOMPARE(m_page->UrlPage().ErrCode, 0);
    // The whole path, with its drive on Windows.
    QCOMPARE(m_view->url(), QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
    QCOMPARE(m_view->documentTitle(), QStringLiteral("欢迎使用 Carvio · Welcome to Carvio"));
    QVERIFY(m_view->toPlainText().contains(QLatin1String("Welcome to Carvio")));
    // A style sheet is no text of the page.
    QVERIFY(!m_view->toPlainText().contains(QLatin1String("--blue")));
}

void WelcomeTextTest::failedNavigationKeepsItHidden_data()
{
    QTest::addColumn<QString>("address"); // "@" stands for the folder of the pages
    QTest::addColumn<int>("errCode");
    QTest::addColumn<QString>("reported"); // what the failing address shows

    const int missing = WelcomePage::kFileNotFound;
    const int web = WelcomePage::kUnhandledScheme;
    const int refused = WelcomePage::kRefusedScheme;
    QTest::newRow("missing file") << QStringLiteral("@/late.html") << missing << QStringLiteral("late.html");
    QTest::newRow("folder") << QStringLiteral("@/folder") << missing << QStringLiteral("site/folder");
    QTest::newRow("too big") << QStringLiteral("@/big.html") << missing << QStringLiteral("big.html");
    QTest::newRow("nested tables") << QStringLiteral("@/nested.html") << missing
                                   << QStringLiteral("nested.html");
    QTest::newRow("tables nested thousands deep")
        << QStringLiteral("@/deep.html") << missing << QStringLiteral("deep.html");
    QTest::newRow("huge table") << QStringLiteral("@/rows.html") << missing << QStringLiteral("rows.html");
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << QStringLiteral("@/pipe.html") << missing << QStringLiteral("pipe.html");
    QTest::newRow("link to a FIFO") << QStringLiteral("@/to-pipe.html") << missing
                                    << QStringLiteral("to-pipe.html");
    QTest::newRow("device") << QStringLiteral("/dev/zero") << missing << QStringLiteral("/dev/zero");
#endif
#ifdef Q_OS_LINUX
    QTest::newRow("file of the kernel")
        << TestSupport::endlessKernelFile() << missing << TestSupport::endlessKernelFile();
#endif
    QTest::newRow("web page") << QStringLiteral("http://127.0.0.1:9/welcome.html") << web
                              << QStringLiteral("http://127.0.0.1");
    QTest::newRow("secure web page") << QStringLiteral("https://127.0.0.1:9/") << web
                                     << QStringLiteral("https://127.0.0.1");
    QTest::newRow("web address without scheme")
        << QStringLiteral("www.example.invalid") << web << QStringLiteral("http://www.example.invalid");
    QTest::newRow("javascript") << QStringLiteral("javascript:document.title='ran'") << refused
                                << QStringLiteral("javascript:");
    QTest::newRow("data") << QStringLiteral("data:text/html,<h1>ran</h1>") << refused
                          << QStringLiteral("data:");
}

// Whatever cannot be shown is a navigation that failed, with the code the
// welcome page keeps: the panel stays away, even after a later good page.
void WelcomeTextTest::failedNavigationKeepsItHidden()
{
    QFETCH(QString, address);
    QFETCH(int, errCode);
    QFETCH(QString, reported);
    address.replace(QLatin1Char('@'), path(QStringLiteral("site")));
    QFile big(path(QStringLiteral("site/big.html")));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(LocalPageFiles::kMaxBytes + 1));
    big.close();
    write(QStringLiteral("site/deep.html"), kDeepTables);
    if (address.endsWith(QLatin1String("rows.html"))) {
        const QByteArray rows = hugeTable();
        QVERIFY(rows.size() < LocalPageFiles::kMaxBytes);
        write(QStringLiteral("site/rows.html"), rows);
    }
#ifdef Q_OS_UNIX
    makeFifo(path(QStringLiteral("site/pipe.html")));
    QVERIFY(TestSupport::makeSymlink(path(QStringLiteral("site/to-pipe.html")),
                                     path(QStringLiteral("site/pipe.html"))));
#endif

    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    m_page->OpenWelcomePage(address);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->UrlPage().ErrCode, errCode, kLoadWait);
    QVERIFY2(m_page->UrlPage().URL.contains(reported), qPrintable(m_page->UrlPage().URL));
    for (const QList<QVariant> &end : std::as_const(finished))
        QCOMPARE(end.at(0).toBool(), false);
    QVERIFY(m_view->toPlainText().isEmpty());
    QVERIFY(m_view->documentTitle().isEmpty());

    const QUrl later = QUrl::fromLocalFile(path(QStringLiteral("site/index.html")));
    loadAndWait(later);
    QCOMPARE(m_view->url(), later);
    QVERIFY(!m_page->panelShown());
    QVERIFY(!m_page->WelcomeLoaded());
    QVERIFY(!m_view->isVisible());
    QCOMPARE(m_page->UrlPage().ErrCode, errCode);
}

// A page asked for while another is still to be reported takes its place, as a
// new load stops the one before it in the engine.
void WelcomeTextTest::aLaterNavigationReplacesAnEarlierOne()
{
    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    m_page->OpenWelcomePage(path(QStringLiteral("site/missing.html")));
    openAndWaitShown(path(QStringLiteral("site/index.html")));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_page->UrlPage().ErrCode, 0);
}

// Following a link inside the page to another address hides the panel, as the
// welcome page's rules say; a page under the expected address shows it again.
void WelcomeTextTest::linkToAnotherPageHidesIt()
{
    openAndWaitShown(path(QStringLiteral("site/index.html")));
    clickLink(QStringLiteral("other page"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->panelShown(), kLoadWait);
    QVERIFY(!m_page->WelcomeLoaded());
    QVERIFY(!m_view->isVisible());
    QCOMPARE(m_view->url().fileName(), QStringLiteral("other.html"));
    QVERIFY(m_view->toPlainText().contains(QLatin1String("Other")));

    loadAndWait(QUrl::fromLocalFile(path(QStringLiteral("site/index.html"))));
    QVERIFY(m_page->panelShown());
    QVERIFY(m_page->WelcomeLoaded());
    QVERIFY(m_view->isVisible());
}

// A link to a place in the page scrolls there and loads nothing.
void WelcomeTextTest::linkWithinThePageKeepsItShown()
{
    openAndWaitShown(path(QStringLiteral("site/index.html")));
    const QUrl home = m_view->url();
    m_view->verticalScrollBar()->setValue(0);
    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    clickLink(QStringLiteral("to the end"));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->verticalScrollBar()->value() > 0, kLoadWait);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_view->url(), home);
    QVERIFY(m_page->panelShown());
    QVERIFY(m_page->WelcomeLoaded());
    QCOMPARE(m_page->UrlPage().ErrCode, 0);
}

void WelcomeTextTest::linksElsewhereAreFailedNavigations_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("errCode");
    QTest::addColumn<QString>("reported");

    QTest::newRow("web page") << QStringLiteral("web page") << int(WelcomePage::kUnhandledScheme)
                              << QStringLiteral("http://127.0.0.1:9/welcome.html");
    QTest::newRow("secure web page") << QStringLiteral("secure web page")
                                     << int(WelcomePage::kUnhandledScheme)
                                     << QStringLiteral("https://127.0.0.1:9/welcome.html");
    QTest::newRow("script") << QStringLiteral("script link") << int(WelcomePage::kRefusedScheme)
                            << QStringLiteral("javascript:");
    QTest::newRow("mail") << QStringLiteral("mail link") << int(WelcomePage::kRefusedScheme)
                          << QStringLiteral("mailto:shop@example.invalid");
    QTest::newRow("missing page") << QStringLiteral("missing page") << int(WelcomePage::kFileNotFound)
                                  << QStringLiteral("site/missing.html");
    QTest::newRow("folder") << QStringLiteral("folder link") << int(WelcomePage::kFileNotFound)
                            << QStringLiteral("site/folder");
    QTest::newRow("page too heavy to lay out")
        << QStringLiteral("nested page") << int(WelcomePage::kFileNotFound)
        << QStringLiteral("site/nested.html");
}

// A link the browser cannot show is a navigation that failed: the page stays
// as it is, and nothing opens outside it.
void WelcomeTextTest::linksElsewhereAreFailedNavigations()
{
    QFETCH(QString, link);
    QFETCH(int, errCode);
    QFETCH(QString, reported);
    openAndWaitShown(path(QStringLiteral("site/index.html")));
    const QUrl home = m_view->url();
    const QString text = m_view->toPlainText();

    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    clickLink(link);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadWait);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(m_page->UrlPage().ErrCode, errCode);
    QVERIFY2(m_page->UrlPage().URL.contains(reported), qPrintable(m_page->UrlPage().URL));
    QCOMPARE(m_view->url(), home);
    QCOMPARE(m_view->toPlainText(), text);
    QCOMPARE(QApplication::topLevelWidgets().count(), 1);
    QVERIFY(!QApplication::activePopupWidget());
}

// A page the browser is sent to by its own means (history, reload, a source
// set on it) is read and weighed as one the welcome page asks for.
void WelcomeTextTest::theBrowsersOwnWayTakesTheSameRules()
{
    openAndWaitShown(path(QStringLiteral("site/index.html")));
    const QString text = m_view->toPlainText();

    QSignalSpy finished(m_view, &WelcomeTextView::loadFinished);
    m_view->setSource(QUrl::fromLocalFile(path(QStringLiteral("site/nested.html"))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadWait);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(m_page->UrlPage().ErrCode, int(WelcomePage::kFileNotFound));
    QVERIFY2(m_page->UrlPage().URL.contains(QLatin1String("site/nested.html")),
             qPrintable(m_page->UrlPage().URL));
    QCOMPARE(m_view->toPlainText(), text);
}

void WelcomeTextTest::picturesComeFromThePageFolderOnly_data()
{
    QTest::addColumn<QString>("source"); // "@" stands for the folder above the pages' folder
    QTest::addColumn<bool>("shown");

    QTest::newRow("beside the page") << QStringLiteral("beside.png") << true;
    QTest::newRow("below the page") << QStringLiteral("folder/below.png") << true;
    QTest::newRow("link that stays inside") << QStringLiteral("to-beside.png") << true;
    QTest::newRow("parent folder") << QStringLiteral("../outside.png") << false;
    QTest::newRow("down and out") << QStringLiteral("folder/../../outside.png") << false;
    QTest::newRow("absolute path") << QStringLiteral("@/outside.png") << false;
    QTest::newRow("file address") << QStringLiteral("file://@/outside.png") << false;
    QTest::newRow("link out of the folder") << QStringLiteral("to-outside.png") << false;
    QTest::newRow("web address") << QStringLiteral("http://127.0.0.1:9/beside.png") << false;
    QTest::newRow("no picture") << QStringLiteral("other.html") << false;
    QTest::newRow("too big") << QStringLiteral("big.png") << false;
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO beside the page") << QStringLiteral("pipe.png") << false;
    QTest::newRow("FIFO outside") << QStringLiteral("@/pipe.png") << false;
#endif
}

// A page shows the pictures of its own folder and below; any other picture is
// not read at all, neither by the browser nor by the document on its own.
void WelcomeTextTest::picturesComeFromThePageFolderOnly()
{
    QFETCH(QString, source);
    QFETCH(bool, shown);
    source.replace(QLatin1Char('@'), m_dir->path());
    write(QStringLiteral("site/beside.png"), png(7, 5));
    write(QStringLiteral("site/folder/below.png"), png(7, 5));
    write(QStringLiteral("outside.png"), png(11, 3));
    QByteArray big = png(7, 5);
    big.append(LocalPageFiles::kMaxBytes, '\0');
    write(QStringLiteral("site/big.png"), big);
#ifdef Q_OS_UNIX
    QVERIFY(TestSupport::makeSymlink(path(QStringLiteral("site/to-beside.png")),
                                     path(QStringLiteral("site/beside.png"))));
    QVERIFY(TestSupport::makeSymlink(path(QStringLiteral("site/to-outside.png")),
                                     path(QStringLiteral("outside.png"))));
    makeFifo(path(QStringLiteral("site/pipe.png")));
    makeFifo(path(QStringLiteral("pipe.png")));
#else
    if (source.startsWith(QLatin1String("to-")))
        QSKIP("symbolic links are made on Unix only");
#endif
    write(QStringLiteral("site/picture.html"),
          "<html><body><p>Picture: <img src=\"" + source.toHtmlEscaped().toUtf8() + "\"></p></body></html>");

    openAndWaitShown(path(QStringLiteral("site/picture.html")));
    // Drawn as the panel shows it: the document asks for the picture to lay it out and paint it.
    const QImage drawn = m_view->viewport()->grab().toImage();
    QVERIFY(!drawn.isNull());
    const QVariant kept = m_view->document()->resource(QTextDocument::ImageResource, QUrl(source));
    const QImage image =
        kept.value<QImage>().isNull() ? kept.value<QPixmap>().toImage() : kept.value<QImage>();
    QCOMPARE(image.size(), shown ? QSize(7, 5) : QSize(1, 1));
    if (!shown)
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

void WelcomeTextTest::styleSheetsComeFromThePageFolderOnly_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("applied");

    QTest::newRow("beside the page") << QStringLiteral("style.css") << true;
    QTest::newRow("parent folder") << QStringLiteral("../style.css") << false;
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO beside the page") << QStringLiteral("pipe.css") << false;
#endif
}

void WelcomeTextTest::styleSheetsComeFromThePageFolderOnly()
{
    QFETCH(QString, sheet);
    QFETCH(bool, applied);
    write(QStringLiteral("site/style.css"), "h1 { color: #ff0000; }");
    write(QStringLiteral("style.css"), "h1 { color: #ff0000; }");
#ifdef Q_OS_UNIX
    makeFifo(path(QStringLiteral("site/pipe.css")));
#endif
    write(QStringLiteral("site/styled.html"),
          "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheet.toUtf8() +
              "\"></head><body><h1>Styled</h1></body></html>");

    openAndWaitShown(path(QStringLiteral("site/styled.html")));
    const QTextBlock heading = m_view->document()->firstBlock();
    QCOMPARE(heading.text(), QStringLiteral("Styled"));
    const QColor colour = heading.begin().fragment().charFormat().foreground().color();
    QCOMPARE(colour == QColor(Qt::red), applied);
}

// Nothing dropped on the panel carries it away, and it is no editor. Its menu
// copies and selects, and opens nothing.
void WelcomeTextTest::dropsAndEditsAreRefused()
{
    openAndWaitShown(path(QStringLiteral("site/index.html")));
    QVERIFY(!m_view->acceptDrops());
    QVERIFY(!m_view->viewport()->acceptDrops());
    QVERIFY(m_view->isReadOnly());
    QVERIFY(!m_view->openLinks());
    QVERIFY(!m_view->openExternalLinks());

    const QString text = m_view->toPlainText();
    m_view->setFocus();
    QTest::keyClicks(m_view, QStringLiteral("typed"));
    QCOMPARE(m_view->toPlainText(), text);

    const QTextCursor link = m_view->document()->find(QStringLiteral("other page"));
    const QPoint at = m_view->cursorRect(link).center();
    std::unique_ptr<QMenu> menu(m_view->createStandardContextMenu(at));
    QVERIFY(menu);
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        QVERIFY2(QStringList(
                     {QStringLiteral("edit-copy"), QStringLiteral("select-all"), QStringLiteral("link-copy")})
                     .contains(a->objectName()),
                 qPrintable(a->objectName() + QLatin1Char(' ') + a->text()));
    }
}

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    WelcomeTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WelcomeTextTest.moc"
