/*
 * Picks a window font by asking the font database for a short list of families.
 */
#include "widgets/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace Fonts {

QString uiFamily()
{
    const QStringList families = QFontDatabase::families();
    // The order is the preference: with both YaHei and Noto installed, YaHei wins.
    for (const QString &wanted : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")}) {
        if (families.contains(wanted))
            return wanted;
    }
    return {};
}

} // namespace Fonts
