#pragma once

// Carvio's product version: the status bar shows it, and a language file's
// "Ver" must equal it. The build sets it, for the Windows version resource too.
namespace Carvio {
inline constexpr char kProductVersion[] = TPMS_CARVIO_VERSION;
} // namespace Carvio
