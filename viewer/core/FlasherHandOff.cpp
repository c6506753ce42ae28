#include "viewer/core/FlasherHandOff.h"

namespace FlasherHandOff {

QStringList firmwareNames(const QString &)
{
    return {};
}

QString popupName(const QString &)
{
    return {};
}

QString doubleClickName(const QString &)
{
    return {};
}

bool BurnixIsExist(const QString &, const QString &, const QString &, QString *)
{
    return false;
}

QStringList commandLine(const QString &)
{
    return {};
}

bool LoadBurnix(const QString &, const QString &)
{
    return false;
}

void setStarter(Starter) {}

} // namespace FlasherHandOff
