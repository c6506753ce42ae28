/*
 * Checks how language files are listed and loaded, first with small files in a temporary folder,
 * then with the shipped English and Chinese files against the built-in tables. LanguageClick takes
 * a folder, a language name and the texts it fills; its result carries the status, the version
 * mismatch and the main title, and is passed on to conditionItems. The shipped-file tests both go
 * through shippedKeys, which loads one language and pairs the file's text for each table entry
 * with the built-in one.
 */
#include "viewer/core/CarvioLanguage.h"

#include "common/DataMath.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using Status = LanguageResult::Status;

QString assetsDir()
{
    return QStringLiteral(TPMS_ASSETS_DIR);
}

class CarvioLanguageTest : public testing::Test
{
protected:
    void write(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(TestSupport::writeFile(m_dir.filePath(name), bytes));
    }

    QTemporaryDir m_dir;
    CarvioTexts m_texts;
};

TEST_F(CarvioLanguageTest, OffersTheFirstTwelveLanguageFilesInListingOrder)
{
    // Letter case of the ending does not matter, d.lng.lng comes out as d, and e.txt and f.lngx
    // are not offered.
    for (const char *name : {"b.lng", "A.LNG", "c.Lng", "d.lng.lng", "e.txt", "f.lngx", ".lng"})
        write(QString::fromLatin1(name), "[Carvio]\n");
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.lng"));
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.lng"))).constData(), 0600), 0);
#endif
    EXPECT_EQ(CarvioLanguage::languageNames(m_dir.path()),
              (QStringList{QString(), u"A"_qs, u"b"_qs, u"c"_qs, u"d"_qs}));

    // Twenty more names exceed the limit: the five already listed, the empty one included, and L00
    // to L06 make 12, so L06 is last.
    for (int i = 0; i < 20; ++i)
        write(QStringLiteral("L%1.lng").arg(i, 2, 10, QChar(u'0')), "[Carvio]\n");
    const QStringList names = CarvioLanguage::languageNames(m_dir.path());
    ASSERT_EQ(names.size(), CarvioLanguage::kMaxLanguages);
    EXPECT_EQ(names.back(), u"L06"_qs);
    EXPECT_TRUE(CarvioLanguage::languageNames(m_dir.filePath(u"missing"_qs)).isEmpty());
}

TEST_F(CarvioLanguageTest, AppliesTitleTwiceTheMessagesAndTheConditionItems)
{
    // The lower-case section is still found. IDTxt is present but empty and gives an empty text,
    // while ResFileInva is absent and gives its default. The empty item between the two commas is
    // kept, and the blank after b goes.
    write(u"Test.lng"_qs, "[carvio]\nVer=4.0.7\nTitle=Lookup\nWriteTxt=Write\nIDTxt=\n"
                          "[CarvioSearch]\nChkGupSearchConditionItem=a,,b \n");
    const LanguageResult result = CarvioLanguage::LanguageClick(m_dir.path(), u"Test"_qs, m_texts);
    ASSERT_EQ(result.status, Status::Applied);
    EXPECT_FALSE(result.versionMismatch);
    EXPECT_EQ(result.title, u"Lookup"_qs);
    EXPECT_EQ(m_texts[CarvioText::SearchTitle], u"Lookup"_qs);
    EXPECT_EQ(m_texts[CarvioText::WriteTxt], u"Write"_qs);
    EXPECT_EQ(m_texts[CarvioText::IDTxt], QString());
    EXPECT_EQ(m_texts[CarvioText::ResFileInva], u"资源文件不正确！！或者版本不正确！"_qs);
    EXPECT_EQ(CarvioLanguage::conditionItems(result), (QStringList{u"a"_qs, QString(), u"b"_qs}));

    // Without Title the two captions take their two defaults.
    write(u"Bare.lng"_qs, "[Carvio]\nVer=4.0.6\n");
    // The same m_texts is loaded again, so WriteTxt has to go back from Write to its default
    // instead of keeping the earlier file's text. A different Ver is reported but does not stop
    // the load from setting the texts.
    const LanguageResult bare = CarvioLanguage::LanguageClick(m_dir.path(), u"Bare"_qs, m_texts);
    EXPECT_TRUE(bare.versionMismatch);
    EXPECT_EQ(bare.title, u"TPMS 查询系统"_qs);
    EXPECT_EQ(m_texts[CarvioText::SearchTitle], u"数据检索查询"_qs);
    EXPECT_EQ(m_texts[CarvioText::WriteTxt], u"写入"_qs);
    EXPECT_TRUE(CarvioLanguage::conditionItems(bare).isEmpty());

    // A text set by hand shows that a load without a file leaves it alone instead of resetting it
    // to the default.
    m_texts.set(CarvioText::ResFileMiss, u"Language file missing!"_qs);
    EXPECT_EQ(CarvioLanguage::LanguageClick(m_dir.path(), u"Gone"_qs, m_texts).status, Status::FileMissing);
    EXPECT_EQ(m_texts[CarvioText::ResFileMiss], u"Language file missing!"_qs);
}

