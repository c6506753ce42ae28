/*
 * Returns the process's one application object, making it on first need.
 */
#include "tests/support/CoreApplication.h"

#include <QByteArray>
#include <QCoreApplication>

namespace TestSupport {

QCoreApplication &coreApplication(const char *programName)
{
    // An existing application wins, and programName is then ignored.
    if (QCoreApplication *existing = QCoreApplication::instance())
        return *existing;
    // The arguments must outlive the application.
    static QByteArray name;
    static int argc = 1;
    // The second entry is argv's closing null.
    static char *argv[] = {nullptr, nullptr};
    name = programName;
    argv[0] = name.data();
    return *new QCoreApplication(argc, argv);
}

} // namespace TestSupport
