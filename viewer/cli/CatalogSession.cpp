#include "viewer/cli/CatalogSession.h"

#include "common/DirListing.h"
#include "common/LanguageFile.h"
#include "common/ProgramSettings.h"
#include "viewer/core/CarvioVersion.h"

#include <QDir>

namespace {

// Windows upper-cases file-name extensions in ASCII only.
QString asciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return upper;
}

} // namespace

namespace CatalogLanguage {

QString fileFor(const QString &folder, const QString &language)
{
    if (language.isEmpty())
        return {};
    int offered = 0;
    for (const QFileInfo &entry : DirListing::entries(folder, DirListing::Kind::Files)) {
        const QString name = entry.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0 || asciiUpper(name.mid(dot)) != QLatin1String(".LNG"))
            continue;
        // The menu names an entry by the text before the extension's first
        // occurrence: "a.lng.lng" is offered as "a".
        const QString caption = name.left(name.indexOf(name.mid(dot)));
        if (caption == language)
            return entry.filePath();
        if (++offered == kMaxLanguages)
            break;
    }
    return {};
}

} // namespace CatalogLanguage

CatalogSession::CatalogSession(const QString &dir) : m_folder(QDir(dir).absolutePath())
{
    m_settingsPath = ProgramSettings::viewerSettingsIn(m_folder);
    if (m_settingsPath.isEmpty())
        m_settingsPath = QDir(m_folder).filePath(QStringLiteral("Carvio.ini"));
    ProgramSettings::useCodePageOf(m_settingsPath);
    m_settings = CarvioSettings::read(m_settingsPath, m_folder);
    const auto fields = CatalogueSql::fields();
    for (size_t i = 0; i < fields.size(); ++i)
        m_labels[i] = QString::fromUtf16(fields[i].label);

    // A setting that names no offered file applies nothing and says nothing.
    const QString languagePath = CatalogLanguage::fileFor(m_folder, m_settings.Language);
    if (languagePath.isEmpty())
        return;
    const LanguageFile file(languagePath);
    m_texts.readFrom(file, CarvioText::ResFileInva);
    // An absent Ver differs too; the file is applied all the same.
    if (file.readString(QStringLiteral("Carvio"), QStringLiteral("Ver")) !=
        QLatin1String(Carvio::kProductVersion))
        err << m_texts[CarvioText::ResFileInva] << Qt::endl;
    for (const CarvioText id :
         {CarvioText::Title, CarvioText::CreatDBTxt, CarvioText::ResFileMiss, CarvioText::SearchTitle,
          CarvioText::TitleHint, CarvioText::WriteTxt, CarvioText::IDTxt})
        m_texts.readFrom(file, id);
    // The search window takes a field's title from the file only when it is not empty.
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString label =
            file.readString(QStringLiteral("CarvioSearch"), QLatin1String(fields[i].component));
        if (!label.isEmpty())
            m_labels[i] = label;
    }
}

const Catalogue &CatalogSession::catalogue()
{
    if (!m_scanned) {
        m_catalogue.SearDirCreat(m_folder, m_settings.ExcludeDir, {QStringLiteral(".CSV")});
        m_scanned = true;
    }
    return m_catalogue;
}
