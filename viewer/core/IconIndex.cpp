/*
 * Reads an image folder once into a hash, so that later lookups need no disk access.
 */
#include "viewer/core/IconIndex.h"

#include "common/DirListing.h"
#include "viewer/core/Catalogue.h"

#include <QDir>

IconIndex::IconIndex(const QString &folder)
{
    for (const QFileInfo &entry : DirListing::entries(folder, DirListing::Kind::Files)) {
        const QString name = CatalogueNames::asciiUpper(entry.fileName());
        // Without the contains test, insert would replace the first path by a later one of equal
        // name.
        if (name.endsWith(QLatin1String(".ICO")) && !m_paths.contains(name))
            m_paths.insert(name, QDir::toNativeSeparators(entry.filePath()));
    }
}

QString IconIndex::find(const QString &baseName) const
{
    return m_paths.value(CatalogueNames::asciiUpper(baseName) + QLatin1String(".ICO"));
}
