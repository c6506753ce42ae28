// Qt's own texts and the default locale of the language in force: which
// locale a language file stands for, and the translation taken from a
// bundle's own folder before Qt's, checked against Qt's translation files
// read on their own.

#include "common/QtTranslations.h"
#include "common/LanguageFile.h"
#include "tests/support/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

struct LocaleCase
{
    const char *name;
    const char *language; // the file's base name
    QByteArray carvio;    // the lines of section Carvio
    QLocale::Language expected;
};

void PrintTo(const LocaleCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocaleOf : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(LocaleOf, comesFromTheKeyElseTheName)
{
    const LocaleCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(c.language) + QStringLiteral(".lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Carvio]\r\nVer=4.0.7\r\n" + c.carvio);
    file.close();
    EXPECT_EQ(QtTranslations::localeOf(LanguageFile(path), QString::fromUtf8(c.language)).language(),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocaleOf,
    ::testing::Values(LocaleCase{"keyChinese", "Shop", "Locale=zh_CN\r\n", QLocale::Chinese},
                      LocaleCase{"keyEnglish", "Chinese", "Locale=en\r\n", QLocale::English},
                      LocaleCase{"keyTrimmed", "Shop", "Locale=\" de_DE \"\r\n", QLocale::German},
                      LocaleCase{"keyOfNoLocale", "Chinese", "Locale=xx-nothing\r\n", QLocale::C},
                      LocaleCase{"nameInEnglish", "Chinese", {}, QLocale::Chinese},
                      LocaleCase{"nameInAnyCase", "english", {}, QLocale::English},
                      LocaleCase{"nameInItsOwnLanguage", "Deutsch", {}, QLocale::German},
                      LocaleCase{"nameOfNoLanguage", "Shop", {}, QLocale::C},
                      LocaleCase{"emptyKeyGivesTheName", "French", "Locale=\r\n", QLocale::French}),
    [](const ::testing::TestParamInfo<LocaleCase> &info) { return std::string(info.param.name); });

TEST(QtTranslations, builtInTextsAreChineseOfChina)
{
    const QLocale builtIn = QtTranslations::builtInLocale();
    EXPECT_EQ(builtIn.language(), QLocale::Chinese);
    EXPECT_EQ(builtIn.territory(), QLocale::China);
}

TEST(QtTranslations, bundleFolderFirstThenQtsOwn)
{
    const QStringList folders = QtTranslations::folders(QStringLiteral("/shop/tpms"));
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], QStringLiteral("/shop/tpms/translations"));
    EXPECT_EQ(folders[1], QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

// What Qt's own file for `locale` says for a text of its standard buttons,
// read without the code under test.
QString fromQtsFile(const char *qm, const char *context, const char *text)
{
    QTranslator reference;
    if (!reference.load(QString::fromLatin1(qm), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return {};
    return reference.translate(context, text);
}

class QtTranslationsUse : public ::testing::Test
{
protected:
    void SetUp() override { TestSupport::coreApplication("QtTranslationsTest"); }
    void TearDown() override { QtTranslations::use(QLocale::c(), m_dir.path()); }
    QTemporaryDir m_dir;
};

TEST_F(QtTranslationsUse, qtsTextsAndTheDefaultLocaleFollow)
{
    const QString yes = fromQtsFile("qtbase_zh_CN.qm", "QPlatformTheme", "&Yes");
    ASSERT_FALSE(yes.isEmpty()) << "qt6-translations-l10n is not installed";
    ASSERT_NE(yes, QStringLiteral("&Yes"));

    EXPECT_TRUE(QtTranslations::use(QLocale(QLocale::Chinese, QLocale::China), m_dir.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);

    // Qt's own English: no translation, and the one before is gone.
    EXPECT_FALSE(QtTranslations::use(QLocale::c(), m_dir.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    EXPECT_EQ(QLocale().language(), QLocale::C);
}

TEST_F(QtTranslationsUse, bundlesOwnFolderComesFirst)
{
    // A bundle's file, here Qt's German one under the Chinese name, wins over
    // Qt's own folder.
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString german = fromQtsFile("qtbase_de.qm", "QPlatformTheme", "&Yes");
    ASSERT_FALSE(german.isEmpty());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("translations")));
    ASSERT_TRUE(QFile::copy(qtFolder + QStringLiteral("/qtbase_de.qm"),
                            m_dir.filePath(QStringLiteral("translations/qtbase_zh_CN.qm"))));

    EXPECT_TRUE(QtTranslations::use(QLocale(QLocale::Chinese, QLocale::China), m_dir.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), german);
}

TEST_F(QtTranslationsUse, aLanguageWithoutTranslationLeavesQtsEnglish)
{
    // Qt ships no translation for Welsh.
    EXPECT_TRUE(QtTranslations::use(QLocale(QLocale::Chinese, QLocale::China), m_dir.path()));
    EXPECT_FALSE(QtTranslations::use(QLocale(QLocale::Welsh), m_dir.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    EXPECT_EQ(QLocale().language(), QLocale::Welsh);
}

} // namespace
