#pragma once

// What the programmer's end-to-end tests share: the application object, the
// device stand-in as a child process with its command log, a firmware file made
// by the test, and a way to run one operation to its end without ever hanging.

#include "BurnixSettings.h"
#include "Flasher.h"
#include "Programmer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>

// Readable texts in failure messages (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace progtest {

// Generous: the machine may be busy with other builds and tests.
constexpr int kGuardMs = 60000;
constexpr int kImageBytes = 5632;
constexpr int kBlocks = 176;
constexpr int kInitialCodeOffset = 5575;

// The programmer's timers and the serial component's notices need an
// application object on this thread; it lives until the process ends.
inline QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "burnix_programmer_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance = new QCoreApplication(argc, argv);
    return *instance;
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

inline QByteArray makeImage(quint32 seed, quint32 initialCode)
{
    std::mt19937 random(seed);
    QByteArray image(kImageBytes, '\0');
    for (char &b : image)
        b = char(random() & 0xFF);
    for (int i = 0; i < 4; ++i)
        image[kInitialCodeOffset + i] = char((initialCode >> (24 - 8 * i)) & 0xFF);
    return image;
}

// One Intel-HEX record with its checksum (two's complement of the byte sum).
inline QByteArray hexRecord(int count, int address, int type, const QByteArray &data)
{
    QByteArray fields;
    fields += char(count);
    fields += char((address >> 8) & 0xFF);
    fields += char(address & 0xFF);
    fields += char(type);
    fields += data;
    fields += char((256 - byteSum(fields)) % 256);
    return ':' + fields.toHex().toUpper();
}

// 352 data lines and one end line.
inline QByteArray tpheText(const QByteArray &image, const QByteArray &eol = "\r\n")
{
    QByteArray text;
    for (int address = 0; address < kImageBytes; address += 16)
        text += hexRecord(16, address, 0, image.mid(address, 16)) + eol;
    text += hexRecord(0, 0, 1, {}) + eol;
    return text;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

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

struct Command
{
    QString name;
    QByteArray frame;
};

inline QList<Command> readLog(const QString &path)
{
    QList<Command> commands;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return commands;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            commands.append(
                {QString::fromLatin1(line.left(space)), QByteArray::fromHex(line.mid(space + 1))});
    }
    return commands;
}

// tpms-device as a child process; killed when the object goes.
class StandIn
{
public:
    StandIn(const QString &folder, const QString &name, const QStringList &faults = {})
        : m_logPath(folder + QLatin1Char('/') + name + QStringLiteral(".log")),
          m_imagePath(folder + QLatin1Char('/') + name + QStringLiteral(".img"))
    {
        // The lifetime is only a safety net against an orphan if the test dies.
        QStringList args{QStringLiteral("--log"),       m_logPath,
                         QStringLiteral("--image-out"), m_imagePath,
                         QStringLiteral("--lifetime"),  QStringLiteral("900")};
        args << faults;
        m_process.setProgram(QStringLiteral(TPMS_DEVICE_PATH));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(kGuardMs))
            return;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(1000);
        m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~StandIn() { kill(); }

    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    const QString &port() const { return m_port; }
    QList<Command> log() const { return readLog(m_logPath); }

    // Gone at once, as a pulled cable: the port vanishes with it.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(kGuardMs);
    }

    // Stops it the polite way, so it writes what it holds; empty on failure.
    QByteArray stopAndReadImage()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(kGuardMs))
            return {};
        QFile file(m_imagePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_logPath;
    QString m_imagePath;
    QString m_port;
    QProcess m_process;
};

// --- Running operations ---------------------------------------------------------

struct Ending
{
    bool ended = false; // false: the guard fired first
    Programmer::Operation operation = Programmer::Operation::Search;
    bool ok = false;
};

// Starts an operation and runs the event loop until `until` ends, or any
// operation fails (a good download or check lets the chain go on by itself).
inline Ending runUntil(Programmer &programmer, Programmer::Operation until,
                       const std::function<void()> &start, int guardMs = kGuardMs)
{
    Ending ending;
    QEventLoop loop;
    const auto connection = QObject::connect(&programmer, &Programmer::operationEnded, &loop,
                                             [&](Programmer::Operation operation, bool ok) {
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

inline Ending search(Programmer &programmer)
{
    return runUntil(programmer, Programmer::Operation::Search, [&] { programmer.RBB_ConnComClick(); });
}

// A deterministic identifier draw, so two generated identifiers always differ.
inline DeviceIdentifier::Draw countingDraw()
{
    auto next = std::make_shared<quint32>(0x1234);
    return [next] { return (*next += 0x1111) % DeviceIdentifier::kDrawBound; };
}

} // namespace progtest
