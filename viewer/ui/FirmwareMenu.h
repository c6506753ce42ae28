#pragma once

#include <QString>

#include <functional>

class QMenu;

namespace FirmwareMenu {

// Fills `menu` with one entry per firmware name of `partNumbers`, in order, each
// captioned `lead` + ":" + name and named "PopMenuItem" + its number. The
// caption is shown as it stands (an "&" is no access key) and kept as the
// entry's data; choosing the entry calls `chosen` with it.
void fill(QMenu *menu, const QString &lead, const QString &partNumbers,
          const std::function<void(const QString &caption)> &chosen);

} // namespace FirmwareMenu
