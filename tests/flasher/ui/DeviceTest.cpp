// The window against the device stand-in on a pseudo-terminal: the connection
// search with its indicator, and the automatic chain to a programmed sensor.

#include "UiTestKit.h"

#include "flasher/core/Flasher.h"
#include "flasher/ui/Glyphs.h"
#include "flasher/ui/TMainForm.h"
#include "tests/support/flasher/StandIn.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

using namespace UiTestKit;

namespace {

// Generous reply time-outs: the stand-in answers at once, the machine may be busy.
const QStringList kSettings = {"Interval=3000", "FlashInterval=5000", "FlashErrWite=10000"};
constexpr int kLongWait = 120000;

const QString kNoPort = QStringLiteral("/nonexistent/ttyTPMS0");

int countStartingWith(const QStringList &lines, const QString &head)
{
    return int(
        std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(head); }));
}

} // namespace

class DeviceTest : public FormTest
{
    Q_OBJECT
private slots:
    void init()
    {
        FormTest::init();
        m_folder->writeSettings(kSettings);
        m_folder->writeFirmware(QStringLiteral("TPS315A1.tphe"), 0x1A2B3C4D);
        m_folder->writeFirmware(QStringLiteral("TPS433B2.tphe"), 0x0012ABCD, 2);
        m_log = m_folder->filePath(QStringLiteral("device.log"));
    }
    void cleanup()
    {
        m_form.reset();
        m_device.reset();
        cleanupExpectingNoErrorBox();
    }

