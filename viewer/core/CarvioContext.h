#pragma once

#include "common/TextTable.h"
#include "viewer/core/CarvioSettings.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TDM;

// Carvio's context, as its main window and tpms-catalog both take it: the
// program's folder and settings file, the settings read once, the message
// texts in the language in force, the catalogue's regions and maker files, and
// the data module with the catalogue database beside the executable. The code
// page is put in force by the caller before, since the settings are read in it.
class CarvioContext : public QObject
{
    Q_OBJECT
public:
    // `programFolder` holds Carvio.ini, the language files and the region
    // folders; `executableName` names the database, "<name>.tpms" in that folder.
    CarvioContext(const QString &programFolder, const QString &settingsPath, const QString &executableName,
                  QObject *parent = nullptr);
    ~CarvioContext() override;

    const QString &programFolder() const { return m_programFolder; }
    const QString &settingsPath() const { return m_settingsPath; }
    const CarvioSettings &settings() const { return m_settings; }
    CarvioTexts &texts() { return m_texts; }
    const CarvioTexts &texts() const { return m_texts; }

    // The data module: the database's connection, the search query and its fields.
    TDM *DM() const { return m_dm; }
    QString databasePath() const;
    // DbPassword, read afresh from the settings file at each call (never shown).
    QString password() const;

    // The languages offered beside the program.
    QStringList languageNames() const;
    // Applies "<language>.lng": the message texts and the search fields'
    // labels. A file that is missing changes nothing.
    LanguageResult applyLanguage(const QString &language);
    // The Language setting applied when it names an offered language exactly
    // (case matters); otherwise nothing is applied (NoneChosen).
    LanguageResult applySavedLanguage();

    // The regions and maker files of the program folder: every folder but the
    // settings' ExcludeDir, every ".CSV" sheet in them; scanned anew at each call.
    const Catalogue &scanCatalogue();
    Catalogue &catalogue() { return m_catalogue; }
    const Catalogue &catalogue() const { return m_catalogue; }
    static QStringList dataExtensions() { return {QStringLiteral(".CSV")}; }

private:
    QString m_programFolder;
    QString m_settingsPath;
    CarvioSettings m_settings;
    CarvioTexts m_texts;
    Catalogue m_catalogue;
    TDM *m_dm = nullptr;
};
