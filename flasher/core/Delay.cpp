/*
 * Runs a nested event loop until a precise one-shot timer quits it.
 */
#include "flasher/core/Delay.h"

#include <QEventLoop>
#include <QTimer>

void Delay(int msecs)
{
    if (msecs <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(msecs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
