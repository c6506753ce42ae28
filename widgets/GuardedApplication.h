#pragma once

#include "common/ProgramArguments.h"

#include <QApplication>

// The application object with the error box as its last line of defence: an
// error that escapes an event handler is shown and the program runs on.
//
// The toolkit sees none of the command line but the program's name (see
// ProgramArguments): no argument can become a toolkit option.
class GuardedApplication : private ProgramArguments, public QApplication
{
public:
    GuardedApplication(int argc, char **argv, const QString &name, const QString &version);
    bool notify(QObject *receiver, QEvent *event) override;

    // The program's own arguments, after its name.
    using ProgramArguments::programArguments;
};
