// The language Burnix picks at start (Carvio's choice first, then its own) and
// the caption walk over the window's panels, group boxes and status bars.

#include "UiTestKit.h"

#include "flasher/core/Flasher.h"
#include "flasher/ui/TMainForm.h"
#include "widgets/HelpView.h"

#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTranslator>

#include <algorithm>

using namespace UiTestKit;

namespace {

// Pairs a component name with the window's built-in caption. The name serves both as the key in
// the language file and for finding the widget.
struct Control
{
    const char *name;
    // Empty for labels without a built-in text. RL_FirmwareFile is empty here too, though the form
    // shows "未载入固件" in it, so the tests treat that label apart.
    const char16_t *chinese; // caption without a language file
};

// Every control the language file names, with its built-in caption.
const Control kWalked[] = {
    {"LabTitle", u"TPMS 固件刷机"},
    {"GBSelectFir", u"1、选择固件文件"},
    {"RL_FileName", u""},
    {"RL_FirmwareFile", u""},
    {"RBB_SelectFirmware", u"选择固件"},
    {"GBDevID", u"2、设置设备ID"},
    {"RE_OLDUID", u""},
    {"LabOldID", u"初始码："},
    {"LabNewID", u"新 ID号："},
    {"RBB_Generate", u"生成 ID"},
    {"RCB_UIDType", u"Hex格式"},
    {"RCB_AutoGen", u"自动生成"},
    {"LabWheel", u"轮位："},
    {"RBB_JobCard", u"打印作业单"},
    {"GBFlash", u"3、刷机操作"},
    {"RBB_ConnCom", u"连接设备"},
    {"RBB_AutoProgram", u"自动刷机"},
    {"RBB_CheckLib", u"校库"},
    {"RBB_Program", u"刷机"},
    {"RCB_AutoProgram", u"自动"},
    {"RBB_Write32B", u"下发"},
    {"SPanDataSend", u"数据下发"},
    {"SPanFlashProgress", u"刷机进度"},
    {"LabEMail", u"support@tpms-tools.example.com"},
    {"LabWelcome", u"TPMS Tools"},
};

// Controls with a component name that the walk never reaches.
const char *const kNotWalked[] = {"RE_FirmwareParam",  "RE_FirmwareFile",   "RE_UID",
                                  "RzGlyphStatus1",    "RSP_Msg",           "RzVersionInfoStatus1",
                                  "RzProgressStatus1", "RzProgressStatus2", "RSP_Note",
                                  "RL_LastSensor",     "RCB_Wheel"};

// Compares the characters and not the pointers, since equal literals need not share an address.
// The walk test skips these labels, as their text comes from the flasher and not from their key.
bool isRunTimeLabel(const char *name)
{
    return qstrcmp(name, "RL_FileName") == 0 || qstrcmp(name, "RL_FirmwareFile") == 0 ||
           qstrcmp(name, "RE_OLDUID") == 0;
}

bool hasChinese(const QString &text)
{
    // Chinese characters and full-width marks such as "：" (U+FF1A) lie above this limit, Latin
    // letters and digits below it. One such character is enough, so "Hex格式" counts.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

// The Yes button of a box as Qt words it in the language in force.
QString yesButton()
{
    // The box is not shown; building it is enough to have Qt word the button through the
    // translators installed at that moment.
    QMessageBox box(QMessageBox::Critical, QString(), QString(), QMessageBox::Yes);
    return box.button(QMessageBox::Yes)->text();
}

QByteArray englishFile()
{
    QFile file(QStringLiteral(TPMS_ASSETS_DIR "/English.lng"));
    // QVERIFY returns without a value on failure and so cannot stand in a function that returns
    // data; qFatal ends the program instead.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

// Each test lays out its language files, Carvio.ini and settings first and then starts the form,
// because the language is picked at that point. The window is checked control by control through
// the name lists above, while m_spy tells whether a message box came up. The cases are a file that
// fits, one that is missing, and one that loads but lacks the section or has another version.
class LanguageTest : public FormTest
{
    Q_OBJECT
private slots:
    void english_data()
    {
        QTest::addColumn<QString>("carvioLanguage"); // "-": no Carvio.ini
        QTest::addColumn<QString>("ownLanguage");
        QTest::newRow("Carvio's choice") << "English"
                                         << "";
        // The own setting names a file that is not there, so following it would bring up the
        // message box that the test rules out.
        QTest::newRow("Carvio's choice over our own") << "English"
                                                      << "Missing";
        QTest::newRow("own setting, no Carvio.ini") << "-"
                                                    << "English";
        QTest::newRow("own setting, Carvio's empty") << ""
                                                     << "English";
        // The file in the folder is English.lng, so this name fits just when case is ignored.
        QTest::newRow("file name in another case") << "english"
                                                   << "";
    }
    void english()
    {
        QFETCH(QString, carvioLanguage);
        QFETCH(QString, ownLanguage);
        m_folder->write(QStringLiteral("English.lng"), englishFile());
        // An absent Carvio.ini ("-") and one with an empty Language are different cases, and both
        // must fall through to the own setting.
        if (carvioLanguage != QLatin1String("-"))
            m_folder->write(QStringLiteral("Carvio.ini"),
                            "[System]\r\nLanguage=" + carvioLanguage.toUtf8() + "\r\n");
        m_folder->writeSettings({QStringLiteral("Language=") + ownLanguage});
        startForm();

        QVERIFY(m_spy->messages.isEmpty());
        QVERIFY(!m_form->windowTitle().isEmpty());
        QVERIFY2(!hasChinese(m_form->windowTitle()), qPrintable(m_form->windowTitle()));
        for (const Control &c : kWalked) {
            // Two checks follow: no Chinese is left, and there is text exactly where the built-in
            // caption has some. This finds a lost caption without fixing the English wording.
            const QString text = caption(child<QWidget>(m_form.get(), c.name));
            QVERIFY2(!hasChinese(text), c.name);
            // The path label says that no firmware is loaded yet.
            if (qstrcmp(c.name, "RL_FirmwareFile") != 0)
                QVERIFY2(text.isEmpty() == QStringView(c.chinese).isEmpty(), c.name);
        }
        QCOMPARE(label("RL_FirmwareFile")->text(), QStringLiteral("No firmware loaded"));
        QCOMPARE(label("RSP_Msg")->text(), QString());
        // Qt's own texts too.
        QCOMPARE(yesButton(), QStringLiteral("&Yes"));

        // The message texts follow the language too.
        edit("RE_FirmwareFile")->setText(QStringLiteral("NOPE"));
        QVERIFY2(!hasChinese(label("RSP_Msg")->text()), qPrintable(label("RSP_Msg")->text()));
        QVERIFY(label("RSP_Msg")->text().endsWith(QLatin1String("NOPE")));
        QVERIFY(isRed(label("RSP_Msg")));
    }

    // Every walked control takes its key, matched without regard to case; no
    // other control does.
    void walk()
    {
        // The section name is in lower case here and "Burnix" in otherVersion_data, so its case
        // must not matter either. This version draws no warning, which is why RSP_Msg is expected
        // to stay empty.
        QByteArray lng = "[burnix]\r\nVer=2.0.4\r\nTitle=Walk title\r\n";
        for (const Control &c : kWalked) {
            const QByteArray key =
                c.name == QByteArray("RBB_ConnCom") ? QByteArray(c.name).toLower() : QByteArray(c.name);
            // The value carries the control's own name, so a caption that lands on the wrong
            // control shows up.
            lng += key + "=W:" + c.name + "\r\n";
        }
        // Controls outside the walk get keys as well, marked "X:", so the test notices if one of
        // them is reached. What they show instead is left open.
        for (const char *name : kNotWalked)
            lng += QByteArray(name) + "=X:" + name + "\r\n";
        m_folder->write(QStringLiteral("Walk.lng"), lng);
        m_folder->writeSettings({"Language=Walk"});
        startForm();

        QCOMPARE(m_form->windowTitle(), QStringLiteral("Walk title"));
        for (const Control &c : kWalked) {
            // These three always show the flasher's state (empty before a load).
            if (isRunTimeLabel(c.name))
                continue;
            QCOMPARE(caption(child<QWidget>(m_form.get(), c.name)),
                     QStringLiteral("W:") + QLatin1String(c.name));
        }
        for (const char *name : kNotWalked)
            QVERIFY2(!caption(child<QWidget>(m_form.get(), name)).startsWith(QLatin1String("X:")), name);
        QCOMPARE(label("RSP_Msg")->text(), QString());
        QVERIFY(m_spy->messages.isEmpty());
    }

    void missingFile_data()
    {
        QTest::addColumn<QString>("carvioLanguage");
        QTest::addColumn<QString>("ownLanguage");
        QTest::newRow("Carvio's choice missing, own one present") << "Klingon"
                                                                  << "English";
        QTest::newRow("own choice missing") << ""
                                            << "Klingon";
    }
    void missingFile()
    {
        QFETCH(QString, carvioLanguage);
        QFETCH(QString, ownLanguage);
        // English.lng is in the folder for both rows but must not step in. In the first row the
        // own setting even names it, yet Carvio's choice decides although its file is missing.
        m_folder->write(QStringLiteral("English.lng"), englishFile());
        m_folder->write(QStringLiteral("Carvio.ini"),
                        "[System]\r\nLanguage=" + carvioLanguage.toUtf8() + "\r\n");
        m_folder->writeSettings({QStringLiteral("Language=") + ownLanguage});
        startForm();

        QCOMPARE(m_spy->messages, QStringList{QStringLiteral("资源文件丢失！！")});
        // This is the title when no file was loaded. It is spelled differently from the "TPMS
        // 固件刷机" in otherVersion_data, which belongs to a file that did load but has no title for
        // Burnix.
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Tpms固件刷机"));
        // The box's button is Qt's Chinese, as its translation file words it.
        QTranslator reference;
        // The translator is loaded but not installed, so it serves for the lookup below and cannot
        // influence the box it is compared with.
        QVERIFY(reference.load(QStringLiteral("qtbase_zh_CN.qm"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCOMPARE(yesButton(), reference.translate("QPlatformTheme", "&Yes"));
        expectChineseCaptions();
        QCOMPARE(label("RSP_Msg")->text(), QString());
        // This text ends with a space, the one for a key missing from a loaded file with a colon,
        // so the two ways of falling back can be told apart.
        QCOMPARE(m_form->flasher().texts()[BurnixText::Equipment], QStringLiteral("TPMS刷机设备 "));
    }

    void otherVersion_data()
    {
        QTest::addColumn<QByteArray>("lng");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("captionsApplied");

        // The file has a Title and an RBB_ConnCom, but in other sections, so neither may reach the
        // window.
        QTest::newRow("no Burnix section")
            << QByteArray("[Carvio]\r\nTitle=Viewer\r\n[CarvioSearch]\r\nRBB_ConnCom=Nope\r\n")
            << QStringLiteral("TPMS 固件刷机") << QStringLiteral("资源文件不正确！！或者版本不正确！")
            << false;
        // Another version brings a warning but does not stop the walk: title and captions are
        // still taken. The warning's wording comes from the [Carvio] section, not from [Burnix].
        QTest::newRow("another version, own warning text")
            << QByteArray("[Carvio]\r\nResFileInva=Wrong language file version\r\n"
                          "[Burnix]\r\nVer=1.0\r\nTitle=Old\r\nRBB_ConnCom=Connect\r\n")
            << QStringLiteral("Old") << QStringLiteral("Wrong language file version") << true;
    }
    void otherVersion()
    {
        if (TestSupport::fontsDifferFromTheShops())
            QSKIP("the offscreen platform on Windows measures with other fonts than a shop's");
        QFETCH(QByteArray, lng);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(bool, captionsApplied);
        m_folder->write(QStringLiteral("Other.lng"), lng);
        m_folder->write(QStringLiteral("Carvio.ini"), "[System]\r\nLanguage=Other\r\n");
        startForm();

        QVERIFY(m_spy->messages.isEmpty());
        QCOMPARE(m_form->windowTitle(), title);
        QCOMPARE(label("RSP_Msg")->text(), status);
        QVERIFY(isRed(label("RSP_Msg")));
        if (captionsApplied)
            QCOMPARE(caption(child<QWidget>(m_form.get(), "RBB_ConnCom")), QStringLiteral("Connect"));
        else
            expectChineseCaptions();
        // A message key missing from a loaded file takes its missing-key text.
        QCOMPARE(m_form->flasher().texts()[BurnixText::Equipment], QStringLiteral("TPMS刷机设备:"));
    }

    // F1 opens the shop's guide at the flasher's part, in the language in
    // force; without the guide it says which file it looked for.
    void guideAtTheFlashersPart()
    {
        // Both guides are copied, so opening the English one shows a choice by language and not
        // just the one file there was.
        for (const char *name : {"English.lng", "Help-zh_CN.html", "Help-en.html"}) {
            QFile file(QStringLiteral(TPMS_ASSETS_DIR "/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            m_folder->write(QLatin1String(name), file.readAll());
        }
        m_folder->write(QStringLiteral("Carvio.ini"), "[System]\r\nLanguage=English\r\n");
        startForm();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTest::keyClick(m_form.get(), Qt::Key_F1);
        auto *guide = m_form->findChild<HelpView *>();
        QVERIFY(guide);
        // Tried again while events run, since the guide need not be on screen as soon as the key
        // is handled.
        QTRY_VERIFY(guide->isVisible());
        QCOMPARE(guide->windowTitle(), QStringLiteral("Help"));
        QCOMPARE(guide->documentTitle(), QStringLiteral("TPMS programming guide"));
        // Turned to the flasher's part, well down the page.
        QTRY_VERIFY(guide->verticalScrollBar()->value() > 0);

        guide->close();
        for (const char *name : {"Help-zh_CN.html", "Help-en.html"})
            QVERIFY(QFile::remove(m_folder->filePath(QLatin1String(name))));
        QTest::keyClick(m_form.get(), Qt::Key_F1);
        QCOMPARE(m_spy->messages.size(), 1);
        // Just the two ends are compared, because the path between them depends on the test's
        // folder.
        QVERIFY2(m_spy->messages.constFirst().startsWith(QStringLiteral("The help file was not found: ")) &&
                     m_spy->messages.constFirst().endsWith(QStringLiteral("Help-en.html")),
                 qPrintable(m_spy->messages.constFirst()));
        m_spy->messages.clear();
    }

private:
    void startForm()
    {
        m_form = m_folder->makeForm();
        m_form->show();
    }
    void expectChineseCaptions()
    {
        // A failing QCOMPARE returns from this helper and not from the test that called it. The
        // test counts as failed all the same, but its next lines still run.
        for (const Control &c : kWalked) {
            // The path label says that no firmware is loaded yet.
            const QString expected = qstrcmp(c.name, "RL_FirmwareFile") == 0 ? QStringLiteral("未载入固件")
                                                                             : QString::fromUtf16(c.chinese);
            QCOMPARE(caption(child<QWidget>(m_form.get(), c.name)), expected);
        }
    }
};

TPMS_UI_TEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
