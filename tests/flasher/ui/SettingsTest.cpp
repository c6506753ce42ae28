// Burnix.ini as the window uses it: defaults, the Admin switch, the top-strip
// texts and links, and the one key written back on close.

#include "UiTestKit.h"

#include "flasher/core/Flasher.h"
#include "flasher/ui/TMainForm.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

using namespace UiTestKit;

namespace {

// The entries of an INI file, section lines and blank lines left out.
QStringList entries(const QString &path)
{
    QFile file(path);
    // A missing file yields one marker entry, so a comparison shows it plainly and does not
    // mistake it for a file without keys.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // Comment lines starting with ';' are dropped too. What remains keeps the file's order, so
        // a caller compares keys, values and order at once.
        if (!text.isEmpty() && !text.startsWith(u'[') && !text.startsWith(u';'))
            out << text;
    }
    return out;
}

QList<QUrl> clickLink(TMainForm &form, const char *labelName)
{
    QList<QUrl> opened;
    // Addresses are collected in a list in place of being opened. The list belongs to this call,
    // so a test that clicks again on the same form installs its own opener first, as welcomeLink
    // does.
    form.setUrlOpener([&opened](const QUrl &url) { opened << url; });
    QTest::mouseClick(child<QLabel>(&form, labelName), Qt::LeftButton);
    return opened;
}

} // namespace

