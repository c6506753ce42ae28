#include "flasher/core/BurnixLanguage.h"

#include "common/ProgramSettings.h"

namespace {

const QString kSection = QStringLiteral("Burnix");

} // namespace

QString BurnixLanguageResult::caption(const QString &componentName) const
{
    return LanguageResult::caption(kSection, componentName);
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
    return applyLanguage(programFolder, language, kSection, kProductVersion, texts, BurnixText::Title,
                         BurnixText::ResFileInva);
}

} // namespace BurnixLanguage
