#pragma once

#include <cstddef>

// The heap of the C library keeps the memory of freed blocks for its next
// requests, and gives back to the system only what lies at the top of its
// arena. After a large grid has gone (its rows' blocks go back by themselves,
// but its view leaves many freed pieces), the memory is asked back once the
// event loop next runs, when everything that went with the grid is gone too.
// On glibc; elsewhere nothing.
namespace HeapRelease {

// `bytes`: how much the grid that went held; small grids ask nothing.
void afterRelease(size_t bytes);

} // namespace HeapRelease
