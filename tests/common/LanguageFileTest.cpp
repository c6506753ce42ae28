/*
 * Checks how a language file is decoded, searched and located. One sample text, kText, serves the
 * first two groups: the encoding tests write it to disk in several encodings and read it back, and
 * the lookup tests query a single UTF-8 copy for sections, keys and defaults. The path tests build
 * a folder of similar names and ask which file belongs to a language. The code page in force is
 * state shared by the whole process, so the encoding tests change it just for their own duration.
 */
#include "common/LanguageFile.h"
#include "common/CodePage.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

// CRLF line ends, as files saved on the shop's machines have them.
const QString kText = QStringLiteral("; shipped texts\r\n"
                                     "[Burnix]\r\n"
                                     "Title=%1\r\n"
                                     "ConnTo=\" 连接到 \"\r\n"
                                     "Empty=\r\n"
                                     "Repeated=first\r\n"
                                     "Repeated=second\r\n"
                                     "  Spaced  =  value with spaces  \r\n"
                                     "[Carvio]\r\n"
                                     "ResFileMiss=%2\r\n");
// These two replace %1 and %2 in kText; being Chinese, they come out wrong if the file is decoded
// with the wrong encoding.
const QString kTitle = QStringLiteral("TPMS 固件刷机");
const QString kResFileMiss = QStringLiteral("资源文件丢失！！");

// Opened without text mode, so the bytes reach the disk unchanged, CRLF included. The ASSERT
// macros need a function returning void; a failure here marks the test as failed but leaves only
// this helper, not its caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Keeps the code page in force for one test and puts the old one back.
class CodePageScope
{
public:
    // The initializer list runs before the body, so the old name is saved before the new one takes
    // its place.
    explicit CodePageScope(const QByteArray &name) : m_old(CodePage::current())
    {
        CodePage::setCurrent(name);
    }
    // Runs on an early return from a failed ASSERT as well, so later tests do not inherit the code
    // page.
    ~CodePageScope() { CodePage::setCurrent(m_old); }

private:
    QByteArray m_old;
};

struct EncodingCase
{
    const char *name;
    QByteArray codePage; // the code page in force while reading
    // Turns the filled-in text into the exact bytes of the file, with a byte order mark where the
    // case wants one.
    std::function<QByteArray(const QString &)> encode;
    QString title;       // what Title holds in that file
    QString resFileMiss; // and ResFileMiss
};

// gtest finds this by argument-dependent lookup and shows the case name in failure messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class LanguageFileEncoding : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(LanguageFileEncoding, ReadsTextsOfEveryEncoding)
{
    const EncodingCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The form of arg() with two strings replaces both markers in one pass, so a percent sign
    // inside the title could not be mistaken for a marker.
    const QString text = kText.arg(c.title, c.resFileMiss);
    const QString path = dir.filePath(QStringLiteral("Lang.lng"));
    writeFile(path, c.encode(text));

    // Has to stand before the file is opened, since the code page in force decides how 8-bit bytes
    // are read. Locals go in reverse order, so the old page returns only after the file object is
    // gone.
    const CodePageScope scope(c.codePage);
    const LanguageFile file(path);
    ASSERT_TRUE(file.loaded());
    EXPECT_EQ(file.readString(QStringLiteral("Burnix"), QStringLiteral("Title")), c.title);
    EXPECT_EQ(file.readString(QStringLiteral("Burnix"), QStringLiteral("Repeated")), QStringLiteral("first"));
    // The last line: a decoder that drops or mangles the tail shows up here.
    EXPECT_EQ(file.readString(QStringLiteral("Carvio"), QStringLiteral("ResFileMiss")), c.resFileMiss);
}

// Writes the mark FF FE and then each 16-bit unit with its low byte first: 固 (U+56FA) becomes FA
// 56 and "T" becomes 54 00. Appending single chars keeps such zero bytes, where appending a C
// string would stop at them.
QByteArray utf16LeWithMark(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar ch : text) {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    return bytes;
}

// GBK is in force for both UTF-8 cases too, so the reader must recognise UTF-8 from the bytes,
// even without a mark. The Big5 case brings its own traditional wording because Big5 has no code
// for simplified characters such as 资.
INSTANTIATE_TEST_SUITE_P(
    Encodings, LanguageFileEncoding,
    testing::Values(
        EncodingCase{"Utf16LeWithMark", "GBK", utf16LeWithMark, kTitle, kResFileMiss},
        EncodingCase{"Utf8WithMark", "GBK", [](const QString &t) { return "\xEF\xBB\xBF" + t.toUtf8(); },
                     kTitle, kResFileMiss},
        EncodingCase{"Utf8WithoutMark", "GBK", [](const QString &t) { return t.toUtf8(); }, kTitle,
                     kResFileMiss},
        EncodingCase{"GbkCodePage", "GBK", [](const QString &t) { return CodePage::fromUnicode(t, "GBK"); },
                     kTitle, kResFileMiss},
        // Another code page in force decides how 8-bit bytes read.
        EncodingCase{"Big5CodePage", "950", [](const QString &t) { return CodePage::fromUnicode(t, "950"); },
                     QStringLiteral("TPMS 韌體燒錄"), QStringLiteral("資源檔案遺失！！")}),
    [](const testing::TestParamInfo<EncodingCase> &info) { return std::string(info.param.name); });

struct LookupCase
{
    const char *name;
    const char *section;
    const char *key;
    // Where the key exists this is mostly "x", a text the file does not hold as a value, so a
    // failed lookup cannot pass for a hit.
    const char *defaultValue;
    QString expected;
};

