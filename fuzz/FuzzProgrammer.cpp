// The programmer's reply and retry states, driven by a script from the input:
// received bytes, time-outs and clicks in any order. Whatever arrives, a run
// reports sane progress, and once the device falls silent every run ends
// within its attempts and leaves the flasher idle.
//
// The device is found on a port inside the process that answers the connect
// command and swallows everything else: what the programmer writes after that
// goes nowhere, and the bytes it "receives" come from the input through the
// link's receive signal. Time-outs are 0 ms, so one pass of the event loop is
// one time-out.

#include "FuzzSupport.h"

#include "flasher/core/BurnixSettings.h"
#include "flasher/core/Flasher.h"
#include "flasher/core/Programmer.h"
#include "flasher/serial/ZorvComm.h"
#include "tests/flasher/core/AnsweringPort.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

using namespace FirmwareLayout;

namespace {

// The firmware the seeds' replies were worked out for: byte i is (7 i + 3) mod 256.
const QString &firmwarePath()
{
    static const QString path = [] {
        QByteArray text;
        for (int address = 0; address < kFirmwareBytes; address += kDataLineBytes) {
            QByteArray data;
            for (int i = address; i < address + kDataLineBytes; ++i)
                data += char((i * 7 + 3) & 0xFF);
            text += fuzz::hexRecord(address, 0, data);
        }
        return fuzz::scratchFile(QStringLiteral("Programmer.tphe"), text + fuzz::hexRecord(0, 1, {}));
    }();
    return path;
}

enum Click { Download, Chain, Check, Program };

void click(Flasher &flasher, int which)
{
    switch (which % 4) {
    case Download:
        flasher.startDownload(false);
        break;
    case Chain:
        flasher.startDownload(true);
        break;
    case Check:
        flasher.startCheck();
        break;
    case Program:
        flasher.startProgram();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    BurnixSettings settings;
    settings.Interval = 0;
    settings.FlashInterval = 0;
    settings.FlashErrWite = 0;
    settings.AutoGen = false;
    Flasher flasher(settings);
    Programmer &programmer = flasher.programmer();
    programmer.comm().setPortFactory([] { return std::make_unique<AnsweringPort>(); });
    flasher.setPortLister([] { return QStringList{QStringLiteral("fuzz")}; });
    flasher.setFirmwareFile(firmwarePath());
    FUZZ_CHECK(flasher.FirmwareLoaded());
    flasher.setUidText(QStringLiteral("1A2B3C4D"));
    {
        // The search waits for the port to settle before it asks.
        QEventLoop searched;
        QObject::connect(&flasher, &Flasher::operationEnded, &searched, &QEventLoop::quit);
        QTimer::singleShot(10000, &searched, &QEventLoop::quit);
        flasher.RBB_ConnComClick();
        searched.exec();
    }
    FUZZ_CHECK(flasher.DeviceConnected() && !flasher.Busy());

    // FUZZ_TRACE=1 shows the status lines, to see how far an input gets.
    static const bool trace = qEnvironmentVariableIsSet("FUZZ_TRACE");
    if (trace)
        QObject::connect(&flasher, &Flasher::message, [](const QString &text, bool failure) {
            std::fprintf(stderr, "%s%s\n", failure ? "failure: " : "", qUtf8Printable(text));
        });

    // Blocks are taken in order; a new download starts again at the first.
    int blocks = 0;
    QObject::connect(&programmer, &Programmer::blockAccepted, [&](int done) {
        FUZZ_CHECK((done == blocks + 1 || done == 1) && done <= kBlockCount);
        blocks = done;
    });
    QObject::connect(&programmer, &Programmer::programProgress,
                     [](int percent) { FUZZ_CHECK(percent >= 0 && percent <= 100); });

    // The script: the first byte clicks; then 0xF0 and above is a time-out,
    // 0xE0 to 0xEF another click, anything else a count of bytes received.
    click(flasher, data[0]);
    for (size_t at = 1; at < size;) {
        const uint8_t step = data[at++];
        if (step >= 0xF0) {
            QCoreApplication::processEvents();
        } else if (step >= 0xE0) {
            click(flasher, step - 0xE0);
        } else {
            const size_t n = qMin<size_t>(step % 64, size - at);
            emit programmer.comm().OnReceiveData(fuzz::bytes(data + at, n));
            at += n;
        }
    }

    // Silence from here: three attempts of each step of a chain at most.
    for (int i = 0; i < 16 && programmer.phase() != Programmer::Phase::Idle; ++i)
        QCoreApplication::processEvents();
    FUZZ_CHECK(programmer.phase() == Programmer::Phase::Idle);
    FUZZ_CHECK(!flasher.Busy());
    return 0;
}