// Each test builds its folder and form as locals. The form is declared after the folder and is
// therefore destroyed before it. Just the spy is shared, through init and cleanup, and no test
// here expects a message box: one that appears fails the test with its text.
class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_spy = std::make_unique<ErrorBoxSpy>(); }
    void cleanup()
    {
        QVERIFY2(m_spy->messages.isEmpty(), qPrintable(m_spy->messages.join(u'\n')));
        m_spy.reset();
    }

    void noSettingsFile()
    {
        ProgramFolder folder;
        auto form = folder.makeForm();
        form->show();
        const BurnixSettings &s = form->flasher().settings();
        QCOMPARE(s.baudRate(), 115200u);
        QCOMPARE(s.Interval, 200);
        QCOMPARE(s.FlashInterval, 500);
        QCOMPARE(s.FlashErrWite, 5000);
        QCOMPARE(s.FirmwarePath, folder.filePath(QStringLiteral("Firmware")));
        QVERIFY(child<QCheckBox>(form.get(), "RCB_AutoGen")->isChecked());
        for (const char *name : {"RBB_Write32B", "RBB_CheckLib", "RBB_Program"})
            QVERIFY2(!child<QPushButton>(form.get(), name)->isVisible(), name);
        QVERIFY(!QFile::exists(folder.settingsPath())); // reading never writes
    }

    void autoGenWrittenOnClose_data()
    {
        QTest::addColumn<QStringList>("settings"); // empty: no file at all
        QTest::addColumn<bool>("click");           // toggle "自动生成" before closing
        QTest::addColumn<QStringList>("written");

        QTest::newRow("no file, left checked") << QStringList() << false << QStringList{"AutoGen=1"};
        // The box starts out ticked without a file, so a single click unticks it and 0 is written.
        QTest::newRow("no file, unchecked") << QStringList() << true << QStringList{"AutoGen=0"};
        QTest::newRow("off in file, checked") << QStringList{"AutoGen=0"} << true << QStringList{"AutoGen=1"};
        // AutoGen goes from 1 to 0 while its neighbours keep their values and places, so the file
        // has to be updated and not written afresh.
        QTest::newRow("other keys kept") << QStringList{"Interval=300", "AutoGen=1", "Admin=1"} << true
                                         << QStringList{"Interval=300", "AutoGen=0", "Admin=1"};
    }
    void autoGenWrittenOnClose()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, click);
        QFETCH(QStringList, written);
        ProgramFolder folder;
        if (!settings.isEmpty())
            folder.writeSettings(settings);
        auto form = folder.makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        if (click)
            child<QCheckBox>(form.get(), "RCB_AutoGen")->click();
        // The key is written on close, so the file can be read just after this line; a true result
        // means the window accepted the close.
        QVERIFY(form->close());
        QCOMPARE(entries(folder.settingsPath()), written);
    }

    void admin_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shown");
        // A number other than 0 switches Admin on, in decimal or hex. A value that is no number
        // falls back to the default, which is off.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("hex 0x1") << "0x1" << true;
        QTest::newRow("any other number") << "7" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("hex 0x0") << "0x0" << false;
        QTest::newRow("not a number gives the default") << "yes" << false;
        QTest::newRow("empty gives the default") << "" << false;
    }
    void admin()
    {
        QFETCH(QString, value);
        QFETCH(bool, shown);
        ProgramFolder folder;
        folder.writeSettings({QStringLiteral("Admin=") + value});
        auto form = folder.makeForm();
        form->show();
        for (const char *name : {"RBB_Write32B", "RBB_CheckLib", "RBB_Program"}) {
            const auto *b = child<QPushButton>(form.get(), name);
            // A child does not count as visible while its window is hidden. Without the show
            // above, the rows that expect false would pass by themselves.
            QVERIFY2(b->isVisible() == shown, name);
            QVERIFY2(!b->isEnabled(), name); // nothing connected, nothing loaded
        }
    }

    void topStripTexts()
    {
        ProgramFolder folder;
        folder.writeSettings({"Welcome=Tyre Shop Tools", "TPMSEmail=help@shop.example"});
        auto form = folder.makeForm();
        // The form is not shown in this test, so both texts must be in place once makeForm
        // returns.
        QCOMPARE(child<QLabel>(form.get(), "LabWelcome")->text(), QStringLiteral("Tyre Shop Tools"));
        QCOMPARE(child<QLabel>(form.get(), "LabEMail")->text(), QStringLiteral("help@shop.example"));
    }

    void emailLink_data()
    {
        QTest::addColumn<QString>("number");   // TPMSQQ
        QTest::addColumn<QString>("expected"); // the number in the page address; empty: nothing opened
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("number") << "12345678"
                                << "12345678";
        QTest::newRow("blanks around it") << "  12345678\t"
                                          << "12345678";
        // A value cannot add parameters to the address: it stays one value.
        QTest::newRow("query characters") << "1&menu=no#x"
                                          << "1&menu=no#x";
    }
    void emailLink()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        ProgramFolder folder;
        // The %1 in ChatPage marks where the number goes. The page is set in each row, so when
        // nothing opens, the empty number is the reason.
        folder.writeSettings(
            {QStringLiteral("TPMSQQ=") + number, "ChatPage=https://chat.example/contact?uin=%1"});
        auto form = folder.makeForm();
        form->show();
        const QList<QUrl> opened = clickLink(*form, "LabEMail");
        if (expected.isEmpty()) {
            QVERIFY(opened.isEmpty());
            return;
        }
        QCOMPARE(opened.size(), 1);
        const QUrl &url = opened.constFirst();
        QVERIFY(url.isValid());
        QCOMPARE(url.host(), QStringLiteral("chat.example"));
        // Put in as it stands, "1&menu=no#x" would give uin=1, a second item menu=no and the
        // fragment "x". An empty fragment and a single item show that the characters were escaped.
        QCOMPARE(url.fragment(), QString());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        // FullyDecoded turns %26, %3D and %23 back into "&", "=" and "#", so the value can be
        // compared with the text from the settings.
        QCOMPARE(query.queryItemValue(QStringLiteral("uin"), QUrl::FullyDecoded), expected);
    }

    void emailLinkDefaultPage()
    {
        ProgramFolder folder;
        folder.writeSettings({"TPMSQQ=24681357"});
        auto form = folder.makeForm();
        form->show();
        const QList<QUrl> opened = clickLink(*form, "LabEMail");
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.constFirst().isValid());
        // Without ChatPage a default address is used. The test asks that it be valid and carry the
        // number, and leaves the page itself open.
        QVERIFY(opened.constFirst().toString().contains(QStringLiteral("24681357")));
    }

    void welcomeLink()
    {
        ProgramFolder folder;
        // Both links get a target, so an empty list after the other mouse buttons means that the
        // clicks were ignored and not that there was nothing to open.
        folder.writeSettings({"WelcomePage=https://maker.example/tpms/index.html", "TPMSQQ=123"});
        auto form = folder.makeForm();
        form->show();
        const QList<QUrl> opened = clickLink(*form, "LabWelcome");
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://maker.example/tpms/index.html"))});
        // Only a left click follows the link.
        QList<QUrl> others;
        form->setUrlOpener([&others](const QUrl &url) { others << url; });
        QTest::mouseClick(child<QLabel>(form.get(), "LabWelcome"), Qt::RightButton);
        QTest::mouseClick(child<QLabel>(form.get(), "LabEMail"), Qt::MiddleButton);
        QVERIFY(others.isEmpty());
    }

private:
    // Made anew by init for each test, so messages cannot carry over from one to the next.
    std::unique_ptr<ErrorBoxSpy> m_spy;
};

TPMS_UI_TEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
