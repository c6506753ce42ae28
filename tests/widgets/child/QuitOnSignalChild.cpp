// A program that takes the terminate signals as Burnix and Carvio do, for the
// tests to send them to. Arguments: "busy" (its main thread never comes back
// to the event loop, as while a long layout runs) or "loop" (it waits in the
// event loop), then the grace period in seconds. It writes "ready" once it
// takes signals.

#include "widgets/QuitOnSignal.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void ready()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QuitOnSignal::install(std::chrono::seconds(std::atoi(argv[2])));
    if (qstrcmp(argv[1], "busy") == 0) {
        ready();
        // Held here as by work that does not return; a signal's handler runs
        // and the wait goes on.
        for (;;)
            ::pause();
    }
    QTimer::singleShot(0, &app, ready);
    return QuitOnSignal::exec();
}
