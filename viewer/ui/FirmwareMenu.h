#pragma once

#include <QList>
#include <QString>

#include <functional>

class QMenu;

namespace FirmwareMenu {

// Fills `menu` with one entry per firmware name of `partNumbers`, in order, each
// captioned `lead` + ":" + name and named "PopMenuItem" + its number. The
// caption is shown as it stands (an "&" is no access key) and kept as the
// entry's data; choosing the entry calls `chosen` with it. A name whose entry
// in `marks` is false has no firmware: its entry is greyed, with `noFirmware`
// after the name and as its tips. Names beyond `marks` count as having one.
void fill(QMenu *menu, const QString &lead, const QString &partNumbers, const QList<bool> &marks,
          const QString &noFirmware, const std::function<void(const QString &caption)> &chosen);

} // namespace FirmwareMenu
