// The window as it first appears: every control by its component name, with its
// built-in caption, visibility and enabled state.

#include "UiTestKit.h"

#include "TMainForm.h"

#include <QCheckBox>
#include <QLabel>

using namespace UiTestKit;

class ControlsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_spy = std::make_unique<ErrorBoxSpy>();
        m_form = m_folder.makeForm();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanupTestCase()
    {
        m_form.reset();
        QVERIFY2(m_spy->messages.isEmpty(), qPrintable(m_spy->messages.join(u'\n')));
    }

    void control_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");

        const auto row = [](const char *name, const QString &caption, bool visible, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << visible << enabled;
        };
        row("LabTitle", QStringLiteral("TPMS 固件刷机"), true, true);
        row("GBSelectFir", QStringLiteral("1、选择固件文件"), true, true);
        row("RL_FirmwareFile", {}, true, true);
        row("RBB_SelectFirmware", QStringLiteral("选择固件"), true, true);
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
        row("GBFlash", QStringLiteral("3、刷机操作"), true, true);
        row("RBB_ConnCom", QStringLiteral("连接设备"), true, true);
        row("RBB_AutoProgram", QStringLiteral("自动刷机"), true, false);
        row("RBB_Write32B", QStringLiteral("下发"), false, false);
        row("RBB_CheckLib", QStringLiteral("校库"), false, false);
        row("RBB_Program", QStringLiteral("刷机"), false, false);
        row("RCB_AutoProgram", QStringLiteral("自动"), false, true);
        row("RzStatusBar2", {}, false, true);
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
        const auto *w = m_form->findChild<QWidget *>(name);
        QVERIFY2(w, "no control of that name");
        QCOMPARE(UiTestKit::caption(w), caption);
        QCOMPARE(w->isVisible(), visible);
        QCOMPARE(w->isEnabled(), enabled);
    }

    void window()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Tpms固件刷机"));
        QCOMPARE(m_form->minimumSize(), QSize(409, 426));
        QCOMPARE(m_form->maximumSize(), QSize(409, 426));
        QCOMPARE(m_form->size(), QSize(409, 426));
        QVERIFY(child<QCheckBox>(m_form.get(), "RCB_UIDType")->isChecked());
        QVERIFY(child<QCheckBox>(m_form.get(), "RCB_AutoGen")->isChecked());
        QVERIFY(!child<QCheckBox>(m_form.get(), "RCB_AutoProgram")->isChecked());
        QVERIFY(!child<QLabel>(m_form.get(), "RzGlyphStatus1")->pixmap().isNull());
    }

private:
    ProgramFolder m_folder;
    std::unique_ptr<ErrorBoxSpy> m_spy;
    std::unique_ptr<TMainForm> m_form;
};

TPMS_UI_TEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
