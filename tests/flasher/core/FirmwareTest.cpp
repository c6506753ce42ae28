/*
 * Checks how firmware text files are loaded, how blocks and the check code are built from them,
 * and how names, paths and status texts are shortened for display. The loading tests write
 * generated lines to a temporary file and open it with the fixture's one Firmware object, so a
 * later load in the same test meets the state of an earlier one. The rejection tests depend on
 * that: a good file goes first, and its blocks and check code must survive the bad one.
 */
#include "flasher/core/Firmware.h"
#include "FirmwareFixture.h"
#include "common/FirmwareLookup.h"
#include "flasher/core/ShownText.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace FirmwareFixture;

namespace {

// Gives the low 16 bits of the byte sum as hex, low byte first: a sum of 0x1234 becomes "3412".
QByteArray swappedSum(const QByteArray &bytes)
{
    unsigned sum = 0;
    // Without the cast, a signed char of 0x80 or more would be sign-extended and spoil the high
    // byte of the sum.
    for (char b : bytes)
        sum += quint8(b);
    QByteArray lowFirst;
    lowFirst += char(sum & 0xFF);
    lowFirst += char((sum >> 8) & 0xFF);
    return DataMath::BytesToHex(lowFirst);
}

class FirmwareFile : public ::testing::Test
{
protected:
    // Reuses one path and one Firmware object, so a second call in a test shows what a new file
    // changes and what it leaves. Exceptions from opening pass through to the test.
    Firmware::LoadResult load(const QByteArray &text)
    {
        const QString path = dir.filePath("fw.tphe");
        writeFile(path, text);
        return firmware.OpenFirmwareFile(path);
    }

    QTemporaryDir dir;
    Firmware firmware;
};

} // namespace

TEST_F(FirmwareFile, FullFileBuildsEveryBlockAndTheSwappedCheckCode)
{
    // 5632 bytes make 352 data lines of 16 plus the end line, 353 in all, and 176 blocks of 32.
    // Both kinds of line end must give the same result.
    for (const QByteArray &eol : {QByteArray("\r\n"), QByteArray("\n")}) {
        const auto result = load(joinLines(fullLines(), eol));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.lines, 353);
        EXPECT_EQ(firmware.builtBlocks(), 176);
        EXPECT_EQ(firmware.LibCheckCode(), swappedSum(image()));
        EXPECT_EQ(firmware.image().left(5632), image());
    }
    // AddrHex is the byte offset with its lowest byte first: block 1 starts at 32 = 0x20, giving
    // "20000000", and block 175 at 5600 = 0x15E0, giving "E0150000".
    const FileDataLine &b1 = firmware.block(1);
    EXPECT_EQ(b1.DataHead, "CN+Write32B");
    EXPECT_EQ(b1.Addr, 32);
    EXPECT_EQ(b1.AddrHex, "20000000");
    EXPECT_EQ(b1.Data, image().mid(32, 32));
    // The block checksum covers the four address bytes as well as the data. The explicit length 4
    // is needed because the literal contains zero bytes, which would otherwise end it after the
    // first.
    EXPECT_EQ(b1.CrcHex, DataMath::BytesToHex(QByteArray(
                             1, char(DataMath::ByteSum(QByteArray("\x20\0\0\0", 4) + image().mid(32, 32))))));
    EXPECT_EQ(firmware.block(175).AddrHex, "E0150000");
    EXPECT_FALSE(firmware.block(176).built());
}

// The index counts from 0 but badLine from 1, so a rejected line at index 5 is expected as 6.
struct BadLineCase
{
    const char *name;
    int index;       // which line of a full file to replace
    QByteArray line; // its replacement
    int badLine;     // expected first bad line; 0 = the hex error is raised
};

// WithParamInterface is used instead of TestWithParam because FirmwareFile already derives from
// ::testing::Test, and a second Test base would clash.
class FirmwareBadLine : public FirmwareFile, public ::testing::WithParamInterface<BadLineCase>
{
};

