#pragma once

#include "common/TextTable.h"
#include "viewer/core/CarvioTexts.h"

#include <QString>
#include <QStringList>

// Carvio's languages: the .lng files beside the program, offered in the language
// menu, and what choosing one sets.
namespace CarvioLanguage {

constexpr int kMaxLanguages = 12;

// Language-file sections of the viewer's windows.
inline const QString kMenuSection = QStringLiteral("CarvioMDIMenu");
inline const QString kMenuHintSection = QStringLiteral("CarvioMDIMenuHint");
inline const QString kToolSection = QStringLiteral("CarvioMDITool");
inline const QString kToolHintSection = QStringLiteral("CarvioMDIToolHint");
inline const QString kSearchSection = QStringLiteral("CarvioSearch");

// The languages offered: the regular files of `programFolder` whose extension in
// upper case is ".LNG", in listing order, at most 12; each named by the file name
// up to the extension.
QStringList languageNames(const QString &programFolder);

// Applies "<language>.lng" from `programFolder` to `texts`: FileMissing changes
// nothing; otherwise the version check against Carvio's product version, the
// main window's title (`title`) and every message text, a missing key giving its
// default. The result's caption() reads the windows' sections.
LanguageResult LanguageClick(const QString &programFolder, const QString &language, CarvioTexts &texts);

// The search conditions a file lists in ChkGupSearchConditionItem, cut at every
// "," (empty pieces kept); empty when the key is missing or empty.
QStringList conditionItems(const LanguageResult &result);

} // namespace CarvioLanguage
