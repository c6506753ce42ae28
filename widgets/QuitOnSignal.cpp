#include "widgets/QuitOnSignal.h"

#include <QApplication>
#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace QuitOnSignal {

namespace {

bool g_requested = false;
bool g_inMainLoop = false;

#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0; // the first signal taken, 0 before
unsigned g_graceSeconds = 0;

// Ends the program by `signal`'s own action (its exit status then tells the
// parent which signal it was). Safe in a signal handler.
void endBy(int signal)
{
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A signal handler may do almost nothing: the first signal only wakes the event
// loop and sets the alarm that ends the grace period. Should the program still
// be there when the same signal comes again, or when the alarm rings (its event
// loop held up by a call that does not return), that ends it at once: a signal
// is never swallowed for good. Another signal right after the first (a
// session's end sends a hang-up after the terminate) leaves the windows their
// time to close.
void onSignal(int signal)
{
    if (g_received == signal) {
        endBy(signal);
        return;
    }
    if (g_received)
        return;
    g_received = signal;
    ::alarm(g_graceSeconds);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

// The alarm is set only here, after a first signal; nothing else in the
// programs uses it.
void onAlarm(int)
{
    if (g_received)
        endBy(g_received);
}

void quitNow()
{
    g_requested = true;
    QApplication::closeAllWindows();
    if (g_inMainLoop) {
        // The toolkit's quit asks the windows again: one that keeps the program
        // for a moment (the catalogue build finishing its row) closes itself
        // when done, and the program ends then.
        QApplication::quit();
    } else {
        // No main loop yet, only a box's: end every loop running now, make any
        // that starts later return at once, and exec() does not start the main one.
        QCoreApplication::exit(0);
    }
}
#endif

} // namespace

#ifdef Q_OS_UNIX
void install(std::chrono::seconds grace)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    g_graceSeconds = unsigned(std::max<std::chrono::seconds::rep>(grace.count(), 1));
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char drained[16];
        while (::read(g_pipe[1], drained, sizeof drained) > 0) {
        }
        quitNow();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    action.sa_handler = onAlarm;
    ::sigaction(SIGALRM, &action, nullptr);
}
#else
void install(std::chrono::seconds) {}
#endif

int exec()
{
    if (g_requested)
        return 0;
    g_inMainLoop = true;
    const int status = QApplication::exec();
    g_inMainLoop = false;
    return status;
}

bool requested()
{
    return g_requested;
}

} // namespace QuitOnSignal
