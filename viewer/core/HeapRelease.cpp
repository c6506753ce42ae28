/*
 * Queues one malloc_trim on the event loop for a burst of large releases.
 */
#include "viewer/core/HeapRelease.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapRelease {

namespace {

constexpr size_t kLarge = 4 * 1024 * 1024;
std::atomic<bool> g_queued{false};

} // namespace

void afterRelease(size_t bytes)
{
#ifdef __GLIBC__
    QCoreApplication *app = QCoreApplication::instance();
    // The exchange stands last, so that a small release does not set the flag with no timer to
    // clear it.
    if (bytes < kLarge || !app || g_queued.exchange(true))
        return;
    QTimer::singleShot(0, app, [] {
        g_queued = false;
        malloc_trim(0);
    });
#else
    Q_UNUSED(bytes);
#endif
}

} // namespace HeapRelease
