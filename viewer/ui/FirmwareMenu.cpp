#include "viewer/ui/FirmwareMenu.h"

#include "viewer/core/FlasherHandOff.h"

#include <QAction>
#include <QMenu>

namespace FirmwareMenu {

void fill(QMenu *menu, const QString &lead, const QString &partNumbers,
          const std::function<void(const QString &caption)> &chosen)
{
    const QStringList names = FlasherHandOff::firmwareNames(partNumbers);
    for (int i = 0; i < names.size(); ++i) {
        const QString caption = lead + u':' + names[i];
        QAction *item = menu->addAction(QString(caption).replace(u'&', QLatin1String("&&")));
        item->setObjectName(QStringLiteral("PopMenuItem%1").arg(i));
        item->setData(caption);
        QObject::connect(item, &QAction::triggered, menu, [chosen, caption] { chosen(caption); });
    }
}

} // namespace FirmwareMenu
