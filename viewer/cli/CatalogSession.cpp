#include "viewer/cli/CatalogSession.h"

#include "common/CodePage.h"
#include "common/PlainText.h"
#include "common/ProgramSettings.h"
#include "viewer/core/CarvioLanguage.h"

#include <QDir>
#include <QScopeGuard>

CatalogSession::CatalogSession(const QString &dir) : m_folder(QDir(dir).absolutePath())
{
    m_settingsPath = ProgramSettings::viewerSettingsIn(m_folder);
    if (m_settingsPath.isEmpty())
        m_settingsPath = QDir(m_folder).filePath(QStringLiteral("Carvio.ini"));
    const ProgramSettings::CodePageSetting codePage = ProgramSettings::useCodePageOf(m_settingsPath);
    m_settings = CarvioSettings::read(m_settingsPath, m_folder);
    // Said once on standard error, in the language in force.
    const auto sayCodePage = qScopeGuard([this, codePage] {
        if (!codePage.unknown.isEmpty())
            err << m_texts.format(CarvioText::CodePageTxt,
                                  QStringList{codePage.unknown, QString::fromLatin1(codePage.inForce)})
                << Qt::endl;
    });
    const auto fields = CatalogueSql::fields();
    for (size_t i = 0; i < fields.size(); ++i)
        m_labels[i] = QString::fromUtf16(fields[i].label);

    // A setting that names no offered language (exact case, among the first
    // twelve) applies nothing and says nothing.
    if (m_settings.Language.isEmpty() ||
        !CarvioLanguage::languageNames(m_folder).contains(m_settings.Language, Qt::CaseSensitive))
        return;
    const LanguageResult language = CarvioLanguage::LanguageClick(m_folder, m_settings.Language, m_texts);
    if (language.status != LanguageResult::Status::Applied)
        return;
    // The file is applied all the same.
    if (language.versionMismatch)
        err << m_texts[CarvioText::ResFileInva] << Qt::endl;
    // The search window takes a field's title from the file only when it is not empty.
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString label =
            language.caption(CarvioLanguage::kSearchSection, QLatin1String(fields[i].component));
        if (!label.isEmpty())
            m_labels[i] = label;
    }
}

const Catalogue &CatalogSession::catalogue()
{
    if (!m_scanned) {
        m_catalogue.SearDirCreat(m_folder, m_settings.ExcludeDir, {QStringLiteral(".CSV")});
        m_scanned = true;
        reportPassedOver(m_catalogue.passedOver());
    }
    return m_catalogue;
}

void CatalogSession::reportPassedOver(const QStringList &paths)
{
    // Named from the catalogue's folder, as the navigator names regions.
    const QString root = QDir::toNativeSeparators(m_folder) + QDir::separator();
    for (QString path : paths) {
        path = QDir::toNativeSeparators(path);
        if (path.startsWith(root))
            path.remove(0, root.size());
        err << QStringLiteral("tpms-catalog: passed over '%1': its name reads neither as UTF-8 nor in code "
                              "page %2")
                   .arg(PlainText::escaped(path), QString::fromLatin1(CodePage::current()))
            << Qt::endl;
    }
}
