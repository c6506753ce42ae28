#include "flasher/core/ShownText.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace ShownText {

QString ExtractFileNameNoExt(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return dot >= 0 ? FileName.left(dot) : QString();
}

QString shortenedPath(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (shown.size() <= 29)
        return shown;
    const QString name = QFileInfo(path).fileName();
    const QString marker = QStringLiteral("...") + QDir::separator();
    if (name.size() >= 30)
        return marker + name;
    return shown.left(30 - name.size()) + marker + name;
}

int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

} // namespace ShownText
