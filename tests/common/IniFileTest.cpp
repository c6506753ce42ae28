/*
 * Checks reading and saving of ini files on real files in temporary folders. Each test puts down
 * exact bytes, builds an IniFile on the path, then either looks values up or edits, saves and
 * compares what is on disk. The reading tests cover letter case, defaults, numbers, encodings, NUL
 * bytes and FIFOs. The saving tests hold one rule from two sides: a save that succeeds keeps the
 * other settings, and one that fails gives a reason and leaves the bytes alone.
 */
#include "common/IniFile.h"
#include "common/CodePage.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Replaces the file if it exists, as WriteOnly truncates, which lets a test swap the contents
// behind a loaded IniFile. The QFile closes when the function returns, so the bytes are flushed
// before the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Opened without the Text flag, so line ends are compared exactly as they are on disk.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Puts the byte order mark FF FE before the code units, so "A" becomes FF FE 41 00. The units are
// copied in the machine's own byte order, which agrees with the mark on a little-endian machine.
// size() counts 16-bit units, hence the doubling.
QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(IniFile, LooksUpWithoutRegardToCaseAndFirstRepeatedKeyWins)
{
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "a.ini",
                  "; comment\r\n[System]\r\nInterval=300\r\ninterval=400\r\nName=\"quoted\"\r\n"
                  "Single='x'\r\nEmpty=\r\nSpaced = value with spaces \r\n");
    const IniFile ini(path);
    EXPECT_TRUE(ini.loaded());
    // The file has Interval=300 and then interval=400. They count as the same key, and the earlier
    // line answers.
    EXPECT_EQ(ini.readString("SYSTEM", "INTERVAL"), "300");
    EXPECT_EQ(ini.readString("system", "name"), "quoted");
    EXPECT_EQ(ini.readString("System", "Single"), "x");
    EXPECT_TRUE(ini.hasKey("System", "Empty"));
    // A key with nothing after "=" is present, so it gives the empty text and not the default.
    EXPECT_EQ(ini.readString("System", "Empty", "default"), "");
    EXPECT_EQ(ini.readString("System", "Missing", "default"), "default");
    EXPECT_EQ(ini.readString("System", "Spaced"), "value with spaces");
    EXPECT_EQ(ini.readString("Other", "Interval", "d"), "d");
}

TEST(IniFile, IntegersAreDecimalOrHexAfter0x)
{
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "a.ini", "[S]\nA=0x1F\nB=-12\nC=12abc\nD=\nE=0X10\nF=99999999999\nG= 7 \nH=0xZZ\n");
    const IniFile ini(path);
    // The default 5 occurs as no value in the file, so getting 5 means the text was rejected.
    // "12abc" is rejected whole rather than read as 12.
    EXPECT_EQ(ini.readInteger("S", "A", 5), 31);
    EXPECT_EQ(ini.readInteger("S", "B", 5), -12);
    EXPECT_EQ(ini.readInteger("S", "C", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "D", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "E", 5), 16);
    EXPECT_EQ(ini.readInteger("S", "F", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "G", 5), 7);
    EXPECT_EQ(ini.readInteger("S", "H", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "Missing", 5), 5);
    // Exactly a signed decimal number in 32 bits, or 0x and up to 8 hex digits.
    for (const auto &[text, value] :
         std::initializer_list<std::pair<QString, int>>{{"+7", 7},
                                                        {"-2147483648", -2147483648},
                                                        {"2147483647", 2147483647},
                                                        {"2147483648", 5},
                                                        {"4294967295", 5},
                                                        {"-2147483649", 5},
                                                        {"0xFFFFFFFF", -1},
                                                        {"0x80000000", -2147483647 - 1},
                                                        {"0x123456789", 5},
                                                        {"-0x10", 5},
                                                        {"-0x-10", 5},
                                                        {"-0x-8000000000000000", 5},
                                                        {"0x", 5},
                                                        {"1 2", 5},
                                                        {"--1", 5},
                                                        {"+", 5}}) {
        // Hex fills the 32 bits as a pattern, so 0xFFFFFFFF is -1, while decimal 4294967295 is out
        // of range. Setting 5 again after a failure keeps the check independent of what
        // parseInteger leaves in its output.
        int parsed = 5;
        if (!IniFile::parseInteger(text, &parsed))
            parsed = 5;
        EXPECT_EQ(parsed, value) << text.toStdString();
    }
    EXPECT_FALSE(ini.readBool("S", "Missing", false));
    // A holds 0x1F, which is 31: a number other than 1 also counts as true.
    EXPECT_TRUE(ini.readBool("S", "A", false));
}

