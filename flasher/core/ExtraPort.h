#pragma once

#include <QString>

namespace ExtraPort {

// The port that one entry of the ExtraPorts setting names, as the serial
// component opens it. On Windows the entry is a port name (COM12) and stays as
// it is. Elsewhere an absolute path stays as it is; a relative path (one with a
// "/", such as ./demo-device or links/port0) is taken from Burnix's folder; a
// bare name is the device of that name in `deviceFolder` when there is one,
// else the file of that name in Burnix's folder. So a bundle that names its
// port link beside Burnix still finds it when the folder is copied or moved,
// and a name that meant a device in /dev before still does.
QString path(const QString &entry, const QString &programFolder,
             const QString &deviceFolder = QStringLiteral("/dev"));

} // namespace ExtraPort
