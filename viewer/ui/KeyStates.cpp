#include "viewer/ui/KeyStates.h"

#include <QGuiApplication>

#ifdef TPMS_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace KeyStates {

#ifdef TPMS_HAVE_X11
namespace {

// The keyboard extension names each lamp; its index differs between keymaps.
bool lamp(Display *display, const char *name, bool *on)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    *on = state;
    return true;
}

} // namespace
#endif

Locks current()
{
    Locks locks;
#ifdef TPMS_HAVE_X11
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display *display = x11 ? x11->display() : nullptr) {
        locks.known =
            lamp(display, "Caps Lock", &locks.capsLock) && lamp(display, "Num Lock", &locks.numLock);
        if (locks.known && !lamp(display, "Scroll Lock", &locks.scrollLock))
            locks.scrollLock = false; // some keymaps have no scroll lamp: it is off
    }
#endif
    return locks;
}

} // namespace KeyStates
