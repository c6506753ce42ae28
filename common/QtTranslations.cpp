#include "common/QtTranslations.h"

#include "common/LanguageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// Qt's translation of its own widgets; the programs use no other Qt module's texts.
const QString kCatalogue = QStringLiteral("qtbase");

QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

QLocale localeNamed(const QString &language)
{
    const QString name = language.trimmed();
    if (name.isEmpty())
        return QLocale::c();
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto lang = static_cast<QLocale::Language>(l);
        const QLocale locale(lang);
        if (locale.language() != lang) // a language Qt has no data for
            continue;
        if (name.compare(QLocale::languageToString(lang), Qt::CaseInsensitive) == 0 ||
            name.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return locale;
    }
    return QLocale::c();
}

} // namespace

namespace QtTranslations {

QLocale builtInLocale()
{
    return QLocale(QLocale::Chinese, QLocale::China);
}

QLocale localeOf(const LanguageFile &file, const QString &language)
{
    // Shared by both programs, as the language file's own messages are.
    const QString name = file.readString(QStringLiteral("Carvio"), QStringLiteral("Locale")).trimmed();
    if (!name.isEmpty())
        return QLocale(name);
    return localeNamed(language);
}

QStringList folders(const QString &programFolder)
{
    QStringList list{QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("translations")))};
    // A bundle's qt.conf may make Qt's own folder the same one.
    if (const QString qt = QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        !qt.isEmpty() && !list.contains(qt))
        list << qt;
    return list;
}

bool use(const QLocale &locale, const QString &programFolder)
{
    // No worker of these programs reads the default locale, so it may change
    // while one runs.
    QLocale::setDefault(locale);
    QPointer<QTranslator> &current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
    }
    if (locale.language() == QLocale::C)
        return false;
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : folders(programFolder)) {
        if (translator->load(locale, kCatalogue, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            current = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace QtTranslations
