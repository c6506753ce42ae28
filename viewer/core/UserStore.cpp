/*
 * Opens the native per-user settings with organisation Temp and application Carvio.
 */
#include "viewer/core/UserStore.h"

namespace UserStore {

QSettings open()
{
    // QSettings cannot be copied; returning the temporary directly constructs it in the caller's
    // object.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Temp"),
                     QStringLiteral("Carvio"));
}

} // namespace UserStore
