#include "viewer/core/CarvioSettings.h"

CarvioSettings CarvioSettings::read(const QString &, const QString &)
{
    return {};
}

QStringList CarvioSettings::commaText(const QString &text)
{
    return text.split(u',');
}
