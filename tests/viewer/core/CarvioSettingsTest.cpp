#include "viewer/core/CarvioSettings.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lists as standard strings, so that a failure prints the entries.
std::vector<std::string> utf8(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// A program folder; `ini` writes its Carvio.ini.
class SettingsFolder : public testing::Test
{
protected:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Carvio.ini")); }
    QString folder() const { return m_dir.path(); }
    void ini(const QByteArray &bytes) { ASSERT_TRUE(TestSupport::writeFile(iniPath(), bytes)); }
    CarvioSettings read() const { return CarvioSettings::read(iniPath(), folder()); }

private:
    QTemporaryDir m_dir;
};

// No file, and a file that has other sections but no System, read the same.
TEST_F(SettingsFolder, MissingFileOrSectionGivesTheDefaults)
{
    for (const QByteArray &content :
         {QByteArray(), QByteArray("[Search]\r\nSel4=1\r\n[Toyota]\r\nCol0=5\r\n")}) {
        if (!content.isNull())
            ini(content);
        const CarvioSettings s = read();
        EXPECT_EQ(s.Welcome.toStdString(), "TPMS Tools  support@tpms-tools.example.com");
        EXPECT_EQ(s.WelcomePage.toStdString(), "https://tpms-tools.example.com/");
        EXPECT_EQ(s.BurnixPath, QDir::toNativeSeparators(folder()) + QDir::separator());
#ifdef Q_OS_WIN
        EXPECT_EQ(s.BurnixExe.toStdString(), "Burnix.exe");
#else
        EXPECT_EQ(s.BurnixExe.toStdString(), "Burnix");
#endif
        EXPECT_EQ(utf8(s.ExcludeDir), (std::vector<std::string>{"image", "Firmware"}));
        EXPECT_TRUE(s.Language.isEmpty());
        // Nothing is built in: without the key there is no password.
        EXPECT_TRUE(s.DbPassword.isEmpty());
    }
}

// The default folder for Burnix ends in exactly one separator, whatever the
// program folder looks like; an empty folder does not become the root.
TEST(CarvioSettings, DefaultBurnixPathEndsInOneSeparator)
{
    const QString sep = QDir::separator();
    const QString missing = QStringLiteral("/no/such/folder/Carvio.ini");
    EXPECT_EQ(CarvioSettings::read(missing, "/opt/shop").BurnixPath,
              QDir::toNativeSeparators("/opt/shop") + sep);
    EXPECT_EQ(CarvioSettings::read(missing, "/opt/shop/").BurnixPath, QDir::toNativeSeparators("/opt/shop/"));
    EXPECT_EQ(CarvioSettings::read(missing, "/").BurnixPath, QDir::toNativeSeparators("/"));
    EXPECT_TRUE(CarvioSettings::read(missing, "").BurnixPath.isEmpty());
}

// Every key from the file, found in any letter case, values as written; reading
// leaves the file as it was.
TEST_F(SettingsFolder, EveryKeyFromTheFile)
{
    const QByteArray content =
        "\xEF\xBB\xBF; shop settings\r\n"
        "[system]\r\n"
        "welcome=Reifen M\xC3\xBCller  0711 123456\r\n"
        "WELCOMEPAGE=file:///opt/shop/welcome.html\r\n"
        "BurnixPath=/opt/flasher\r\n"
        "BurnixExe=Burnix-2\r\n"
        "ExcludeDir=image, Firmware, \"\xE5\x8C\x97\xE7\xBE\x8E \xE5\xB8\x82\xE5\x9C\xBA\",old\r\n"
        "Language=English\r\n"
        "DbPassword=test-only=pass;word #1\r\n"
        "[Search]\r\nSel4=1\r\n";
    ini(content);
    const CarvioSettings s = read();
    EXPECT_EQ(s.Welcome, QString::fromUtf8("Reifen M\xC3\xBCller  0711 123456"));
    EXPECT_EQ(s.WelcomePage.toStdString(), "file:///opt/shop/welcome.html");
    // Taken as written: the hand-off adds the separator when it looks for Burnix.
    EXPECT_EQ(s.BurnixPath.toStdString(), "/opt/flasher");
    EXPECT_EQ(s.BurnixExe.toStdString(), "Burnix-2");
    EXPECT_EQ(utf8(s.ExcludeDir), (std::vector<std::string>{"image", "Firmware", "北美 市场", "old"}));
    EXPECT_EQ(s.Language.toStdString(), "English");
    EXPECT_EQ(s.DbPassword.toStdString(), "test-only=pass;word #1");
    EXPECT_EQ(TestSupport::readFile(iniPath()), content);
}

// Keys present with an empty value give the empty value, not the default: an
// empty ExcludeDir excludes nothing.
TEST_F(SettingsFolder, EmptyValuesStayEmpty)
{
    ini("[System]\nWelcome=\nWelcomePage=\nBurnixPath=\nBurnixExe=\n"
        "ExcludeDir=\nLanguage=\"\"\nDbPassword=\n");
    const CarvioSettings s = read();
    EXPECT_TRUE(s.Welcome.isEmpty());
    EXPECT_TRUE(s.WelcomePage.isEmpty());
    EXPECT_TRUE(s.BurnixPath.isEmpty());
    EXPECT_TRUE(s.BurnixExe.isEmpty());
    EXPECT_TRUE(s.ExcludeDir.isEmpty());
    EXPECT_TRUE(s.Language.isEmpty());
    EXPECT_TRUE(s.DbPassword.isEmpty());
}

// Quotes around a whole value keep its blanks (and are removed before the
// comma text is read, so a quoted ExcludeDir splits at its blanks); a value is
// read up to 2047 characters, never ending in half a surrogate pair.
TEST_F(SettingsFolder, QuotedAndVeryLongValues)
{
    const QByteArray emoji = "\xF0\x9F\x9A\x97"; // one character, two UTF-16 units
    ini("[System]\r\n"
        "Welcome=\"  Reifen  \"\r\n"
        "ExcludeDir=\"North America\"\r\n"
        "DbPassword=\" spaced \"\r\n"
        "WelcomePage=" +
        QByteArray(3000, 'w') +
        "\r\n"
        "Language=" +
        QByteArray(2046, 'l') + emoji + "tail\r\n");
    const CarvioSettings s = read();
    EXPECT_EQ(s.Welcome.toStdString(), "  Reifen  ");
    EXPECT_EQ(utf8(s.ExcludeDir), (std::vector<std::string>{"North", "America"}));
    EXPECT_EQ(s.DbPassword.toStdString(), " spaced ");
    EXPECT_EQ(s.WelcomePage, QString(2047, u'w'));
    EXPECT_EQ(s.Language, QString(2046, u'l'));
}

struct CommaCase
{
    const char *name;
    const char *text;
    std::vector<std::string> entries;
};

void PrintTo(const CommaCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommaText : public testing::TestWithParam<CommaCase>
{
};

TEST_P(CommaText, SplitsIntoEntries)
{
    EXPECT_EQ(utf8(CarvioSettings::commaText(QString::fromUtf8(GetParam().text))), GetParam().entries);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CommaText, testing::Values(
    CommaCase{"Commas",                     "image,Firmware",              {"image", "Firmware"}},
    CommaCase{"BlankAfterComma",            "image, Firmware",             {"image", "Firmware"}},
    CommaCase{"BlanksAndTabsAround",        " \timage ,  Firmware\t ",     {"image", "Firmware"}},
    CommaCase{"QuotedBlank",                "\"North America\",image",     {"North America", "image"}},
    CommaCase{"UnquotedBlankSeparates",     "North America,image",         {"North", "America", "image"}},
    CommaCase{"RunOfBlanks",                "a    b",                      {"a", "b"}},
    CommaCase{"QuotedComma",                "\"a,b\",c",                   {"a,b", "c"}},
    CommaCase{"DoubledQuoteIsOneQuote",     "\"say \"\"hi\"\"\",x",        {"say \"hi\"", "x"}},
    CommaCase{"QuoteInsideAnEntryIsKept",   "ab\"cd,e",                    {"ab\"cd", "e"}},
    CommaCase{"TextAfterClosingQuote",      "\"ab\"cd",                    {"ab", "cd"}},
    CommaCase{"UnclosedQuoteRunsToTheEnd",  "x,\"open, end",               {"x", "open, end"}},
    CommaCase{"EmptyEntriesDropped",        ",,a,,b,",                     {"a", "b"}},
    CommaCase{"EmptyQuotesDropped",         "\"\",a, \"\"",                {"a"}},
    CommaCase{"WideBlankBelongsToTheEntry", "北美\xE3\x80\x80市场,image",  {"北美\xE3\x80\x80市场", "image"}},
    CommaCase{"OnlyBlanksAndCommas",        " , ,\t",                      {}},
    CommaCase{"Empty",                      "",                            {}}
), [](const testing::TestParamInfo<CommaCase> &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