TEST_P(FirmwareBadLine, StopsAtTheFirstBadLine)
{
    // An earlier good load: a bad file must leave its blocks and check code alone.
    ASSERT_TRUE(load(joinLines(fullLines())).ok);
    const QByteArray code = firmware.LibCheckCode();
    const QByteArray crc = firmware.block(3).CrcHex;

    // The other fill makes leaked data visible: block 3 sums to F0 with the default image but to
    // 80 with 0x11 bytes, and the check code would change from 00F5 to 0076.
    QList<QByteArray> lines = fullLines(QByteArray(5632, '\x11'));
    lines[GetParam().index] = GetParam().line;
    if (GetParam().badLine == 0) {
        try {
            load(joinLines(lines));
            ADD_FAILURE() << "no hex error";
        } catch (const EHexLineError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Illegal character in hex string"));
            EXPECT_EQ(e.line(), GetParam().index + 1);
        }
    } else {
        const auto result = load(joinLines(lines));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.badLine, GetParam().badLine);
    }
    EXPECT_EQ(firmware.LibCheckCode(), code);
    EXPECT_EQ(firmware.block(3).CrcHex, crc);
}

namespace {
// Address 0 already serves: 0x10 + 16 * 0x11 = 0x120, so the checksum is E0. The 41 characters
// kept are the colon, 8 header digits and 32 data digits.
QByteArray lowerChecksum()
{
    // Find a line whose right checksum has a letter, then write it in lower case.
    for (int a = 0;; a += 16) {
        QByteArray l = dataLine(a, QByteArray(16, '\x11'));
        if (l.right(2).toLower() != l.right(2))
            return l.left(41) + l.right(2).toLower();
    }
}
// An address that is not hex, under a checksum that the tolerant hex reader
// still finds right: the address conversion raises the error.
QByteArray nonHexAddress()
{
    const QByteArray header = "100Z3000";
    const QByteArray data(16, '\x11');
    const int sum = DataMath::ByteSum(DataMath::HexToBytes(header) + data);
    // The outer remainder turns 256 into 0 when the sum is 0, so the checksum always fits one
    // byte.
    return ':' + header + DataMath::BytesToHex(data) +
           DataMath::BytesToHex(QByteArray(1, char((256 - sum) % 256)));
}
QByteArray withTrailingBlank()
{
    return dataLine(0x20, QByteArray(16, '\x11')) + " ";
}
} // namespace

