/*
 * Finds the language files by extension, applies a chosen one through the shared applyLanguage
 * with Carvio's own name, version and text ids, and reads the search conditions from the result.
 */
#include "viewer/core/CarvioLanguage.h"

#include "common/DataMath.h"
#include "common/DirListing.h"
#include "viewer/core/CarvioVersion.h"

namespace CarvioLanguage {

QStringList languageNames(const QString &programFolder)
{
    QStringList names;
    for (const QFileInfo &entry : DirListing::entries(programFolder, DirListing::Kind::Files)) {
        const QString name = entry.fileName();
        // In "a.lng.lng" the last dot is at 5, but ".lng" first occurs at 1, so the name is "a";
        // that search minds case, so "a.LNG.lng" gives "a.LNG".
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0 || name.mid(dot).compare(QLatin1String(".LNG"), Qt::CaseInsensitive) != 0)
            continue;
        // The name up to the first place the extension occurs in it.
        names << name.left(name.indexOf(name.mid(dot)));
        // Counted after the extension test, so other files use up no places.
        if (names.size() == kMaxLanguages)
            break;
    }
    return names;
}

LanguageResult LanguageClick(const QString &programFolder, const QString &language, CarvioTexts &texts)
{
    return applyLanguage(programFolder, language, QStringLiteral("Carvio"),
                         QString::fromLatin1(Carvio::kProductVersion), texts, CarvioText::Title,
                         CarvioText::ResFileInva);
}

QStringList conditionItems(const LanguageResult &result)
{
    const QString text = result.caption(kSearchSection, QStringLiteral("ChkGupSearchConditionItem"));
    return text.isEmpty() ? QStringList() : DataMath::SplitText(text, QStringLiteral(","));
}

} // namespace CarvioLanguage
