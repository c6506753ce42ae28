#include "common/LanguageFile.h"

#include "common/DirListing.h"

#include <QFileInfo>

LanguageFile::LanguageFile(const QString &path, const QByteArray &codePage) : m_ini(path, codePage) {}

QString LanguageFile::pathFor(const QString &folder, const QString &language)
{
    // The name comes from settings files that anyone may edit: it names a file
    // in the program's folder and nothing else.
    if (language.isEmpty() || language.contains(u'/') || language.contains(u'\\'))
        return {};
#ifdef Q_OS_WIN
    if (language.contains(u':'))
        return {};
#endif
    const QString path = DirListing::findFile(folder, language + QStringLiteral(".lng"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return path;
}
