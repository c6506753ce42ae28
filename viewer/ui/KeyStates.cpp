#include "viewer/ui/KeyStates.h"

namespace KeyStates {

Locks current()
{
    return {};
}

} // namespace KeyStates
