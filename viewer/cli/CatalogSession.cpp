#include "viewer/cli/CatalogSession.h"

#include "common/CodePage.h"
#include "common/PlainText.h"
#include "common/ProgramSettings.h"
#include "viewer/core/TDM.h"

#include <QDir>
#include <QScopeGuard>

CatalogSession::CatalogSession(const QString &dir)
{
    const QString folder = QDir(dir).absolutePath();
    QString settingsPath = ProgramSettings::viewerSettingsIn(folder);
    if (settingsPath.isEmpty())
        settingsPath = QDir(folder).filePath(QStringLiteral("Carvio.ini"));
    // The settings are read in the code page they name.
    const ProgramSettings::CodePageSetting codePage = ProgramSettings::useCodePageOf(settingsPath);
    // The database Carvio beside its executable in the folder would use.
    m_context = std::make_unique<CarvioContext>(folder, settingsPath, QStringLiteral("Carvio"));
    // Said once on standard error, in the language in force.
    const auto sayCodePage = qScopeGuard([this, codePage] {
        if (!codePage.unknown.isEmpty())
            err << texts().format(CarvioText::CodePageTxt, QStringList{PlainText::escaped(codePage.unknown),
                                                                       QString::fromLatin1(codePage.inForce)})
                << Qt::endl;
    });
    // A setting that names no offered language (exact case, among the first
    // twelve) applies nothing and says nothing; a file of another version is
    // applied all the same.
    const LanguageResult language = m_context->applySavedLanguage();
    if (language.status == LanguageResult::Status::Applied && language.versionMismatch)
        err << texts()[CarvioText::ResFileInva] << Qt::endl;
}

CatalogSession::~CatalogSession() = default;

QStringList CatalogSession::displayLabels() const
{
    QStringList labels;
    for (int i = 0; i < CatalogueSql::kFieldCount; ++i)
        labels << m_context->DM()->field(i)->DisplayLabel();
    return labels;
}

const Catalogue &CatalogSession::catalogue()
{
    if (!m_scanned) {
        m_context->scanCatalogue();
        m_scanned = true;
        reportPassedOver(m_context->catalogue().passedOver());
    }
    return m_context->catalogue();
}

void CatalogSession::reportPassedOver(const QStringList &paths)
{
    // Named from the catalogue's folder, as the navigator names regions.
    const QString root = QDir::toNativeSeparators(folder()) + QDir::separator();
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
