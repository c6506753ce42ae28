/*
 * Runs each event delivery inside ErrorBox::guarded, with the active window passed along.
 */
#include "BurnixApplication.h"

#include "ErrorBox.h"

BurnixApplication::BurnixApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Burnix"));
    setApplicationVersion(QStringLiteral(TPMS_BURNIX_VERSION));
}

bool BurnixApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when a handler throws, so that event is reported as unhandled.
    bool handled = false;
    ErrorBox::guarded(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
