#include "viewer/ui/FirmwareMenu.h"

#include "viewer/core/FlasherHandOff.h"

#include <QAction>
#include <QMenu>

namespace FirmwareMenu {

void fill(QMenu *menu, const QString &lead, const QString &partNumbers, const QList<bool> &marks,
          const QString &noFirmware, const std::function<void(const QString &caption)> &chosen)
{
    const QStringList names = FlasherHandOff::firmwareNames(partNumbers);
    for (int i = 0; i < names.size(); ++i) {
        const QString caption = lead + u':' + names[i];
        QString shown = QString(caption).replace(u'&', QLatin1String("&&"));
        const bool found = i >= marks.size() || marks[i];
        if (!found && !noFirmware.isEmpty())
            shown += QStringLiteral("  (") + QString(noFirmware).replace(u'&', QLatin1String("&&")) + u')';
        QAction *item = menu->addAction(shown);
        item->setObjectName(QStringLiteral("PopMenuItem%1").arg(i));
        item->setData(caption);
        if (!found) {
            item->setEnabled(false);
            item->setToolTip(noFirmware);
            item->setStatusTip(noFirmware);
        }
        QObject::connect(item, &QAction::triggered, menu, [chosen, caption] { chosen(caption); });
    }
}

} // namespace FirmwareMenu
