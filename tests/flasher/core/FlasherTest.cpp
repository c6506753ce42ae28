#include "flasher/core/Flasher.h"
#include "AnsweringPort.h"
#include "FirmwareFixture.h"
#include "flasher/serial/ZorvComm.h"
#include "tests/support/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace FirmwareFixture;

namespace {

// The flasher's timers and the serial component's notices need an
// application object on this thread; it lives until the process ends.
QCoreApplication &app()
{
    return TestSupport::coreApplication("burnix_core_tests");
}

// Puts the flasher in the situations the selection rules are about, through
// its own operations, with a device in the test's process on its one port.
class TestFlasher : public Flasher
{
public:
    explicit TestFlasher(const BurnixSettings &settings, DeviceIdentifier::Draw draw = {})
        : Flasher(settings, std::move(draw))
    {
        programmer().comm().setPortFactory([] { return std::make_unique<AnsweringPort>(); });
        setPortLister([] { return QStringList{QStringLiteral("answering")}; });
    }

    // A check that the device never answers keeps the flasher busy; a search
    // takes the link from it.
    void setBusy(bool busy) { busy ? startCheck() : RBB_ConnComClick(); }

    // The search finds the device.
    void setConnected()
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        bool ended = false;
        QObject::connect(this, &Flasher::operationEnded, &loop, [&] {
            ended = true;
            loop.quit();
        });
        guard.start(30000);
        RBB_ConnComClick();
        if (!ended)
            loop.exec();
        ASSERT_TRUE(DeviceConnected()) << lastMessage().toStdString();
    }
};

class FlasherSelection : public ::testing::Test
{
protected:
    FlasherSelection()
    {
        app();
        QDir(dir.path()).mkdir("Firmware");
        settings.FirmwarePath = dir.filePath("Firmware");
        QByteArray img = image();
        img.replace(5575, 4, QByteArray("\x1A\x2B\x3C\x4D", 4));
        writeFile(dir.filePath("Firmware/ABC123.tphe"), joinLines(fullLines(img)));
        writeFile(dir.filePath("Firmware/BAD.tphe"), joinLines(fullLines().mid(0, 3) << "oops"));
        writeFile(dir.filePath("Firmware/HEX.tphe"), ":1G" + fullLines().first().mid(3) + "\r\n");
    }

    QTemporaryDir dir;
    BurnixSettings settings;
};

} // namespace

TEST_F(FlasherSelection, AFoundFirmwareIsLoadedAndItsIdentifiersProposed)
{
    TestFlasher f(settings, [] { return quint32(0x123456); });
    QStringList messages;
    QObject::connect(&f, &Flasher::message, [&](const QString &m, bool) { messages << m; });
    f.setFirmwareFile("ABC");
    EXPECT_EQ(messages, (QStringList{"打开固件：ABC123", "数据读取完成，共 353 行数据;"}));
    EXPECT_FALSE(f.lastMessageIsFailure());
    EXPECT_TRUE(f.FirmwareLoaded());
    EXPECT_TRUE(f.FirmwareFileIntact());
    EXPECT_EQ(f.fileNameLabel(), "Firmware:ABC123");
    // The whole path, as the system writes it.
    EXPECT_EQ(f.firmwareHint(), QDir::toNativeSeparators(dir.filePath("Firmware/ABC123.tphe")));
    EXPECT_EQ(f.oldUidText(), "1A2B3C4D");
    EXPECT_EQ(f.uidText(), "1A123456");
    EXPECT_FALSE(f.autoProgramEnabled()); // no device yet

    f.setConnected();
    f.setAutoGen(false);
    f.setFirmwareFile(dir.filePath("Firmware/ABC123.tphe"));
    EXPECT_TRUE(f.autoProgramEnabled());
    EXPECT_TRUE(f.write32BEnabled());
    EXPECT_EQ(f.uidText(), "1A2B3C4D"); // without "自动生成" the initial code itself
    f.setUidHex(false);
    EXPECT_EQ(f.uidText(), QString::number(0x1A2B3C4D));
}

TEST_F(FlasherSelection, AdminAddsTheCheckCode)
{
    settings.Admin = true;
    Flasher f(settings);
    f.setFirmwareFile("ABC");
    EXPECT_TRUE(f.lastMessage().startsWith("数据读取完成，共 353 行数据;检验码:"));
    EXPECT_TRUE(f.lastMessage().endsWith(QString::fromLatin1(f.firmware().LibCheckCode())));
}

// The technician asked for another firmware: the one loaded before must not
// stay ready to be sent in its place.
TEST_F(FlasherSelection, ANameNotFoundUnloadsTheFirmwareBefore)
{
    TestFlasher f(settings);
    f.setConnected();
    f.setFirmwareFile("ABC");
    ASSERT_TRUE(f.autoProgramEnabled());
    f.setFirmwareFile("abc");
    EXPECT_EQ(f.lastMessage(), "固件未发现：abc");
    EXPECT_TRUE(f.lastMessageIsFailure());
    EXPECT_EQ(f.firmwareLabel(), "未载入固件");
    EXPECT_TRUE(f.firmwareHint().isEmpty());
    EXPECT_FALSE(f.FirmwareFileIntact());
    EXPECT_FALSE(f.FirmwareLoaded());
    EXPECT_TRUE(f.loadedPath().isEmpty());
    EXPECT_FALSE(f.autoProgramEnabled());
    f.setFirmwareFile("");
    EXPECT_EQ(f.lastMessage(), "固件未发现：");
}

