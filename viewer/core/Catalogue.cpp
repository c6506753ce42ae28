#include "viewer/core/Catalogue.h"

void Catalogue::SearDirCreat(const QString &, const QStringList &, const QStringList &) {}

const TFileData *Catalogue::file(int, int) const
{
    return nullptr;
}

bool Catalogue::setCreated(int, int, bool)
{
    return false;
}

std::pair<int, int> Catalogue::find(const QString &, const QString &) const
{
    return {0, 0};
}

namespace CatalogueNames {

bool ExtIsInclude(const QString &, const QStringList &)
{
    return false;
}

QString ExtractFileNameNoExt(const QString &)
{
    return {};
}

int PathKind(const QString &)
{
    return 0;
}

QString findIcon(const QString &, const QString &)
{
    return {};
}

} // namespace CatalogueNames
