#pragma once

#include "viewer/core/CarvioSettings.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/core/Catalogue.h"
#include "viewer/core/CatalogueDatabase.h"

#include <QString>
#include <QTextStream>

#include <array>
#include <cstdio>

// Carvio as a command-line session: the settings, code page and language of the
// folder given with --dir, as Carvio's main window takes them at its start, and
// the catalogue scan it makes once shown.
class CatalogSession
{
public:
    explicit CatalogSession(const QString &dir);

    const QString &folder() const { return m_folder; }
    // Carvio.ini in the folder, in any letter case; the exact name when there is none.
    const QString &settingsPath() const { return m_settingsPath; }
    const CarvioSettings &settings() const { return m_settings; }
    const CarvioTexts &texts() const { return m_texts; }
    // The search result's column titles: built in, or from the language in force.
    const std::array<QString, CatalogueSql::kFieldCount> &displayLabels() const { return m_labels; }

    // The regions and maker files, scanned on first use; the folders and sheets
    // whose names read in no way are said on standard error then.
    const Catalogue &catalogue();
    // One line on standard error for each of these paths (Catalogue::passedOver).
    void reportPassedOver(const QStringList &paths);

    QTextStream out{stdout};
    QTextStream err{stderr};

private:
    QString m_folder; // absolute, without a final separator, as Carvio's own folder
    QString m_settingsPath;
    CarvioSettings m_settings;
    CarvioTexts m_texts;
    std::array<QString, CatalogueSql::kFieldCount> m_labels;
    Catalogue m_catalogue;
    bool m_scanned = false;
};