class LanguageFileLookup : public testing::TestWithParam<LookupCase>
{
protected:
    // gtest calls this once before the first test of the suite, so the cases share one file. That
    // works because they only read it.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        writeFile(s_dir->filePath(QStringLiteral("Lang.lng")), kText.arg(kTitle, kResFileMiss).toUtf8());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and the file in it.
        delete s_dir;
        s_dir = nullptr;
    }
    static QTemporaryDir *s_dir;
};

// A pointer, so that the folder is made and removed with the suite and not during the program's
// static initialization.
QTemporaryDir *LanguageFileLookup::s_dir = nullptr;

TEST_P(LanguageFileLookup, FindsKeysAsTheWindowsReaderDoes)
{
    const LookupCase &c = GetParam();
    const LanguageFile file(s_dir->filePath(QStringLiteral("Lang.lng")));
    EXPECT_EQ(file.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                              QString::fromUtf8(c.defaultValue)),
              c.expected);
}

// A key that is present but empty gives an empty text, not the default; only a missing key or
// section falls back. Blanks around a value are dropped unless quotes enclose them, and then the
// quotes go and the blanks stay.
INSTANTIATE_TEST_SUITE_P(
    Keys, LanguageFileLookup,
    testing::Values(
        LookupCase{"ExactCase", "Burnix", "Title", "x", kTitle},
        LookupCase{"KeyInLowerCase", "Burnix", "title", "x", kTitle},
        LookupCase{"SectionInOtherCase", "BURNIX", "tItLe", "x", kTitle},
        LookupCase{"MissingKeyGivesDefault", "Burnix", "NoSuchKey", "fallback", QStringLiteral("fallback")},
        LookupCase{"MissingSectionGivesDefault", "Nowhere", "Title", "fallback", QStringLiteral("fallback")},
        LookupCase{"EmptyKeyGivesEmptyText", "Burnix", "Empty", "fallback", QString()},
        LookupCase{"FirstOfRepeatedKeysWins", "Burnix", "Repeated", "x", QStringLiteral("first")},
        LookupCase{"QuotesKeepOuterSpaces", "Burnix", "ConnTo", "x", QStringLiteral(" 连接到 ")},
        LookupCase{"SpacesAroundKeyAndValueDropped", "Burnix", "Spaced", "x",
                   QStringLiteral("value with spaces")},
        LookupCase{"KeyOfOtherSectionNotSeen", "Carvio", "Title", "fallback", QStringLiteral("fallback")}),
    [](const testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.name); });

TEST(LanguageFile, MissingFileGivesEveryDefault)
{
    QTemporaryDir dir;
    // The folder exists but the file was never written, so loaded() is false and a lookup still
    // answers with the caller's default.
    const LanguageFile file(dir.filePath(QStringLiteral("Gone.lng")));
    EXPECT_FALSE(file.loaded());
    EXPECT_EQ(file.readString(QStringLiteral("Burnix"), QStringLiteral("Title"), QStringLiteral("d")),
              QStringLiteral("d"));
}

struct PathCase
{
    const char *name;
    QString language;
    QString expectedFile; // file name found in the folder, empty for none
};

class LanguageFilePath : public testing::TestWithParam<PathCase>
{
};

TEST_P(LanguageFilePath, FindsTheLanguageFileInTheFolder)
{
    const PathCase &c = GetParam();
    // Where the file system ignores case, Both.lng and both.lng are one file, and a choice between
    // them cannot be set up.
    if (!TestSupport::kCaseSensitiveNames && std::string_view(c.name) == "ExactNameBeforeOtherCase")
        GTEST_SKIP() << TestSupport::kCaseInsensitiveNames;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Makes prog and, inside it, a directory called Folder.lng: its name fits a language file, but
    // it must not be returned as one.
    QDir(root.path()).mkpath(QStringLiteral("prog/Folder.lng"));
    const QString folder = root.filePath(QStringLiteral("prog"));
    // Lies next to prog, so "../Outside" points to a file that does exist. The empty result
    // therefore shows that the name was refused, not that nothing was found.
    writeFile(root.filePath(QStringLiteral("Outside.lng")), "[Burnix]\n");
    for (const char *name : {"English.lng", "deutsch.LNG", "Both.lng", "both.lng", "Two words.lng"})
        writeFile(QDir(folder).filePath(QString::fromUtf8(name)), "[Burnix]\n");

    const QString path = LanguageFile::pathFor(folder, c.language);
    if (c.expectedFile.isEmpty())
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    else
        EXPECT_EQ(path, QDir(folder).filePath(c.expectedFile));
}

// Case is ignored in the name and in the extension, but an exact match goes first: "both" gives
// both.lng although Both.lng would fit too. The result carries the spelling on disk, as with
// ENGLISH and English.lng.
INSTANTIATE_TEST_SUITE_P(
    Names, LanguageFilePath,
    testing::Values(PathCase{"ExactName", QStringLiteral("English"), QStringLiteral("English.lng")},
                    PathCase{"NameInOtherCase", QStringLiteral("ENGLISH"), QStringLiteral("English.lng")},
                    PathCase{"ExtensionInOtherCase", QStringLiteral("Deutsch"),
                             QStringLiteral("deutsch.LNG")},
                    PathCase{"ExactNameBeforeOtherCase", QStringLiteral("both"), QStringLiteral("both.lng")},
                    PathCase{"NameWithBlank", QStringLiteral("Two words"), QStringLiteral("Two words.lng")},
                    PathCase{"NoSuchLanguage", QStringLiteral("French"), QString()},
                    PathCase{"EmptyName", QString(), QString()},
                    PathCase{"FolderIsNoLanguage", QStringLiteral("Folder"), QString()},
                    PathCase{"NoPathOutOfTheFolder", QStringLiteral("../Outside"), QString()},
                    PathCase{"NoBackslashPath", QStringLiteral("..\\Outside"), QString()}),
    [](const testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

} // namespace
