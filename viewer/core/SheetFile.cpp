#include "viewer/core/SheetFile.h"

namespace SheetFile {

bool CountCsvLines(const QString &, int *)
{
    return false;
}

SheetData OpenCSVFile(const QString &, bool, const QString &, const std::function<void(int)> &)
{
    return {};
}

QByteArray headerLine(const QStringList &)
{
    return {};
}

QByteArray dataLine(const QStringList &, const QByteArray &, char)
{
    return {};
}

} // namespace SheetFile
