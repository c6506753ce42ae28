/*
 * Wraps event delivery in ErrorBox::guarded, so that an exception costs only the event that raised
 * it.
 */
#include "widgets/GuardedApplication.h"

#include "widgets/ErrorBox.h"

// ProgramArguments is the first base and so is built before QApplication takes its toolkit
// arguments.
GuardedApplication::GuardedApplication(int argc, char **argv, const QString &name, const QString &version)
    : ProgramArguments(argc, argv), QApplication(toolkitArgc(), toolkitArgv())
{
    setApplicationName(name);
    setApplicationVersion(version);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the delivery throws.
    bool handled = false;
    ErrorBox::guarded(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
