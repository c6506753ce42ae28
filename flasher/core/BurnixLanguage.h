#pragma once

#include "common/LanguageFile.h"
#include "flasher/core/BurnixTexts.h"

#include <QString>

#include <memory>

// What applying a language means for the flasher's window: the window shows the
// error box, the red status text (versionMismatch) and the captions of section
// Burnix; the texts are already set.
struct BurnixLanguageResult : LanguageResult
{
    BurnixLanguageResult() = default;
    BurnixLanguageResult(LanguageResult result) : LanguageResult(std::move(result)) {}
    // The caption the file gives a control, by its component name; "" keeps the caption.
    QString caption(const QString &componentName) const;
};

namespace BurnixLanguage {

inline const QString kProductVersion = QString::fromLatin1(kBurnixVersion);

// Resets `texts` to the start-up texts, then applies the language last chosen in
// the viewer ("Language" in section System of Carvio.ini beside the flasher);
// only when that is absent or empty, the flasher's own `ownLanguage`.
BurnixLanguageResult LanguageSearch(const QString &programFolder, const QString &ownLanguage,
                                    BurnixTexts &texts);

// Applies "<language>.lng" from `programFolder`. FileMissing leaves `texts` as
// they were; otherwise every message text is set, a missing key giving its default.
BurnixLanguageResult LanguageClick(const QString &programFolder, const QString &language, BurnixTexts &texts);

} // namespace BurnixLanguage
