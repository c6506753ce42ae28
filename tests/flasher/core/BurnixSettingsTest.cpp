/*
 * Settings are read from an INI file and a program folder into a plain struct, and these tests
 * hold the rules of that reading. A missing file, a missing key or a value that does not convert
 * leaves the default, and relative paths are joined to the program folder. Raw fields such as
 * BandRate or ChatPage become usable through methods like baudRate() and chatPageUrl(). Most tests
 * write a small file into a temporary folder, read it back and compare fields; writeAutoGen goes
 * the other way and changes one key on disk.
 */
#include "flasher/core/BurnixSettings.h"
#include "common/IniFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Replaces the whole content of the file, as WriteOnly truncates it. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller reads them. A failed ASSERT leaves
// this helper but not the test that called it.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(BurnixSettings, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const BurnixSettings s = BurnixSettings::read(dir.filePath("Burnix.ini"), dir.path());
    EXPECT_EQ(s.FirmwarePath, QDir(dir.path()).filePath("Firmware"));
    EXPECT_TRUE(s.AutoGen);
    EXPECT_EQ(s.baudRate(), 115200u);
    EXPECT_EQ(s.StopBits, 0);
    EXPECT_EQ(s.ByteSize, 3);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.RI, 5);
    EXPECT_EQ(s.Interval, 200);
    EXPECT_EQ(s.FlashInterval, 500);
    EXPECT_EQ(s.FlashErrWite, 5000);
    EXPECT_FALSE(s.Admin);
    EXPECT_TRUE(s.Language.isEmpty());
    EXPECT_TRUE(s.TPMSQQ.isEmpty());
    EXPECT_TRUE(s.ExtraPorts.isEmpty());
}

TEST(BurnixSettings, ConversionsAndBadValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Burnix.ini");
    // Section and key names are found whatever their case: [system] and interval work like
    // [System] and Interval. 0x1F gives 31, any non-zero Admin is true, and BandRate is an index
    // into the rate table (12 gives 9600). Parity=9 and ByteSize=-1 are numbers, but out of range,
    // so they fall back to 0 and 3.
    write(path, "[system]\r\ninterval=0x1F\r\nFlashInterval=abc\r\nAdmin=2\r\nAutoGen=0\r\nBandRate=12\r\n"
                "Parity=9\r\nByteSize=-1\r\nExtraPorts= /dev/pts/3, ,/tmp/dev \r\nWelcome=" +
                    QByteArray(3000, 'w') + "\r\n");
    const BurnixSettings s = BurnixSettings::read(path, dir.path());
    EXPECT_EQ(s.Interval, 31);
    EXPECT_EQ(s.FlashInterval, 500);
    EXPECT_TRUE(s.Admin);
    EXPECT_FALSE(s.AutoGen);
    EXPECT_EQ(s.baudRate(), 9600u);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.ByteSize, 3);
    EXPECT_EQ(s.ExtraPorts, (QStringList{"/dev/pts/3", "/tmp/dev"}));
    // The 3000 characters written are cut to 2047.
    EXPECT_EQ(s.Welcome.size(), 2047);
}

TEST(BurnixSettings, BaudRateIndexOutsideTheTableSelectsTheDefault)
{
    BurnixSettings s;
    // The valid indexes are 0 to 20. One step outside on either side gives the default rate, not
    // the nearest entry.
    for (int index : {-1, 21, 1000}) {
        s.BandRate = index;
        EXPECT_EQ(s.baudRate(), 115200u) << index;
    }
    s.BandRate = 0;
    EXPECT_EQ(s.baudRate(), 50u);
    s.BandRate = 20;
    EXPECT_EQ(s.baudRate(), 921600u);
}

