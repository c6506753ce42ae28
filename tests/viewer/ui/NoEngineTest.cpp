// Carvio where the welcome page's web engine cannot start: the window comes up
// all the same, the page shows in the rich-text browser, and the status bar
// says why, in the language in force. The test sets the engine's environment
// itself, whatever the run around it set.

#include "tests/support/TestFiles.h"
#include "tests/support/widgets/WindowTests.h"
#include "tests/viewer/ui/CarvioWindowTest.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/TMDIForm.h"
#include "viewer/ui/WelcomeTextView.h"
#include "widgets/ElidedLabel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int kLoadWait = 30000;

const char *const kEngineVariables[] = {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS",
                                        "QTWEBENGINEPROCESS_PATH"};

bool runsAsRoot()
{
#ifdef Q_OS_LINUX
    return ::getuid() == 0;
#else
    return false;
#endif
}

} // namespace

class NoEngineTest : public CarvioWindowTest
{
    Q_OBJECT

private slots:
    void init()
    {
        for (const char *name : kEngineVariables) {
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qunsetenv(name);
        }
        setUpWindowTest();
    }

    void cleanup()
    {
        tearDownWindowTest();
        for (const Saved &s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        m_saved.clear();
    }

    void theWindowComesUpWithThePlainPage_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("root with the engine's sandbox on") << true;
        QTest::newRow("the engine's helper program missing") << false;
    }

    // The bundle's page, named relative to Carvio's folder, shows in the
    // rich-text browser, and the status bar says why.
    void theWindowComesUpWithThePlainPage()
    {
        QFETCH(bool, asRoot);
        QString expected;
        if (asRoot) {
            if (!runsAsRoot())
                QSKIP("the test does not run as root");
            expected = CarvioTexts()[CarvioText::WebEngineRootTxt];
        } else {
            // As root too: the sandbox is off, so the helper is what is missing.
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            expected = helperMissingText(pointAtMissingHelper());
        }
        QVERIFY(
            QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/Welcome.html"), m_dir->filePath("Welcome.html")));
        writeSettings("[System]\r\nWelcomePage=Welcome.html\r\n");

        makeForm();
        QVERIFY(m_form->isVisible());
        auto *browser = m_form->findChild<WelcomeTextView *>(QStringLiteral("WebBrowser1"));
        QVERIFY(browser);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->welcomePage().WelcomeLoaded(), kLoadWait);
        QTRY_VERIFY(browser->isVisible());
        QCOMPARE(browser->url(), QUrl::fromLocalFile(m_dir->filePath("Welcome.html")));
        QCOMPARE(browser->documentTitle(), QStringLiteral("欢迎使用 Carvio · Welcome to Carvio"));

        ElidedLabel *reason = pane();
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->fullText(), expected);
        QCOMPARE(reason->toolTip(), expected);
        // What the pane shows is the reason's beginning, cut where the pane ends.
        const QString shown = reason->text();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown == expected || (shown.endsWith(u'…') && expected.startsWith(shown.chopped(1))),
                 qPrintable(shown));
        QVERIFY(reason->fontMetrics().horizontalAdvance(shown) <= reason->contentsRect().width());
    }

    // The reason is said in the language in force, from the start and after
    // a language is chosen.
    void theReasonFollowsTheLanguage()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        for (const char *file : {"English.lng", "Chinese.lng"})
            QVERIFY(QFile::copy(QStringLiteral(TPMS_ASSETS_DIR "/") + QLatin1String(file),
                                m_dir->filePath(file)));
        writeSettings("[System]\r\nLanguage=English\r\n");
        const QString helper = pointAtMissingHelper();

        makeForm();
        QCOMPARE(pane()->fullText(),
                 QStringLiteral("The web engine's helper program %1 is missing: the welcome page is "
                                "shown in the plain viewer (no scripts).")
                     .arg(helper));
        for (QAction *entry : m_form->languages()->entries()) {
            if (entry->data().toString() == QLatin1String("Chinese"))
                entry->trigger();
        }
        QCOMPARE(m_form->languages()->languageInForce(), QStringLiteral("Chinese"));
        QCOMPARE(pane()->fullText(), helperMissingText(helper));
    }

private:
    struct Saved
    {
        const char *name;
        bool set;
        QByteArray value;
    };

    // Points the engine at a helper program that is not there; the path the
    // status bar names.
    QString pointAtMissingHelper()
    {
        const QString helper = m_dir->filePath(QStringLiteral("gone/QtWebEngineProcess"));
        qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(helper));
        return QDir::toNativeSeparators(helper);
    }
    static QString helperMissingText(const QString &helper)
    {
        return CarvioTexts().format(CarvioText::WebEngineHelperTxt, helper);
    }

    ElidedLabel *pane() const
    {
        auto *label = m_form->findChild<ElidedLabel *>(QStringLiteral("stsWebEngine"));
        if (!label)
            qFatal("no pane stsWebEngine");
        return label;
    }

    QList<Saved> m_saved;
};

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    NoEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NoEngineTest.moc"
