// The window as it first appears: every control by its component name, with its
// built-in caption, visibility and enabled state.

#include "UiTestKit.h"

#include "flasher/core/Flasher.h"
#include "flasher/ui/TMainForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>

using namespace UiTestKit;

// Checks the main window in its starting state, before any device or firmware is involved, and
// then its layout at its fullest. Qt Test runs the private slots in the order they are declared
// and calls control() and layoutFits() once per row of their _data() slots. The control, wheel and
// window tests share one form, built in initTestCase() and destroyed in cleanupTestCase(), so a
// test that changes it has to put it back. The layout test alters settings, firmware and
// visibility, and therefore builds a folder and form of its own.
class ControlsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The spy comes before the form, so that the check in cleanupTestCase() also covers the
        // form's construction.
        m_spy = std::make_unique<ErrorBoxSpy>();
        m_form = m_folder.makeForm();
        m_form->show();
        // isVisible() is true only once the window itself is shown, so control() depends on this.
        // If it fails here, Qt Test runs none of the tests.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanupTestCase()
    {
        // The form goes first, so that a message raised while it is destroyed still counts in the
        // check below.
        m_form.reset();
        QVERIFY2(m_spy->messages.isEmpty(), qPrintable(m_spy->messages.join(u'\n')));
    }

    void control_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");

        // The name serves twice: as the row's tag in the test output and as the object name
        // control() looks up.
        const auto row = [](const char *name, const QString &caption, bool visible, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << visible << enabled;
        };
        row("LabTitle", QStringLiteral("TPMS 固件刷机"), true, true);
        row("GBSelectFir", QStringLiteral("1、选择固件文件"), true, true);
        row("RL_FirmwareFile", QStringLiteral("未载入固件"), true, false); // greyed: nothing loaded
        row("RBB_SelectFirmware", QStringLiteral("选择固件"), true, true);
        // {} gives a null QString, which compares equal to an empty one: these rows demand that no
        // caption is shown.
        row("RE_FirmwareParam", {}, false, true);
        row("RE_FirmwareFile", {}, false, true);
        row("RL_FileName", {}, false, true);
        row("GBDevID", QStringLiteral("2、设置设备ID"), true, true);
        row("LabOldID", QStringLiteral("初始码："), true, true);
        row("RE_OLDUID", {}, true, true);
        row("LabNewID", QStringLiteral("新 ID号："), true, true);
        row("RE_UID", {}, true, true);
        row("RCB_AutoGen", QStringLiteral("自动生成"), true, true);
        row("RCB_UIDType", QStringLiteral("Hex格式"), true, true);
        row("RBB_Generate", QStringLiteral("生成 ID"), true, true);
        row("LabWheel", QStringLiteral("轮位："), true, true);
        row("RCB_Wheel", {}, true, true);
        row("RBB_JobCard", QStringLiteral("打印作业单"), true, false); // no sensor sent yet
        row("GBFlash", QStringLiteral("3、刷机操作"), true, true);
        row("RBB_ConnCom", QStringLiteral("连接设备"), true, true);
        row("RBB_AutoProgram", QStringLiteral("自动刷机"), true, false);
        row("RBB_Write32B", QStringLiteral("下发"), false, false);
        row("RBB_CheckLib", QStringLiteral("校库"), false, false);
        row("RBB_Program", QStringLiteral("刷机"), false, false);
        row("RCB_AutoProgram", QStringLiteral("自动"), false, true);
        row("RzStatusBar2", {}, false, true);
        // isVisible() is also false for a child of a hidden parent, so "false" here does not tell
        // which of the two is hidden. Enabled is a separate state and can be true for a hidden
        // control.
        row("SPanDataSend", QStringLiteral("数据下发"), false, true);
        row("RzProgressStatus1", {}, false, true);
        row("RzStatusBar3", {}, false, true);
        row("SPanFlashProgress", QStringLiteral("刷机进度"), false, true);
        row("RzProgressStatus2", {}, false, true);
        row("RzStatusBar1", {}, true, true);
        row("RzGlyphStatus1", {}, true, true);
        row("RSP_Msg", {}, true, true);
        row("RzVersionInfoStatus1", QStringLiteral("2.0.4"), true, true);
        row("LabWelcome", QStringLiteral("TPMS Tools"), true, true);
        row("LabEMail", QStringLiteral("support@tpms-tools.example.com"), true, true);
    }
    void control()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        // The search goes through all levels of children and gives null for an unknown name; the
        // check below then ends the row before w is used.
        const auto *w = m_form->findChild<QWidget *>(name);
        QVERIFY2(w, "no control of that name");
        // Qualified because the fetched local variable "caption" hides the helper function of the
        // same name.
        QCOMPARE(UiTestKit::caption(w), caption);
        QCOMPARE(w->isVisible(), visible);
        QCOMPARE(w->isEnabled(), enabled);
    }

    // The wheel choice: the six wheels in the walk's order, the front left
    // first; the keyboard reaches it (its label's buddy, a tab stop), and a
    // wheel chosen there is the next sensor's.
    void wheelChoice()
    {
        auto *wheel = child<QComboBox>(m_form.get(), "RCB_Wheel");
        QStringList names;
        for (int i = 0; i < wheel->count(); ++i)
            names << wheel->itemText(i);
        QCOMPARE(names, (QStringList{"左前", "右前", "右后", "左后", "备胎", "无"}));
        QCOMPARE(wheel->currentText(), QStringLiteral("左前"));
        QCOMPARE(child<QLabel>(m_form.get(), "LabWheel")->buddy(), wheel);
        // A bit test, not a comparison: a policy such as Qt::StrongFocus contains the tab bit
        // along with others.
        QVERIFY(wheel->focusPolicy() & Qt::TabFocus);
        wheel->setFocus();
        // Two steps down from index 0: "左前" to "右前" to "右后", which is Wheel::RearRight.
        QTest::keyClick(wheel, Qt::Key_Down);
        QTest::keyClick(wheel, Qt::Key_Down);
        QCOMPARE(m_form->flasher().wheel(), Wheel::RearRight);
        // The other direction: a wheel set in the flasher has to show in the box.
        m_form->flasher().setWheel(Wheel::Spare);
        QCOMPARE(wheel->currentText(), QStringLiteral("备胎"));
        // Puts the first wheel back, since later tests use the same form.
        m_form->flasher().setWheel(Wheel::FrontLeft);
    }

    void window()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Tpms固件刷机"));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(m_form->minimumSize(), QSize(409, 456));
        QCOMPARE(m_form->maximumSize(), QSize(409, 456));
        QCOMPARE(m_form->size(), QSize(409, 456));
        QVERIFY(child<QCheckBox>(m_form.get(), "RCB_UIDType")->isChecked());
        QVERIFY(child<QCheckBox>(m_form.get(), "RCB_AutoGen")->isChecked());
        QVERIFY(!child<QCheckBox>(m_form.get(), "RCB_AutoProgram")->isChecked());
        QVERIFY(!child<QLabel>(m_form.get(), "RzGlyphStatus1")->pixmap().isNull());
    }

    // With everything shown at once (step buttons, both progress bars) and in
    // either language, no control is squeezed below its size or covers another.
    void layoutFits_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("built-in captions") << false;
        QTest::newRow("English") << true;
    }
    void layoutFits()
    {
        if (TestSupport::fontsDifferFromTheShops())
            QSKIP("the offscreen platform on Windows measures with other fonts than a shop's");
        QFETCH(bool, english);
        // Declared before the form, so the folder outlives it when the test returns.
        ProgramFolder folder;
        folder.writeSettings(
            {QStringLiteral("Admin=1"), english ? QStringLiteral("Language=English") : QString()});
        if (english) {
            QFile lng(QStringLiteral(TPMS_ASSETS_DIR "/English.lng"));
            QVERIFY(lng.open(QIODevice::ReadOnly));
            folder.write(QStringLiteral("English.lng"), lng.readAll());
        }
        // An identifier with its top bit set, so that its signed decimal form is negative and as
        // long as a 32-bit number gets.
        folder.writeFirmware(QStringLiteral("TPS315A1.tphe"), 0x9ABCDEF0);
        auto form = folder.makeForm();
        form->setStartArgument(QStringLiteral("TPS315"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("RSP_Msg"))->text().isEmpty(), false);
        // The box starts checked, so this click leaves the hex form.
        child<QCheckBox>(form.get(), "RCB_UIDType")->click(); // the longer decimal form
        // Both bars start hidden; they are shown directly, as no download runs here.
        for (const char *bar : {"RzStatusBar2", "RzStatusBar3"})
            child<QWidget>(form.get(), bar)->show();
        // Showing widgets and changing texts only posts layout requests. Until these are
        // delivered, the geometry read below would be the old one.
        QApplication::sendPostedEvents(); // let the layouts settle
        QApplication::processEvents();

        QList<QWidget *> shown;
        // Unnamed widgets and Qt's own inner parts, named "qt_...", are left out.
        for (QWidget *w : form->findChildren<QWidget *>()) {
            if (w->isVisible() && !w->objectName().isEmpty() &&
                !w->objectName().startsWith(QLatin1String("qt_")))
                shown << w;
        }
        for (QWidget *w : shown) {
            const QByteArray name = w->objectName().toLatin1();
            // A widget's position is relative to its parent, so it is mapped to the form first. In
            // a form 409 wide, a control at x = 300 may be at most 109 wide.
            QVERIFY2(form->rect().contains(QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size())), name);
            if (w->minimumHeight() != w->maximumHeight()) // fixed heights are chosen, not squeezed
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), name);
            // Captions are not cut (the path and the message panes shorten on purpose).
            if (w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored &&
                (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)))
                QVERIFY2(w->width() >= w->sizeHint().width(), name + ": " + caption(w).toUtf8());
            for (QWidget *other : shown) {
                // Only siblings are compared: their geometries share one coordinate system, while
                // a child naturally lies over its parent. Touching edges pass: a control at x = 0,
                // 100 wide, ends at 99, and its neighbour may start at 100.
                if (other != w && other->parentWidget() == w->parentWidget())
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             name + " covers " + other->objectName().toLatin1());
            }
        }
        // The longest identifier form is readable whole.
        auto *oldId = child<QLabel>(form.get(), "RE_OLDUID");
        // 0x9ABCDEF0 is 2596069104 unsigned; less 4294967296 that is -1698898192, eleven
        // characters.
        QCOMPARE(oldId->text(), QStringLiteral("-1698898192"));
        // contentsRect() leaves out the label's frame and margins, so this is the room the text
        // really has.
        QVERIFY(oldId->contentsRect().width() >= oldId->fontMetrics().horizontalAdvance(oldId->text()));
    }

private:
    ProgramFolder m_folder;
    std::unique_ptr<ErrorBoxSpy> m_spy;
    std::unique_ptr<TMainForm> m_form;
};

TPMS_UI_TEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
