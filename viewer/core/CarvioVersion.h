#pragma once

// Carvio's product version: the status bar shows it, and a language file's
// "Ver" must equal it.
namespace Carvio {
inline constexpr char kProductVersion[] = "4.0.7";
} // namespace Carvio
