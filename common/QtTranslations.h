#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class LanguageFile;

// Qt's own texts (standard buttons, file dialogs, their questions) and the
// dates of the windows, in the language in force. The language files carry
// only the programs' texts; Qt's come from its translation files.
namespace QtTranslations {

// The locale of the built-in texts, in force while no language file is.
QLocale builtInLocale();

// The locale a language file stands for: its key Locale in section Carvio
// (a locale name such as "zh_CN" or "en"; one Qt does not know gives Qt's
// own English), else the language's name as Qt names that language, in
// English or in the language itself ("Chinese" gives zh_CN, "English" en_US,
// "Deutsch" de_DE); a name of no language gives Qt's own English.
QLocale localeOf(const LanguageFile &file, const QString &language);

// Where Qt's translation files are looked for, in this order: the folder
// "translations" beside the program (a bundle's own), then Qt's own folder.
QStringList folders(const QString &programFolder);

// Puts `locale` in force for the whole program: the default locale, which the
// dates follow, and Qt's translation of its own texts for that language in
// place of the one before (none for Qt's own English). False when no
// translation file was found for the locale: Qt's texts are then in English.
bool use(const QLocale &locale, const QString &programFolder);

} // namespace QtTranslations