TEST(BurnixSettings, WriteAutoGenCreatesOneKeyAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Burnix.ini");
    ASSERT_TRUE(BurnixSettings::writeAutoGen(path, false, nullptr));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // trimmed() drops the line end after the key, so the comparison covers the line end between
    // the section and the key.
    EXPECT_EQ(f.readAll().trimmed(), QByteArray("[System]") + TestSupport::kLineEnd + "AutoGen=0");
    f.close();

    write(path, "; shop settings\r\n[System]\r\nAdmin=1\r\nAutoGen=0\r\n");
    ASSERT_TRUE(BurnixSettings::writeAutoGen(path, true, nullptr));
    const IniFile ini(path);
    EXPECT_EQ(ini.readString("System", "Admin"), "1");
    EXPECT_EQ(ini.readString("System", "AutoGen"), "1");

    QString error;
    // The parent folder does not exist and is not created, so the write fails and fills in the
    // error text. Callers that do not want the text pass nullptr, as above.
    EXPECT_FALSE(BurnixSettings::writeAutoGen(dir.filePath("no/such/folder/Burnix.ini"), true, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BurnixSettings, LinkAddresses)
{
    BurnixSettings s;
    s.ChatPage = "https://chat.example/contact?uin=%1&menu=yes";
    // Control characters count as blank just as spaces do, so no link is built from them.
    for (const char *blank : {"", "   ", "\t\x01 "}) {
        s.TPMSQQ = blank;
        EXPECT_TRUE(s.chatPageUrl().isEmpty());
    }
    // The blank after \x01 also ends the hex escape: digits placed directly behind it would be
    // read as part of the escape.
    s.TPMSQQ = "\x01 12345\t";
    EXPECT_EQ(s.chatPageUrl().toString(), "https://chat.example/contact?uin=12345&menu=yes");
    // The number is percent-encoded before it replaces %1. Otherwise its & would add a second menu
    // parameter and its # would cut off the rest of the query.
    s.TPMSQQ = "1&menu=no#x";
    EXPECT_EQ(s.chatPageUrl().query(QUrl::FullyEncoded), "uin=1%26menu%3Dno%23x&menu=yes");
    s.WelcomePage = " ";
    EXPECT_TRUE(s.welcomePageUrl().isEmpty());
    s.WelcomePage = "www.example.com";
    // QUrl would parse the bare name as a path with an empty host, so a host here shows that a
    // scheme was supplied.
    EXPECT_EQ(s.welcomePageUrl().host(), "www.example.com");
}

// A time-out of zero or less, or of days, would hang the search or a run: such
// values give the default, as any value that does not convert does.
TEST(BurnixSettings, TimeOutsOutsideASaneRangeGiveTheirDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Burnix.ini");
    // 4294967295 would become -1 if it were cut to 32 bits, and 0x80000000 and 2147483648 are both
    // one past the largest int. The doubled signs, the exponent form and the empty value are not
    // accepted as numbers.
    for (const QByteArray value : {"-1", "0", "4294967295", "0x80000000", "2147483648",
                                   "-0x-8000000000000000", "-0x-10", "99999999", "1e3", ""}) {
        write(path, "[System]\r\nRI=" + value + "\r\nInterval=" + value + "\r\nFlashInterval=" + value +
                        "\r\nFlashErrWite=" + value + "\r\n");
        const BurnixSettings s = BurnixSettings::read(path, dir.path());
        EXPECT_EQ(s.RI, 5) << value.constData();
        EXPECT_EQ(s.Interval, 200) << value.constData();
        EXPECT_EQ(s.FlashInterval, 500) << value.constData();
        EXPECT_EQ(s.FlashErrWite, 5000) << value.constData();
    }
    // Values that must pass: the small 1, hex 0x3E8 (1000), the large 600000 and a number with a
    // plus sign.
    write(path, "[System]\r\nRI=1\r\nInterval=0x3E8\r\nFlashInterval=600000\r\nFlashErrWite=+250\r\n");
    const BurnixSettings s = BurnixSettings::read(path, dir.path());
    EXPECT_EQ(s.RI, 1);
    EXPECT_EQ(s.Interval, 1000);
    EXPECT_EQ(s.FlashInterval, 600000);
    EXPECT_EQ(s.FlashErrWite, 250);
}

TEST(BurnixSettings, JournalIsFoundFromTheProgramFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Burnix.ini");
    write(path, "[System]\r\nJournal=logs/sensors.csv\r\n");
    EXPECT_EQ(BurnixSettings::read(path, dir.path()).Journal, QDir(dir.path()).filePath("logs/sensors.csv"));
    // An absolute path is taken as it is (on Windows, one with its drive).
#ifdef Q_OS_WIN
    const QString absolute = QStringLiteral("D:/logs/sensors.csv");
#else
    const QString absolute = QStringLiteral("/var/tmp/sensors.csv");
#endif
    write(path, "[System]\r\nJournal=" + absolute.toUtf8() + "\r\n");
    EXPECT_EQ(BurnixSettings::read(path, dir.path()).Journal, absolute);
    // A blank value must stay empty: joined to the program folder, it would name the folder
    // itself.
    write(path, "[System]\r\nJournal=  \r\n");
    EXPECT_TRUE(BurnixSettings::read(path, dir.path()).Journal.isEmpty());
}