    void connectAndProgram()
    {
        startDevice();
        startForm({kNoPort, m_device->port()}); // a port that cannot be opened comes first
        edit("RE_FirmwareFile")->setText(QStringLiteral("TPS315"));
        QVERIFY(m_form->flasher().FirmwareLoaded());

        button("RBB_ConnCom")->click();
        const QString found =
            m_device->port() + QStringLiteral("连接到TPMS刷机设备 313233343536373839414243");
        // A long port path may lose its middle on the line; the tooltip has it all.
        QTRY_COMPARE_WITH_TIMEOUT(m_form->flasher().lastMessage(), found, kLongWait);
        QCOMPARE(label("RSP_Msg")->parentWidget()->toolTip(), found);
        QVERIFY(!isRed(label("RSP_Msg")));
        QCOMPARE(label("RzGlyphStatus1")->toolTip(), m_device->port());
        QCOMPARE(label("RzGlyphStatus1")->pixmap().toImage(), Glyphs::connected().toImage());
        QVERIFY(button("RBB_AutoProgram")->isEnabled());
        QVERIFY(button("RBB_Write32B")->isEnabled());
        QVERIFY(!button("RBB_Write32B")->isVisible());

        // A typed identifier is what the sensor receives.
        edit("RE_UID")->clear();
        QTest::keyClicks(edit("RE_UID"), QStringLiteral("1A2B3C4D"));
        button("RBB_AutoProgram")->click();
        QVERIFY(child<QWidget>(m_form.get(), "RzStatusBar2")->isVisible());
        // While it runs, another firmware is refused, in red, until the next message.
        edit("RE_FirmwareFile")->setText(QStringLiteral("TPS433"));
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("正在刷机,不能更换固件文件！TPS433"));
        QVERIFY(isRed(label("RSP_Msg")));

        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("刷机完成"), kLongWait);
        QVERIFY(!isRed(label("RSP_Msg")));
        QCOMPARE(label("RSP_Note")->text(), QString());
        QVERIFY(label("RL_LastSensor")->text().startsWith(QStringLiteral("已刷入 ID：1A2B3C4D（")));
        QVERIFY(!m_form->flasher().Busy());
        QCOMPARE(child<QProgressBar>(m_form.get(), "RzProgressStatus1")->value(), 100);
        QCOMPARE(child<QProgressBar>(m_form.get(), "RzProgressStatus2")->value(), 100);
        QVERIFY(child<QWidget>(m_form.get(), "RzStatusBar3")->isVisible());
        // "自动生成" is on: the next sensor's identifier is already shown.
        const QString next = edit("RE_UID")->text();
        QVERIFY2(next.size() == 8 && next.startsWith(QLatin1String("1A")) &&
                     next != QLatin1String("1A2B3C4D"),
                 qPrintable(next));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));

        // The next run starts with an empty result line and empty bars; the
        // sensor programmed last stays named until the run ends.
        button("RBB_AutoProgram")->click();
        QCOMPARE(label("RSP_Msg")->text(), QString());
        QCOMPARE(label("RSP_Note")->text(), QString());
        QCOMPARE(child<QProgressBar>(m_form.get(), "RzProgressStatus1")->value(), 0);
        QVERIFY(!child<QWidget>(m_form.get(), "RzStatusBar3")->isVisible());
        QVERIFY(label("RL_LastSensor")->text().contains(QStringLiteral("1A2B3C4D")));
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("刷机完成"), kLongWait);
        QVERIFY(label("RL_LastSensor")->text().contains(next));

        // The car's job card, saved as a PDF: both sensors, each with its wheel.
        QVERIFY(button("RBB_JobCard")->isEnabled());
        const QString pdf = m_folder->filePath(QStringLiteral("card.pdf"));
        QStringList asked;
        TMainForm::setSaveAsker([&](QWidget *, const QString &caption, const QString &proposed) {
            asked << caption << QFileInfo(proposed).fileName();
            return pdf;
        });
        m_form->findChild<QAction *>(QStringLiteral("JobCardPdf"))->trigger();
        TMainForm::setSaveAsker(nullptr);
        QCOMPARE(
            asked,
            (QStringList{QStringLiteral("保存为 PDF…"),
                         QStringLiteral("作业单-%1.pdf").arg(QDate::currentDate().toString(Qt::ISODate))}));
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("%PDF-"));
        const JobCard card = m_form->flasher().jobCard();
        QCOMPARE(int(card.sensors.size()), 2);
        QCOMPARE(card.sensors.at(0).idHex, QStringLiteral("1A2B3C4D"));
        QCOMPARE(card.sensors.at(0).wheel, Wheel::FrontLeft);
        QCOMPARE(card.sensors.at(1).idHex, next);
        QCOMPARE(card.sensors.at(1).wheel, Wheel::FrontRight);

        // Handed over for another vehicle: that sensor went on the one before,
        // and the card is the new car's.
        m_form->MyMessage(QStringLiteral("TPS315"), QStringLiteral("中国 / 长城 / 哈弗H6"));
        QCOMPARE(label("RL_LastSensor")->text(), QString());
        QVERIFY(!button("RBB_JobCard")->isEnabled());

        const QStringList log = m_device->logLines();
        QCOMPARE(countStartingWith(log, QStringLiteral("CN+Write32B ")), 2 * 176);
        QCOMPARE(countStartingWith(log, QStringLiteral("CN+CheckLib ")), 2);
        // "AT+ProgramOne", 00 00, the identifier, its byte sum (CE), CR LF.
        QCOMPARE(log.filter(QStringLiteral("AT+ProgramOne ")).first(),
                 QStringLiteral("AT+ProgramOne 41542B50726F6772616D4F6E6500001A2B3C4DCE0D0A"));
        QCOMPARE(countStartingWith(log, QStringLiteral("AT+ProgramOne ")), 2);
    }

    // A fault is a failure: red, and the bar does not read as done.
    void faultShowsAsAFailure()
    {
        connectWithFirmware({"--fault", "00000102"});
        button("RBB_AutoProgram")->click();
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("刷机故障！故障代码：258"),
                                  kLongWait);
        QVERIFY(isRed(label("RSP_Msg")));
        auto *bar = child<QProgressBar>(m_form.get(), "RzProgressStatus2");
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->text(), QStringLiteral("失败"));
        QCOMPARE(label("RL_LastSensor")->text(), QString());
    }

    // After a name that is not found, the firmware loaded before is gone:
    // nothing can be sent until a firmware loads.
    void aFirmwareNotFoundLeavesNothingToSend()
    {
        connectWithFirmware();
        QVERIFY(button("RBB_AutoProgram")->isEnabled());

        edit("RE_FirmwareParam")->setText(QStringLiteral("8P0907275V"));
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("固件未发现：8P0907275V"));
        QCOMPARE(label("RL_FirmwareFile")->text(), QStringLiteral("未载入固件"));
        QVERIFY(!label("RL_FirmwareFile")->isEnabled());
        QVERIFY(!button("RBB_AutoProgram")->isEnabled());
        // Even when asked directly, the download refuses.
        m_form->flasher().startDownload(true);
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("请先载入固件后再刷机"));
        QVERIFY(isRed(label("RSP_Msg")));
        QVERIFY(!m_form->flasher().Busy());
        QCOMPARE(countStartingWith(m_device->logLines(), QStringLiteral("CN+Write32B ")), 0);

        edit("RE_FirmwareParam")->setText(QStringLiteral("TPS433"));
        QVERIFY(m_form->flasher().FirmwareLoaded());
        QVERIFY(label("RL_FirmwareFile")->text().endsWith(QStringLiteral("TPS433B2.tphe")));
        QVERIFY(button("RBB_AutoProgram")->isEnabled());
    }

    void failedCheckEndsTheChain()
    {
        connectWithFirmware({"--swap-check"});
        button("RBB_AutoProgram")->click();
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("校验固件失败"), kLongWait);
        QVERIFY(isRed(label("RSP_Msg")));
        QVERIFY(!m_form->flasher().Busy());
        QVERIFY(!m_form->flasher().programEnabled());
        QCOMPARE(countStartingWith(m_device->logLines(), QStringLiteral("CN+CheckLib ")), 3);
        QCOMPARE(countStartingWith(m_device->logLines(), QStringLiteral("AT+ProgramOne ")), 0);
        // Not busy any more: another firmware loads.
        edit("RE_FirmwareFile")->setText(QStringLiteral("TPS433"));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("0012ABCD"));
    }

    // The single steps of an administrator: each enables the next, and a new
    // firmware takes back what the last one had earned.
    void adminStepsEnableInTurn()
    {
        m_folder->writeSettings(kSettings + QStringList{"Admin=1"});
        connectWithFirmware();
        QVERIFY(button("RBB_Write32B")->isVisible());
        QVERIFY(button("RBB_Write32B")->isEnabled());
        QVERIFY(!button("RBB_CheckLib")->isEnabled());
        QVERIFY(!button("RBB_Program")->isEnabled());

        auto *bar = child<QProgressBar>(m_form.get(), "RzProgressStatus1");
        QSignalSpy percents(bar, &QProgressBar::valueChanged);
        button("RBB_Write32B")->click();
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("下发固件完成"), kLongWait);
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.first().first().toInt(), 1); // 100 / 176 rounds to 1 after the first block
        QCOMPARE(bar->value(), 100);
        QVERIFY(button("RBB_CheckLib")->isEnabled());
        QVERIFY(!button("RBB_Program")->isEnabled());

        button("RBB_CheckLib")->click();
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("校验固件成功"), kLongWait);
        QVERIFY(button("RBB_Program")->isEnabled());
        // The chain flag is off: nothing was programmed.
        QCOMPARE(countStartingWith(m_device->logLines(), QStringLiteral("AT+ProgramOne ")), 0);

        edit("RE_FirmwareFile")->setText(QStringLiteral("TPS433"));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("0012ABCD"));
        QVERIFY(!button("RBB_CheckLib")->isEnabled());
        QVERIFY(!button("RBB_Program")->isEnabled());
        QVERIFY(button("RBB_Write32B")->isEnabled());
    }

    // A typed identifier that cannot go to a sensor stops "自动刷机" before the
    // first block.
    void badIdentifierStopsTheChainBeforeTheDownload()
    {
        connectWithFirmware();
        edit("RE_UID")->clear();
        QTest::keyClicks(edit("RE_UID"), QStringLiteral("1A2B3C4D5"));
        button("RBB_AutoProgram")->click();
        QVERIFY(label("RSP_Msg")->text().startsWith(QStringLiteral("设备ID无效：")));
        QVERIFY(isRed(label("RSP_Msg")));
        QVERIFY(!m_form->flasher().Busy());
        QVERIFY(!child<QWidget>(m_form.get(), "RzStatusBar2")->isVisible());
        QTest::qWait(100);
        QCOMPARE(countStartingWith(m_device->logLines(), QStringLiteral("CN+Write32B ")), 0);
    }

    // The stand-in stopped mid-day and started again behind the same link: the
    // lamp and the status line say the device is lost, and "自动刷机" finds it again.
    void aLostDeviceIsFoundAgainByTheNextRun()
    {
        const QString link = m_folder->filePath(QStringLiteral("ttyTPMS"));
        startDevice({"--link", link});
        startForm({link});
        edit("RE_FirmwareParam")->setText(QStringLiteral("TPS315"));
        button("RBB_ConnCom")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->flasher().DeviceConnected(), kLongWait);

        m_device->kill();
        const QString lost = QStringLiteral("设备已断开，下次操作时重新连接");
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), lost, kLongWait);
        QVERIFY(isRed(label("RSP_Msg")));
        QCOMPARE(label("RzGlyphStatus1")->pixmap().toImage(), Glyphs::notConnected().toImage());
        QCOMPARE(label("RzGlyphStatus1")->toolTip(), lost);
        QVERIFY(button("RBB_AutoProgram")->isEnabled());

        startDevice({"--link", link});
        button("RBB_AutoProgram")->click();
        QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("刷机完成"), kLongWait);
        QCOMPARE(label("RzGlyphStatus1")->pixmap().toImage(), Glyphs::connected().toImage());
        QCOMPARE(label("RzGlyphStatus1")->toolTip(), link);
    }

    void noDevice_data()
    {
        QTest::addColumn<bool>("port");          // a device stand-in is running and listed
        QTest::addColumn<QStringList>("faults"); // its faults
        QTest::addColumn<bool>("message");       // the no-device message appears
        QTest::addColumn<QString>("why");        // what the message's tooltip says of the port

        QTest::newRow("no serial port at all") << false << QStringList() << false << QString();
        QTest::newRow("port cannot be opened")
            << false << QStringList{"-"} << true << kNoPort + QStringLiteral("：No such file or directory");
        QTest::newRow("wrong connect checksum")
            << true << QStringList{"--bad-connect-sum"} << true << QStringLiteral("：应答错误");
        QTest::newRow("device silent")
            << true << QStringList{"--silent"} << true << QStringLiteral("：无应答");
    }
    void noDevice()
    {
        QFETCH(bool, port);
        QFETCH(QStringList, faults);
        QFETCH(bool, message);
        QFETCH(QString, why);
        QStringList ports;
        if (port) {
            startDevice(faults);
            ports << m_device->port();
        } else if (!faults.isEmpty()) {
            ports << kNoPort;
        }
        startForm(ports);
        QSignalSpy ended(&m_form->flasher(), &Flasher::operationEnded);
        button("RBB_ConnCom")->click();
        if (message) {
            QTRY_COMPARE_WITH_TIMEOUT(label("RSP_Msg")->text(), QStringLiteral("未发现TPMS刷机设备 "),
                                      kLongWait);
            QVERIFY(isRed(label("RSP_Msg")));
            QCOMPARE(ended.size(), 1);
            const QString tip = label("RSP_Msg")->parentWidget()->toolTip();
            QVERIFY2(tip.contains(QStringLiteral("已试端口：")) && tip.contains(why), qPrintable(tip));
        } else {
            QCOMPARE(label("RSP_Msg")->text(), QString());
        }
        QVERIFY(!m_form->flasher().DeviceConnected());
        QCOMPARE(label("RzGlyphStatus1")->pixmap().toImage(), Glyphs::notConnected().toImage());
        QCOMPARE(label("RzGlyphStatus1")->toolTip(), QString());
        QVERIFY(!button("RBB_AutoProgram")->isEnabled());
    }

private:
    // A stand-in with these faults, the window on its port with TPS315 loaded, connected.
    void connectWithFirmware(const QStringList &faults = {})
    {
        startDevice(faults);
        startForm({m_device->port()});
        edit("RE_FirmwareParam")->setText(QStringLiteral("TPS315"));
        button("RBB_ConnCom")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_form->flasher().DeviceConnected(), kLongWait);
    }
    void startDevice(const QStringList &faults = {})
    {
        m_device = std::make_unique<TestSupport::StandIn>(m_log, faults);
        QVERIFY2(m_device->port().startsWith(QLatin1String("/dev/")), qPrintable(m_device->port()));
    }
    void startForm(const QStringList &ports)
    {
        m_form = m_folder->makeForm();
        m_form->flasher().setPortLister([ports] { return ports; });
        m_form->show();
    }

    std::unique_ptr<TestSupport::StandIn> m_device;
    QString m_log;
};

TPMS_UI_TEST_MAIN(DeviceTest)
#include "DeviceTest.moc"
