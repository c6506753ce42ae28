// Language files: any file applies through the routine both programs use, every
// text then being what the file gives or its missing-key text; a language name
// never leads outside the program folder.

#include "FuzzSupport.h"

#include "common/LanguageFile.h"
#include "common/TextTable.h"
#include "flasher/core/BurnixLanguage.h"
#include "flasher/core/BurnixTexts.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzz::bytes(data, size);
    static const QString folder = [] {
        QDir(fuzz::scratchFolder()).mkpath(QStringLiteral("program"));
        return fuzz::scratchFolder() + QStringLiteral("/program");
    }();
    fuzz::scratchFile(QStringLiteral("program/Fuzz.lng"), content);

    // The language as the settings may spell it.
    static const QString spellings[] = {QStringLiteral("Fuzz"), QStringLiteral("fuzz"),
                                        QStringLiteral("FUZZ")};
    BurnixTexts texts;
    const LanguageResult result =
        applyLanguage(folder, spellings[size % 3], QStringLiteral("Burnix"), BurnixLanguage::kProductVersion,
                      texts, BurnixText::Title, BurnixText::ResFileInva);
    FUZZ_CHECK(result.status == LanguageResult::Status::Applied);
    FUZZ_CHECK(result.file && result.file->loaded());
    const LanguageFile &file = *result.file;
    FUZZ_CHECK(result.title == texts[BurnixText::Title]);
    FUZZ_CHECK(result.versionMismatch == (file.readString(QStringLiteral("Burnix"), QStringLiteral("Ver")) !=
                                          BurnixLanguage::kProductVersion));
    for (const BurnixTextEntry &e : texts.entries()) {
        const QString expected = file.readString(QString::fromLatin1(e.section), QString::fromLatin1(e.key),
                                                 QString::fromUtf16(e.ifMissing));
        FUZZ_CHECK(texts[e.id] == expected);
        // Whatever a translator wrote, formatting a message with it ends.
        texts.format(e.id, QStringLiteral("7"));
        texts.format(e.id, QStringList{QStringLiteral("%s"), QStringLiteral("1")});
    }
    result.caption(QStringLiteral("Burnix"), QStringLiteral("RBB_ConnCom"));

    // The first line as a language name: found only inside the folder.
    const QString name = QString::fromUtf8(content.left(content.indexOf('\n'))).left(64);
    const QString path = LanguageFile::pathFor(folder, name);
    FUZZ_CHECK(path.isEmpty() || QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath());
    return 0;
}