TEST(IniFile, ReadsTheThreeEncodings)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[Burnix]\r\nTitle=固件刷机\r\n");
    const IniFile utf16(writeFile(dir, "u16.ini", utf16le(text)));
    const IniFile utf8bom(writeFile(dir, "u8b.ini", "\xEF\xBB\xBF" + text.toUtf8()));
    const IniFile utf8(writeFile(dir, "u8.ini", text.toUtf8()));
    // Bytes in GBK carry no mark, so the code page has to be named here. The other three files are
    // read without naming one, even the UTF-8 file that has no mark.
    const IniFile gbk(writeFile(dir, "gbk.ini", CodePage::fromUnicode(text, "GBK")), "GBK");
    for (const IniFile *ini : {&utf16, &utf8bom, &utf8, &gbk})
        EXPECT_EQ(ini->readString("burnix", "title"), QStringLiteral("固件刷机"))
            << ini->path().toStdString();
}

TEST(IniFile, WriteKeepsEncodingCommentsAndOtherKeys)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("; 设置\r\n[System]\r\nAutoGen=1\r\nLanguage=中文\r\n");
    const QString path = writeFile(dir, "b.ini", utf16le(text));
    {
        IniFile ini(path);
        // The names differ in case from the file's AutoGen, so this must change the existing line.
        // The checks below want AutoGen=0 in the file's own spelling and no AutoGen=1 left, which
        // rules out a second line added beside the first.
        ini.writeBool("system", "autogen", false);
        ini.writeString("Other", "Key", "v");
        ASSERT_TRUE(ini.save());
    }
    const QByteArray written = readFile(path);
    ASSERT_TRUE(written.startsWith("\xFF\xFE"));
    const QString back = CodePage::decodeText(written).text;
    EXPECT_TRUE(back.contains(QStringLiteral("; 设置")));
    EXPECT_TRUE(back.contains(QStringLiteral("Language=中文")));
    EXPECT_TRUE(back.contains(QStringLiteral("AutoGen=0")));
    EXPECT_FALSE(back.contains(QStringLiteral("AutoGen=1")));
    // Read through a new IniFile, so the value comes from the disk and not from the object that
    // wrote it.
    EXPECT_EQ(IniFile(path).readString("Other", "Key"), "v");
}

TEST(IniFile, SaveCreatesAMissingFileAndReportsAnUnwritableOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    IniFile ini(path);
    // A missing file is no obstacle to editing: the object starts empty and save creates the file.
    EXPECT_FALSE(ini.loaded());
    ini.writeBool("System", "AutoGen", true);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readFile(path).trimmed(), QByteArray("[System]") + TestSupport::kLineEnd + "AutoGen=1");

    // Save creates a file but not its folder, so this one has to fail and fill in the error.
    IniFile nowhere(dir.filePath("missing-folder/x.ini"));
    nowhere.writeBool("System", "AutoGen", true);
    QString error;
    EXPECT_FALSE(nowhere.save(&error));
    EXPECT_FALSE(error.isEmpty());
}

#ifdef Q_OS_UNIX
// A save past the file-size limit says the system's reason and leaves the
// file as it was.
TEST(IniFile, SavePastTheSizeLimitSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray before = "[System]\nLanguage=English\n";
    const QString path = writeFile(dir, "Burnix.ini", before);
    IniFile ini(path);
    // The old file is 26 bytes and this value alone is 200, so the new text cannot fit in the
    // limit of 100, whatever else is written.
    ini.writeString("System", "Journal", QString(200, u'j'));
    QString error;
    {
        // The limit lives only in this block, around the save, so the checks after it run without
        // it.
        const TestSupport::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(ini.save(&error));
    }
    EXPECT_EQ(error, path + QStringLiteral(": File too large"));
    EXPECT_EQ(readFile(path), before);
    // A partly written or temporary file left behind by the failed save would show up as a second
    // entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Burnix.ini"});
}
#endif

// A file holding text its encoding cannot keep (here bytes GBK cannot read)
// would come back changed from a save: it is left as it is, and the save says so.
TEST(IniFile, SaveThatWouldChangeOtherSettingsIsRefused)
{
    QTemporaryDir dir;
    // The byte FF begins no GBK character. It stands once in a value and once in a section name,
    // and the edit below touches neither, so the refusal must come from looking at the whole file.
    const QByteArray cases[] = {
        QByteArray("[System]\r\nWelcome=bad \xFF byte\r\n"),
        QByteArray("[Sec\xFF\xFFtion]\r\nA=1\r\n"),
    };
    for (const QByteArray &bytes : cases) {
        const QString path = writeFile(dir, "odd.ini", bytes);
        IniFile ini(path, "GBK");
        ini.writeString("Search", "Sel0", "1");
        QString error;
        EXPECT_FALSE(ini.save(&error)) << bytes.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(readFile(path), bytes);
    }
}

