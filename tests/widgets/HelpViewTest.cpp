// The shop's guide: the page chosen for the language in force, and a page that
// follows its own anchors and the other guide pages of its folder, and nothing
// else (no other file, folder or address, no picture read).

#include "widgets/HelpView.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

// Each private slot is run by Qt Test on its own and builds its files in a fresh QTemporaryDir, so
// no test leans on another or on their order. The language test asks the static pagePath() for a
// file and opens nothing. The other two open pages in a real view and judge it by path() and
// documentTitle(). Link clicks are imitated by emitting anchorClicked, so a refused link shows
// only in path() still naming the old page.
class HelpViewTest : public QObject
{
    Q_OBJECT

private slots:
    void pageForTheLanguage_data()
    {
        // The test reads these columns back by name and runs once per row; an empty `chosen` means
        // that no page is found.
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("chosen");
        const QStringList both{"Help-zh_CN.html", "Help-en.html"};
        QTest::newRow("Chinese") << both << "zh_CN"
                                 << "Help-zh_CN.html";
        // No page is named for en_US, so Help-en.html has to be reached by the language part
        // alone.
        QTest::newRow("English, by its language") << both << "en_US"
                                                  << "Help-en.html";
        QTest::newRow("another language: English") << both << "de_DE"
                                                   << "Help-en.html";
        // Help-en.html is there too, which shows that the language's own page goes before the
        // English fallback.
        QTest::newRow("a page of the language alone")
            << QStringList{"Help-de.html", "Help-en.html"} << "de_AT"
            << "Help-de.html";
        // The expected name keeps the spelling on disk, as the comparison below heeds case.
        QTest::newRow("name in another case") << QStringList{"help-EN.html"} << "en_US"
                                              << "help-EN.html";
        // A page in some other language is not offered merely because it is the only one.
        QTest::newRow("no English to fall back on") << QStringList{"Help-zh_CN.html"} << "de_DE"
                                                    << "";
        QTest::newRow("none") << QStringList{} << "zh_CN"
                              << "";
    }
    void pageForTheLanguage()
    {
        QFETCH(QStringList, pages);
        QFETCH(QString, locale);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        for (const QString &page : pages)
            QVERIFY(TestSupport::writeFile(dir.filePath(page), "<html></html>"));
        // A folder of a page's name is no page.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Help-de_DE.html")));
        // For the de_DE rows the folder just made bears the full locale name, so a lookup that
        // went by names alone would return it.
        const QString path = HelpView::pagePath(dir.path(), QLocale(locale));
        // Only the file name is compared, as the temporary folder differs at each run. A null
        // QString equals the empty one in the rows.
        QCOMPARE(path.isEmpty() ? QString() : QFileInfo(path).fileName(), chosen);
    }

    // Links: an anchor of the page, another guide page (at its anchor); any
    // other file, a folder above, an address: nothing happens.
    void followsTheGuideAlone()
    {
        QTemporaryDir dir;
        // The files in and beside this folder really exist, so the links to them cannot fail just
        // for want of a target.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QByteArray other = "<html><head><title>Other</title></head><body>x</body></html>";
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("Help-en.html")), other));
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("sub/Help-en.html")), other));
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("notes.html")), other));
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("pic.png")), "not read"));
        const QString page = dir.filePath(QStringLiteral("Help-zh_CN.html"));
        QVERIFY(TestSupport::writeFile(page, "<html><head><title>Guide</title></head><body>"
                                             "<img src=\"pic.png\"><p>top</p></body></html>"));
        HelpView view;
        QVERIFY(view.open(page));
        QCOMPARE(view.documentTitle(), QStringLiteral("Guide"));
        // The picture lies beside the page, so an invalid QVariant here cannot be put down to a
        // missing file.
        QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).isValid());

        for (const char *link : {"notes.html", "sub/Help-en.html", "../Help-en.html", "/etc/passwd",
                                 "http://example.com/Help-en.html", "file:///etc/Help-en.html"}) {
            emit view.anchorClicked(QUrl(QString::fromUtf8(link)));
            QCOMPARE(view.path(), page);
        }
        emit view.anchorClicked(QUrl(QStringLiteral("#top")));
        QCOMPARE(view.path(), page);
        // The anchor is not part of path(), and the new title proves that the other page was
        // really loaded.
        emit view.anchorClicked(QUrl(QStringLiteral("Help-en.html#x")));
        QCOMPARE(view.path(), dir.filePath(QStringLiteral("Help-en.html")));
        QCOMPARE(view.documentTitle(), QStringLiteral("Other"));
    }

    void refusesWhatIsNoPage()
    {
        QTemporaryDir dir;
        HelpView view;
        QVERIFY(!view.open(dir.filePath(QStringLiteral("missing.html"))));
        QVERIFY(!view.open(dir.path()));
        const QString big = dir.filePath(QStringLiteral("Help-en.html"));
        // 2 MiB under a proper guide page name, so the name cannot be the reason for the refusal.
        QVERIFY(TestSupport::writeFile(big, QByteArray(2 * 1024 * 1024, 'x')));
        QVERIFY(!view.open(big));
#ifdef Q_OS_UNIX
        // A FIFO named like a page is refused without waiting for a writer.
        const QString fifo = dir.filePath(QStringLiteral("Help-zh_CN.html"));
        QVERIFY(TestSupport::makeFifo(fifo));
        QVERIFY(!view.open(fifo));
#endif
        // After nothing but failed opens the view still names no page.
        QVERIFY(view.path().isEmpty());
    }
};

QTEST_MAIN(HelpViewTest)
#include "HelpViewTest.moc"
