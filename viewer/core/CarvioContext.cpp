/*
 * Ties the settings, message texts, catalogue and data module to one program folder. The settings
 * are read once, at construction, and the saved language and excluded folders come from that copy.
 * The database path and password are instead asked of the data module at each call.
 */
#include "viewer/core/CarvioContext.h"

#include "viewer/core/CarvioLanguage.h"
#include "viewer/core/TDM.h"

#include <QDir>

CarvioContext::CarvioContext(const QString &programFolder, const QString &settingsPath,
                             const QString &executableName, QObject *parent)
    : QObject(parent), m_programFolder(programFolder), m_settingsPath(settingsPath),
      m_settings(CarvioSettings::read(settingsPath, programFolder))
{
    // As a child object it is deleted by QObject's destructor, after this class's own members are
    // gone.
    m_dm = new TDM(m_settingsPath, QDir(m_programFolder).filePath(executableName), this);
}

CarvioContext::~CarvioContext() = default;

QString CarvioContext::databasePath() const
{
    return m_dm->databasePath();
}

QString CarvioContext::password() const
{
    return m_dm->password();
}

QStringList CarvioContext::languageNames() const
{
    return CarvioLanguage::languageNames(m_programFolder);
}

LanguageResult CarvioContext::applyLanguage(const QString &language)
{
    LanguageResult result = CarvioLanguage::LanguageClick(m_programFolder, language, m_texts);
    m_dm->applyLanguage(result);
    return result;
}

LanguageResult CarvioContext::applySavedLanguage()
{
    const QString &language = m_settings.Language;
    // languageNames() stops at twelve, so a saved language listed beyond that is not applied
    // either.
    if (language.isEmpty() || !languageNames().contains(language, Qt::CaseSensitive))
        return {};
    return applyLanguage(language);
}

const Catalogue &CarvioContext::scanCatalogue()
{
    m_catalogue.SearDirCreat(m_programFolder, m_settings.ExcludeDir, dataExtensions());
    return m_catalogue;
}
