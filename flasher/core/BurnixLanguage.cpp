#include "flasher/core/BurnixLanguage.h"

#include "common/ProgramSettings.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Burnix");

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
    QString language = ProgramSettings::language(ProgramSettings::viewerSettingsIn(programFolder));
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

    texts.readFrom(file, BurnixText::ResFileInva);
    result.versionMismatch = file.readString(kSection, QStringLiteral("Ver")) != kProductVersion;
    texts.readFrom(file, BurnixText::Title);
    result.title = texts[BurnixText::Title];

    // The table lists the rest in the order the file is read.
    for (const BurnixTextEntry &e : burnixTextTable()) {
        if (e.id != BurnixText::Title && e.id != BurnixText::ResFileInva)
            texts.readFrom(file, e.id);
    }
    return result;
}

} // namespace BurnixLanguage
