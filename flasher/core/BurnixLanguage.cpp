#include "BurnixLanguage.h"

#include "DirListing.h"
#include "IniFile.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Burnix");

void readText(const LanguageFile &file, const BurnixTextEntry &e, BurnixTexts &texts)
{
    texts.set(e.id, file.readString(QString::fromLatin1(e.section), QString::fromLatin1(e.key),
                                    QString::fromUtf16(e.ifMissing)));
}

const BurnixTextEntry &entryOf(BurnixText id)
{
    const auto &table = burnixTextTable();
    return *std::find_if(table.begin(), table.end(), [id](const BurnixTextEntry &e) { return e.id == id; });
}

} // namespace

QString BurnixLanguageResult::caption(const QString &componentName) const
{
    if (!file || componentName.isEmpty())
        return {};
    return file->readString(kSection, componentName);
}

namespace BurnixLanguage {

BurnixLanguageResult LanguageSearch(const QString &programFolder, const QString &ownLanguage,
                                    BurnixTexts &texts)
{
    texts = BurnixTexts();

    // The viewer's choice wins whenever it names a language, even one whose file
    // is missing: the flasher follows the viewer rather than hiding the problem.
    QString language;
    const QString carvioIni = DirListing::findFile(programFolder, QStringLiteral("Carvio.ini"));
    if (!carvioIni.isEmpty())
        language = IniFile(carvioIni).readString(QStringLiteral("System"), QStringLiteral("Language"));
    if (language.isEmpty())
        language = ownLanguage;
    if (language.isEmpty())
        return {};
    return LanguageClick(programFolder, language, texts);
}

BurnixLanguageResult LanguageClick(const QString &programFolder, const QString &language, BurnixTexts &texts)
{
    BurnixLanguageResult result;
    const QString path = LanguageFile::pathFor(programFolder, language);
    if (path.isEmpty()) {
        result.status = BurnixLanguageResult::Status::FileMissing;
        return result;
    }

    // A file that exists but cannot be read applies like an empty one: defaults
    // everywhere and the version warning, as the Windows profile reader behaves.
    result.file = std::make_shared<LanguageFile>(path);
    const LanguageFile &file = *result.file;
    result.status = BurnixLanguageResult::Status::Applied;

    readText(file, entryOf(BurnixText::ResFileInva), texts);
    result.versionMismatch = file.readString(kSection, QStringLiteral("Ver")) != kProductVersion;
    readText(file, entryOf(BurnixText::Title), texts);
    result.title = texts[BurnixText::Title];

    // The table lists the rest in the order the file is read.
    for (const BurnixTextEntry &e : burnixTextTable()) {
        if (e.id != BurnixText::Title && e.id != BurnixText::ResFileInva)
            readText(file, e, texts);
    }
    return result;
}

} // namespace BurnixLanguage