// A NUL byte, alone, in a run or inside a value, as a crash or a bad editor
// leaves one, does not end the file: the settings after it are read, and a
// save (a sheet's widths written when it closes) keeps every one of them.
TEST(IniFile, NulBytesAreReadPastAndASaveKeepsEverySetting)
{
    const QByteArray head = "[System]\r\nWelcome=Shop\r\n";
    const QByteArray tail = "DbPassword=s3cret\r\nExcludeDir=image,Firmware,welcome\r\n[Audi]\r\nCol0=51\r\n";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray codePage;
    };
    // The NULs are built by count, since one inside a plain literal would end it early. In
    // aRunOfThem no line end follows the run, so 4096 NULs stand directly before a key that must
    // still be found. The last two cases name GBK as well, though their marks say otherwise: the
    // mark has to win.
    const Case cases[] = {
        {"aloneOnItsLine", head + QByteArray(1, '\0') + "\r\n" + tail, "GBK"},
        {"aRunOfThem", head + QByteArray(4096, '\0') + tail, "GBK"},
        {"afterAValue", "[System]\r\nWelcome=Shop" + QByteArray(3, '\0') + "\r\n" + tail, "GBK"},
        {"inUtf8WithItsMark", "\xEF\xBB\xBF" + head + QByteArray(2, '\0') + "\r\n" + tail, "GBK"},
        {"inUtf16", utf16le(QString::fromLatin1(head + QByteArray(1, '\0') + "\r\n" + tail)), "GBK"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "Carvio.ini", c.bytes);
        // Run on the damaged file and again on the saved one, so a setting lost in reading can be
        // told from one lost in saving.
        const auto everySetting = [&](const IniFile &ini) {
            EXPECT_EQ(ini.readString("System", "Welcome"), "Shop") << c.name;
            EXPECT_EQ(ini.readString("System", "DbPassword"), "s3cret") << c.name;
            EXPECT_EQ(ini.readString("System", "ExcludeDir"), "image,Firmware,welcome") << c.name;
            EXPECT_EQ(ini.readInteger("Audi", "Col0", 0), 51) << c.name;
        };
        {
            IniFile ini(path, c.codePage);
            EXPECT_TRUE(ini.loaded()) << c.name;
            everySetting(ini);
            // Adds a key that the file lacks, so the save has something to write.
            ini.writeInteger("Audi", "Col3", 333);
            QString error;
            EXPECT_TRUE(ini.save(&error)) << c.name << ": " << error.toStdString();
        }
        const IniFile again(path, c.codePage);
        everySetting(again);
        EXPECT_EQ(again.readInteger("Audi", "Col3", 0), 333) << c.name;
    }
}

// A save never drops a setting: when the file gained one since it was read
// (another program saved meanwhile), it is left as it is and the save says so.
TEST(IniFile, SaveThatWouldDropSettingsIsRefused)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "Carvio.ini", "[System]\r\nLanguage=English\r\n");
    IniFile ini(path);
    const QByteArray since = "[System]\r\nLanguage=English\r\nDbPassword=s3cret\r\n[Search]\r\nSel0=1\r\n";
    // Changes the file after ini has read it. The object still knows only Language, so writing its
    // text out would lose the two newer settings.
    writeFile(dir, "Carvio.ini", since);
    ini.writeInteger("Audi", "Col0", 60);
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    // The message names a setting that would be lost, not just the file.
    EXPECT_TRUE(error.contains("DbPassword")) << error.toStdString();
    EXPECT_EQ(readFile(path), since);
}

// A FIFO named like the file must not block the reader: it reads as missing.
TEST(IniFile, OnlyARegularFileIsRead)
{
    if (!TestSupport::kHaveFifos)
        GTEST_SKIP() << TestSupport::kNoFifos;
    QTemporaryDir dir;
    const QString fifo = dir.filePath("Carvio.ini");
    ASSERT_TRUE(TestSupport::makeFifo(fifo));
    // Opening a FIFO for reading waits until a writer comes, and none does here. If the
    // constructor opened it that way, the test would hang instead of failing.
    const IniFile ini(fifo);
    EXPECT_FALSE(ini.loaded());
    EXPECT_EQ(ini.readInteger("System", "Interval", 200), 200);
}
