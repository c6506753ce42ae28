#pragma once

#include <QString>

namespace FirmwareLookup {

// Resolves a firmware path or a name. A text whose last ".", separator or ":"
// is a "." is a path (found when it exists); anything else is a name matched
// as a case-sensitive prefix of the file names in `firmwarePath`, first in
// listing order. Empty result: not found.
QString FindFirmwareFile(const QString &FirmwareFile, const QString &firmwarePath);

} // namespace FirmwareLookup