// Most replacements keep the address that belongs at their index, such as 0x40 at index 4, so only
// the named fault differs. Count15 and RecordType4 carry checksums that are right for their odd
// headers, so the checksum cannot be what rejects them. PastTheImage would end at 0x15F2 + 16 =
// 5634, beyond 5632. A non-hex digit in the data is reported as a bad line, while one in the
// count, type or address raises the exception.
INSTANTIATE_TEST_SUITE_P(
    Lines, FirmwareBadLine,
    ::testing::Values(
        BadLineCase{"LowerCaseChecksum", 5, lowerChecksum(), 6}, BadLineCase{"BlankLine", 0, "", 1},
        BadLineCase{"TrailingBlank", 2, withTrailingBlank(), 3},
        BadLineCase{"Count15", 4, dataLine(0x40, QByteArray(16, '\x11'), 0x0F), 5},
        BadLineCase{"RecordType4", 4, dataLine(0x40, QByteArray(16, '\x11'), 0x10, 0x04), 5},
        BadLineCase{"EndLineWithCount1", 352, endLine(0x01), 353},
        BadLineCase{"NonHexData", 7, dataLine(0x70, QByteArray(16, '\x11')).replace(20, 1, "G"), 8},
        BadLineCase{"WrongChecksum", 9, dataLine(0x90, QByteArray(16, '\x11')).left(41) + "00", 10},
        BadLineCase{"NoColon", 1, "!" + dataLine(0x10, QByteArray(16, '\x11')).mid(1), 2},
        BadLineCase{"PastTheImage", 351, dataLine(0x15F2, QByteArray(16, '\x11')), 352},
        BadLineCase{"NonHexCount", 3, ":1G" + dataLine(0x30, QByteArray(16, '\x11')).mid(3), 0},
        BadLineCase{"NonHexType", 3, dataLine(0x30, QByteArray(16, '\x11')).replace(8, 1, "Z"), 0},
        BadLineCase{"NonHexEndType", 352, ":000000Z1FF", 0},
        BadLineCase{"NonHexAddressPassingItsChecksum", 6, nonHexAddress(), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FirmwareFile, LinesAfterAnEndLineAreReadAndCounted)
{
    QList<QByteArray> lines = fullLines();
    lines.insert(100, endLine());
    EXPECT_TRUE(load(joinLines(lines)).ok);
    lines[201] = "!" + lines[201].mid(1);
    EXPECT_EQ(load(joinLines(lines)).badLine, 202);
}

TEST_F(FirmwareFile, LowerCaseDigitsOutsideTheChecksumAreAccepted)
{
    QList<QByteArray> lines = fullLines();
    QByteArray l = lines[10];
    lines[10] = l.left(41).toLower() + l.right(2);
    EXPECT_TRUE(load(joinLines(lines)).ok);
}

TEST_F(FirmwareFile, ALineReachingPastTheImageWritesUpToItsLastOffset)
{
    QList<QByteArray> lines = fullLines();
    lines.insert(0, dataLine(0x15F2, QByteArray(16, '\x5A')));
    EXPECT_FALSE(load(joinLines(lines)).ok);
    // The image buffer has one byte beyond the firmware: offsets 5618 to 5632 are 15 bytes. Unlike
    // the blocks and check code, the image keeps what a rejected file wrote.
    EXPECT_EQ(firmware.image().mid(5618), QByteArray(15, '\x5A'));
}

struct IncompleteCase
{
    const char *name;
    QByteArray text;
    int lines; // lines read
};

class FirmwareIncomplete : public FirmwareFile, public ::testing::WithParamInterface<IncompleteCase>
{
};

// Good lines that leave part of the firmware unwritten, or lack the end line,
// would send zeros (or a cut-off image) to a sensor: nothing may come of them.
TEST_P(FirmwareIncomplete, LeavesNothingToSend)
{
    ASSERT_TRUE(load(joinLines(fullLines())).ok);
    const QByteArray code = firmware.LibCheckCode();
    const QByteArray block1 = firmware.block(1).Data;

    const auto result = load(GetParam().text);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.incomplete);
    // No single line is at fault here, so badLine stays 0 and only the incomplete flag tells why
    // the load failed.
    EXPECT_EQ(result.badLine, 0);
    EXPECT_EQ(result.lines, GetParam().lines);
    EXPECT_EQ(firmware.LibCheckCode(), code);
    EXPECT_EQ(firmware.block(1).Data, block1);
}

namespace {
// Index 352 removes the end line; a smaller index leaves a gap of 16 bytes. The 0x22 fill differs
// from the earlier good load.
QList<QByteArray> withoutLine(int index)
{
    QList<QByteArray> lines = fullLines(QByteArray(5632, '\x22'));
    lines.removeAt(index);
    return lines;
}
QList<QByteArray> firstDataLines(int n)
{
    return fullLines(QByteArray(5632, '\x22')).mid(0, n) << endLine();
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareIncomplete,
    ::testing::Values(IncompleteCase{"Empty", "", 0}, IncompleteCase{"EndLineOnly", endLine() + "\r\n", 1},
                      IncompleteCase{"HundredDataLines", joinLines(firstDataLines(100)), 101},
                      IncompleteCase{"NoEndLine", joinLines(withoutLine(352)), 352},
                      IncompleteCase{"GapInTheMiddle", joinLines(withoutLine(200)), 352},
                      // 353 lines, but one address twice and another never.
                      IncompleteCase{"RepeatedAddress",
                                     joinLines(withoutLine(200) << dataLine(0x10, QByteArray(16, '\x22'))),
                                     353}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FirmwareFile, CheckCodeOfALongerFileStopsAtTheFirmwareEnd)
{
    QList<QByteArray> lines = fullLines();
    // The 20 added lines repeat the first 320 bytes, so a sum taken over lines instead of the
    // 5632-byte image would come out too high.
    lines << fullLines().mid(0, 20); // repeated addresses and a second end line
    const auto result = load(joinLines(lines));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.lines, 373);
    EXPECT_EQ(firmware.LibCheckCode(), swappedSum(image()));
}

TEST_F(FirmwareFile, FilesWithoutFirmwareAreRejected)
{
    // Neither content has a line end, so even ten megabytes count as one bad first line. A path
    // that cannot be read as a file throws instead.
    EXPECT_EQ(load(QByteArray(4096, '\0')).badLine, 1);
    EXPECT_EQ(load(QByteArray(10 << 20, 'A')).badLine, 1);
    EXPECT_THROW(firmware.OpenFirmwareFile(dir.filePath("missing.tphe")), EInOutError);
    EXPECT_THROW(firmware.OpenFirmwareFile(dir.path()), EInOutError);
}

// A FIFO would block the reader until someone writes to it: only regular files
// are firmware, found by name or opened by path.
TEST_F(FirmwareFile, OnlyRegularFilesAreFirmware)
{
    if (!TestSupport::kHaveFifos)
        GTEST_SKIP() << TestSupport::kNoFifos;
    const QString fifo = dir.filePath("TPSX.tphe");
    ASSERT_TRUE(TestSupport::makeFifo(fifo));
    // The FIFO matches the name exactly but must be passed over; once a regular file starting with
    // the same name exists, that one is found.
    EXPECT_TRUE(FirmwareLookup::FindFirmwareFile(QStringLiteral("TPSX"), dir.path()).isEmpty());
    writeFile(dir.filePath("TPSX2.tphe"), joinLines(fullLines()));
    EXPECT_EQ(FirmwareLookup::FindFirmwareFile(QStringLiteral("TPSX"), dir.path()),
              dir.filePath("TPSX2.tphe"));
    EXPECT_THROW(firmware.OpenFirmwareFile(fifo), EInOutError);
}

TEST(ShownText, NamesAndRounding)
{
    EXPECT_EQ(ShownText::ExtractFileNameNoExt("a.b.tphe"), "a.b");
    EXPECT_EQ(ShownText::ExtractFileNameNoExt("abc"), "");
    // Ties go to the even neighbour, so 0.5 gives 0 while 1.5 gives 2.
    EXPECT_EQ(ShownText::roundHalfEven(0.5), 0);
    EXPECT_EQ(ShownText::roundHalfEven(1.5), 2);
    EXPECT_EQ(ShownText::roundHalfEven(176.0), 176);
}

// Checksums worked out by hand: every fixture is written by the same writer, so
// only fixed lines can show a fault the writer shares with the loader.
TEST(FirmwareWriter, WriterGivesEachRecordItsChecksum)
{
    EXPECT_EQ(FirmwareWriter::endLine(), ":00000001FF");
    EXPECT_EQ(FirmwareWriter::dataLine(0x20, QByteArray(15, '\0') + '\x25'),
              ":10002000" + QByteArray(30, '0') + "25AB");
    // The count says 15 although 16 bytes follow, and the checksum covers them all: 0x0F + 0x15 +
    // 0xF2 + 0x04 + 0x110 = 0x22A, and 0x100 - 0x2A = 0xD6.
    EXPECT_EQ(FirmwareWriter::hexRecord(0x0F, 0x15F2, 4, QByteArray(16, '\x11')),
              ":0F15F204" + QByteArray(32, '1') + "D6");

    const QList<QByteArray> lines = FirmwareWriter::tpheText(image(), "\n").split('\n');
    ASSERT_EQ(lines.size(), 354); // the last line end leaves an empty piece
    EXPECT_EQ(lines[351], FirmwareWriter::dataLine(0x15F0, image().mid(0x15F0, 16)));
    EXPECT_EQ(lines[352], ":00000001FF");
    EXPECT_EQ(lines[353], "");
}

TEST(ShownText, PathLabelIsShortenedFromThirtyCharacters)
{
    const QString sep = QDir::separator();
    const QString p29 = "/abcdefghij/klmnopq/rst.tphe";
    ASSERT_EQ(p29.size() + 1, 29);
    EXPECT_EQ(ShownText::shortenedPath(p29 + "x"), QDir::toNativeSeparators(p29 + "x"));
    // 30 characters: the first 30 - 13 characters, "...", a separator and the name.
    const QString p30 = "/shop/firmware/ab/TPS315A1.tphe";
    ASSERT_EQ(p30.size(), 31);
    EXPECT_EQ(ShownText::shortenedPath(p30),
              QDir::toNativeSeparators("/shop/firmware/ab") + "..." + sep + "TPS315A1.tphe");
    // This name alone has 30 characters, so 30 - 30 leaves nothing of the folder in front of the
    // dots.
    const QString name30 = "/x/" + QString(25, 'n') + ".tphe";
    EXPECT_EQ(ShownText::shortenedPath(name30), "..." + sep + QString(25, 'n') + ".tphe");
}

// A status text fitted to a width of characters (each one wide here).
struct FitCase
{
    const char *name;
    QString text;
    int width;
    QString shown;
};

// GoogleTest finds this overload by its name and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShownTextFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(ShownTextFit, pathsAndDataLoseTheirMiddleFirst)
{
    const FitCase &c = GetParam();
    const QString shown = ShownText::fitted(c.text, c.width, [](const QString &t) { return int(t.size()); });
    EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
    // Even at width 0 the ellipsis remains, so the limit is never below one character.
    EXPECT_LE(shown.size(), qMax(c.width, 1));
}

// In longestRunFirst, 49 characters must fit 28: the 24 device digits shrink to 9, which leaves
// 34, so the path also gives up 6, from 21 to 15.
INSTANTIATE_TEST_SUITE_P(
    Widths, ShownTextFit,
    ::testing::Values(FitCase{"fitsWhole", QStringLiteral("刷机完成"), 4, QStringLiteral("刷机完成")},
                      // The path keeps more of its end, where the port's own name is.
                      FitCase{"pathLosesItsMiddle",
                              QStringLiteral("/work/main/build/bundle/demo-device连接到设备"), 27,
                              QStringLiteral("/work/…dle/demo-device连接到设备")},
                      // The longest run (the device bytes) goes first; the next only when that is not enough.
                      FitCase{"longestRunFirst",
                              QStringLiteral("/a/b/c/d/e/f/g/h/port连接到 313233343536373839414243"), 28,
                              QStringLiteral("/a/b…f/g/h/port连接到 3132…4243")},
                      FitCase{"shortWordsStayWhole", QStringLiteral("Programming failed: device gone"), 20,
                              QStringLiteral("Programming failed:…")},
                      FitCase{"noRoomAtAll", QStringLiteral("刷机失败"), 0, QStringLiteral("…")}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

TEST(FirmwareImage, GetDataLeavesOutOffsetsPastTheFirmware)
{
    Firmware f;
    // Only offsets 5630 and 5631 lie inside the firmware, so two of the four bytes come back. No
    // file has been loaded, yet reads inside the range still give their full length.
    EXPECT_EQ(f.GetData(5630, 4).size(), 2);
    EXPECT_EQ(f.GetData(10, 0).size(), 0);
    EXPECT_EQ(f.GetData(0, 32).size(), 32);
}
