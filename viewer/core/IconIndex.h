#pragma once

#include <QHash>
#include <QString>

// The icons of a catalogue's image folder, listed once: the navigator asks it
// for every region and maker of a scan. "<name>.ico" is found by its name with
// the ASCII letters compared in upper case (CatalogueNames::asciiUpper); of
// names that compare equal, the first in listing order counts. Folders are no
// icons; a folder that is missing or cannot be listed gives none.
class IconIndex
{
public:
    IconIndex() = default;
    explicit IconIndex(const QString &folder);

    // The icon's path (native separators) for a region or maker name; empty
    // when the folder had none when it was listed.
    QString find(const QString &baseName) const;
    int size() const { return int(m_paths.size()); }

private:
    QHash<QString, QString> m_paths; // upper-cased file name -> path
};