// Every key the viewer looks up, with the text the shipped file gives it.
struct ShippedKey
{
    QString section;
    QString key;
    QString text;
    QString builtIn;
};

std::vector<ShippedKey> shippedKeys(const QString &language)
{
    CarvioTexts texts;
    const LanguageResult result = CarvioLanguage::LanguageClick(assetsDir(), language, texts);
    // ASSERT cannot be used in a function that returns a value, hence EXPECT; without a file the
    // callers get an empty list.
    EXPECT_EQ(result.status, Status::Applied) << language.toStdString();
    EXPECT_FALSE(result.versionMismatch) << language.toStdString();
    std::vector<ShippedKey> keys;
    if (!result.file)
        return keys;
    for (const CarvioTextEntry &e : carvioTextTable()) {
        const QString section = QString::fromLatin1(e.section);
        const QString key = QString::fromLatin1(e.key);
        // ResFileInva is empty at start-up, so its text for a missing key is the one to compare
        // with. The fallback passed to readString tells an absent key from an empty one.
        keys.push_back({section, key, result.file->readString(section, key, u"<missing>"_qs),
                        QString::fromUtf16(e.id == CarvioText::ResFileInva ? e.ifMissing : e.startup)});
    }
    for (const ControlCaption &c : carvioControlCaptions()) {
        const QString section = QString::fromLatin1(c.section);
        const QString key = QString::fromLatin1(c.name);
        keys.push_back({section, key, result.file->readString(section, key, u"<missing>"_qs),
                        QString::fromUtf16(c.caption)});
    }
    return keys;
}

bool isSeparator(const ShippedKey &k)
{
    return k.builtIn == u"-"_qs;
}

TEST(ShippedLanguages, EnglishHasEveryViewerKeyInEnglish)
{
    for (const ShippedKey &k : shippedKeys(u"English"_qs)) {
        const std::string where = (k.section + u'/' + k.key).toStdString();
        EXPECT_NE(k.text, u"<missing>"_qs) << where;
        // Separators stay separators: an empty text keeps them.
        EXPECT_EQ(k.text.isEmpty(), isSeparator(k)) << where;
        // ASSERT stops at the first non-ASCII character instead of reporting each one in the text.
        for (QChar c : k.text)
            ASSERT_LT(c.unicode(), 0x80) << where;
    }
}

TEST(ShippedLanguages, ChineseGivesBackTheBuiltInTexts)
{
    for (const ShippedKey &k : shippedKeys(u"Chinese"_qs)) {
        const std::string where = (k.section + u'/' + k.key).toStdString();
        if (k.key == u"Title"_qs) {
            // One key for two captions: left out, so each takes its own default.
            EXPECT_EQ(k.text, u"<missing>"_qs);
            continue;
        }
        EXPECT_EQ(k.text, isSeparator(k) ? QString() : k.builtIn) << where;
    }
    CarvioTexts texts;
    const LanguageResult result = CarvioLanguage::LanguageClick(assetsDir(), u"Chinese"_qs, texts);
    EXPECT_EQ(CarvioLanguage::conditionItems(result).size(), 8);
    EXPECT_EQ(texts[CarvioText::SearchTitle], u"数据检索查询"_qs);
}

} // namespace
