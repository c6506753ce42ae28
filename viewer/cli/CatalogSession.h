#pragma once

#include "viewer/core/CarvioContext.h"

#include <QString>
#include <QTextStream>

#include <cstdio>
#include <memory>

// Carvio as a command-line session: the context of the folder given with
// --dir (its settings, code page and language, as Carvio's main window takes
// them at its start), the catalogue scan Carvio makes once shown, and the
// tool's own streams.
class CatalogSession
{
public:
    explicit CatalogSession(const QString &dir);
    ~CatalogSession();

    CarvioContext &context() { return *m_context; }
    const CarvioContext &context() const { return *m_context; }
    // The folder, absolute, without a final separator, as Carvio's own folder.
    const QString &folder() const { return m_context->programFolder(); }
    // Carvio.ini in the folder, in any letter case; the exact name when there is none.
    const QString &settingsPath() const { return m_context->settingsPath(); }
    const CarvioSettings &settings() const { return m_context->settings(); }
    const CarvioTexts &texts() const { return m_context->texts(); }
    // The search result's column titles: built in, or from the language in force.
    QStringList displayLabels() const;

    // The regions and maker files, scanned on first use; the folders and sheets
    // whose names read in no way are said on standard error then.
    const Catalogue &catalogue();
    // One line on standard error for each of these paths (Catalogue::passedOver).
    void reportPassedOver(const QStringList &paths);

    QTextStream out{stdout};
    QTextStream err{stderr};

private:
    std::unique_ptr<CarvioContext> m_context;
    bool m_scanned = false;
};
