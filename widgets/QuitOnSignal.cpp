#include "widgets/QuitOnSignal.h"

#include <QApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace QuitOnSignal {

#ifdef Q_OS_UNIX
namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0; // the first signal taken, 0 before

// A signal handler may do almost nothing: the first signal only wakes the event
// loop. Should the program still be there when the same signal comes again
// (its event loop held up by a call that does not return), that one ends it at
// once: a signal is never swallowed for good. Another signal right after the
// first (a session's end sends a hang-up after the terminate) leaves the
// windows their time to close.
void onSignal(int signal)
{
    if (g_received == signal) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (g_received)
        return;
    g_received = signal;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

void install()
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char drained[16];
        while (::read(g_pipe[1], drained, sizeof drained) > 0) {
        }
        QApplication::closeAllWindows();
        QApplication::quit(); // a window that refuses to close does not keep the program
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
#else
void install() {}
#endif

} // namespace QuitOnSignal
