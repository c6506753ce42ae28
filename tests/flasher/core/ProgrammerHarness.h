#pragma once

// What the device's end-to-end tests share: the application object, the device
// stand-in as a child process with its command log, a firmware file made by the
// test, and a way to run one of the flasher's operations to its end without
// ever hanging.

#include "flasher/core/BurnixSettings.h"
#include "flasher/core/Firmware.h"
#include "flasher/core/Flasher.h"
#include "flasher/core/Programmer.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "tests/support/flasher/StandIn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable texts in failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace progtest {

// Generous: the machine may be busy with other builds and tests.
constexpr int kGuardMs = 60000;
constexpr int kBlocks = 176;

// The programmer's timers and the serial component's notices need an
// application object on this thread; it lives until the process ends.
inline QCoreApplication &app()
{
    return TestSupport::coreApplication("burnix_programmer_tests");
}

// Short reply time-outs keep the failure cases quick; they still leave a loaded
// machine half a second for a reply that the stand-in sends at once, so the
// exact frame counts below are not upset by a retry after a scheduling stall.
inline BurnixSettings quickSettings()
{
    BurnixSettings s;
    s.RI = 5;
    s.Interval = 500;
    s.FlashInterval = 1000;
    s.FlashErrWite = 1000;
    s.AutoGen = true;
    return s;
}

inline int byteSum(const QByteArray &bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return int(sum & 0xFF);
}

// --- Firmware fixture -------------------------------------------------------

using FirmwareWriter::tpheText;
using TestSupport::randomImage;
using TestSupport::writeFile;

// --- Frames as the device must receive them -----------------------------------

inline QByteArray connectFrame()
{
    return QByteArrayLiteral("AT+Connect\r\n");
}

inline QByteArray checkFrame()
{
    return QByteArrayLiteral("CN+CheckLib\r\n");
}

inline QByteArray blockFrame(const QByteArray &image, int block)
{
    const quint32 address = quint32(block) * 32;
    QByteArray body;
    for (int i = 0; i < 4; ++i)
        body += char((address >> (8 * i)) & 0xFF); // least significant first
    body += image.mid(block * 32, 32);
    return "CN+Write32B" + body + char(byteSum(body)) + "\r\n";
}

inline QByteArray programFrame(const QByteArray &idBytes)
{
    const QByteArray payload = QByteArray(2, '\0') + idBytes;
    return "AT+ProgramOne" + payload + char(byteSum(payload)) + "\r\n";
}

// --- The device stand-in --------------------------------------------------------

using Command = TestSupport::LoggedCommand;

// tpms-device with its command log and the image it holds, both kept in the
// test's folder under `name`.
class StandIn : public TestSupport::StandIn
{
public:
    StandIn(const QString &folder, const QString &name, const QStringList &faults = {})
        : TestSupport::StandIn(folder + QLatin1Char('/') + name + QStringLiteral(".log"),
                               QStringList{QStringLiteral("--image-out"), imagePath(folder, name)} + faults),
          m_imagePath(imagePath(folder, name))
    {
    }

    // Stops it the polite way, so it writes what it holds; empty on failure.
    QByteArray stopAndReadImage()
    {
        if (!stop())
            return {};
        QFile file(m_imagePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static QString imagePath(const QString &folder, const QString &name)
    {
        return folder + QLatin1Char('/') + name + QStringLiteral(".img");
    }

    QString m_imagePath;
};

// --- Running operations ---------------------------------------------------------

struct Ending
{
    bool ended = false; // false: the guard fired first
    Flasher::Operation operation = Flasher::Operation::Search;
    bool ok = false;
};

// Starts an operation and runs the event loop until `until` ends, or any
// operation fails (a good download or check lets the chain go on by itself).
inline Ending runUntil(Flasher &flasher, Flasher::Operation until, const std::function<void()> &start,
                       int guardMs = kGuardMs)
{
    Ending ending;
    QEventLoop loop;
    const auto connection = QObject::connect(&flasher, &Flasher::operationEnded, &loop,
                                             [&](Flasher::Operation operation, bool ok) {
                                                 if (ending.ended || (ok && operation != until))
                                                     return;
                                                 ending = {true, operation, ok};
                                                 loop.quit();
                                             });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(guardMs);
    start();
    if (!ending.ended)
        loop.exec();
    QObject::disconnect(connection);
    return ending;
}

inline Ending search(Flasher &flasher)
{
    return runUntil(flasher, Flasher::Operation::Search, [&] { flasher.RBB_ConnComClick(); });
}

// A deterministic identifier draw, so two generated identifiers always differ.
inline DeviceIdentifier::Draw countingDraw()
{
    auto next = std::make_shared<quint32>(0x1234);
    return [next] { return (*next += 0x1111) % DeviceIdentifier::kDrawBound; };
}

} // namespace progtest