TEST_F(FlasherSelection, ABadLineFailsTheLoadInRed)
{
    TestFlasher f(settings);
    f.setConnected();
    f.setFirmwareFile("ABC");
    ASSERT_TRUE(f.autoProgramEnabled());
    f.setFirmwareFile("BAD");
    EXPECT_EQ(f.lastMessage(), "第 4 行数据格式不正确");
    EXPECT_TRUE(f.lastMessageIsFailure());
    EXPECT_FALSE(f.FirmwareLoaded());
    EXPECT_FALSE(f.autoProgramEnabled());
    EXPECT_FALSE(f.FirmwareFileIntact());
}

TEST_F(FlasherSelection, AHexErrorEscapesWithNothingLoaded)
{
    TestFlasher f(settings);
    f.setConnected();
    f.setFirmwareFile("ABC");
    EXPECT_THROW(f.setFirmwareFile("HEX"), EConvertError);
    EXPECT_FALSE(f.FirmwareLoaded());
    EXPECT_FALSE(f.autoProgramEnabled());
    EXPECT_EQ(f.firmwareLabel(), "未载入固件");
}

TEST_F(FlasherSelection, AChoiceWhileBusyIsRefusedAndTheSameTextLaterChangesNothing)
{
    TestFlasher f(settings);
    f.setFirmwareFile("ABC");
    f.setBusy(true);
    f.setFirmwareFile("BAD");
    // An ordinary message in red, which the next one replaces.
    EXPECT_EQ(f.lastMessage(), "正在刷机,不能更换固件文件！BAD");
    EXPECT_TRUE(f.lastMessageIsFailure());
    EXPECT_TRUE(f.messageNote().isEmpty());
    EXPECT_TRUE(f.FirmwareLoaded());
    f.setBusy(false);
    f.setFirmwareFile("BAD"); // already the field's text: no change, no load
    EXPECT_EQ(f.lastMessage(), "正在刷机,不能更换固件文件！BAD");
    f.setFirmwareFile("ABC");
    EXPECT_TRUE(f.lastMessage().startsWith("数据读取完成")) << f.lastMessage().toStdString();
    f.setFirmwareFile("BAD");
    EXPECT_EQ(f.lastMessage(), "第 4 行数据格式不正确");
}

TEST_F(FlasherSelection, TheReceivedPathIsPassedOnOnlyWhenItChanges)
{
    Flasher f(settings);
    int loads = 0;
    QObject::connect(&f, &Flasher::message,
                     [&](const QString &m, bool) { loads += m.startsWith("打开固件") ? 1 : 0; });
    f.setFirmwareParam("ABC");
    EXPECT_EQ(loads, 1);
    f.setFirmwareFile(dir.filePath("Firmware/BAD.tphe")); // chosen with the dialog in between
    f.setFirmwareParam("ABC");                            // the same path received again
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(f.firmwareFile(), dir.filePath("Firmware/BAD.tphe"));
}

// A hand-off brings its vehicle (one line of plain text) and replaces the one
// before, even with the same firmware, which is not loaded again; a firmware
// chosen by hand has none. During a run the vehicle stays that of the run.
TEST_F(FlasherSelection, TheVehicleComesWithAHandOffAndGoesWithAFirmwareChosenByHand)
{
    TestFlasher f(settings);
    int loads = 0;
    QObject::connect(&f, &Flasher::message,
                     [&](const QString &m, bool) { loads += m.startsWith("打开固件") ? 1 : 0; });
    EXPECT_EQ(f.vehicle(), QString());
    EXPECT_EQ(f.vehicleLabel(), QString());

    f.handOff("ABC", "Europe / Audi / A3 / 2013-2018 433MHz");
    EXPECT_EQ(f.vehicle(), "Europe / Audi / A3 / 2013-2018 433MHz");
    EXPECT_EQ(f.vehicleLabel(), "车型：Europe / Audi / A3 / 2013-2018 433MHz");
    EXPECT_EQ(loads, 1);
    f.handOff("ABC", " 中国\r\n比亚迪\t/ 唐\u2028\x1b[2J ");
    EXPECT_EQ(f.vehicle(), "中国 比亚迪 / 唐 [2J");
    EXPECT_EQ(loads, 1);
    f.handOff("ABC", QString());
    EXPECT_EQ(f.vehicleLabel(), QString());

    f.handOff("ABC", "Europe / Audi");
    f.chooseFirmware(dir.filePath("Firmware/ABC123.tphe"));
    EXPECT_EQ(f.vehicle(), QString());
    EXPECT_TRUE(f.FirmwareLoaded());

    f.handOff("XYZ", "Europe / Audi");
    EXPECT_FALSE(f.FirmwareLoaded());
    EXPECT_EQ(f.vehicle(), "Europe / Audi"); // what was asked for, found or not
    f.handOff("ABC", "Europe / Audi");
    f.setBusy(true);
    f.handOff("BAD", "North America / Ford");
    f.chooseFirmware(dir.filePath("Firmware/BAD.tphe"));
    EXPECT_EQ(f.vehicle(), "Europe / Audi");
    EXPECT_TRUE(f.FirmwareLoaded());
}
