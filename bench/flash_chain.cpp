// The whole automatic chain (176 blocks, check, programming) through the
// flasher's core against the device stand-in on a real pseudo-terminal.
//
// The programmer takes each reply as soon as its last byte is there. Read with
// a read-interval time-out instead, every reply would wait for the line to stay
// quiet that long after it, 176 x RI for a download: BM_BlockExchanges shows
// both ways of reading straight through the serial component (RI 0: bytes as
// they arrive; RI 5: the interval), with the block command in one write or in
// the five writes the programmer uses.
//
// On a real line the download takes the wire time of its bytes: 176 blocks of
// 50 bytes out and 15 back at 115200 baud, 10 bits a byte, about 0.99 s.
#include "flasher/core/BurnixSettings.h"
#include "flasher/core/Flasher.h"
#include "flasher/core/Programmer.h"
#include "flasher/serial/ZorvComm.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "tests/support/flasher/StandIn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlocks = 176;
constexpr int kGuardMs = 60000;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int byteSum(const QByteArray &bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return int(sum & 0xFF);
}

// The stand-in, its port, and a firmware file, made once for the run.
struct Stage
{
    Stage()
    {
        const QByteArray image = TestSupport::randomImage(5632);
        firmwarePath = TestSupport::writeFirmware(dir.path(), QStringLiteral("bench.tphe"), image);
        if (firmwarePath.isEmpty())
            return;

        // The program command's replies come in one write, as a loaded machine
        // or a USB adapter hands them over.
        device = std::make_unique<TestSupport::StandIn>(
            QString(), QStringList{QStringLiteral("--lifetime"), QStringLiteral("3600"),
                                   QStringLiteral("--progress-gap"), QStringLiteral("0")});
        port = device->port();

        for (int i = 0; i < kBlocks; ++i) {
            QByteArray body;
            for (int k = 0; k < 4; ++k)
                body += char(((i * 32) >> (8 * k)) & 0xFF);
            body += image.mid(i * 32, 32);
            blocks.append({QByteArrayLiteral("CN+Write32B"), body.left(4), body.mid(4),
                           QByteArray(1, char(byteSum(body))), QByteArrayLiteral("\r\n")});
        }
    }

    QTemporaryDir dir;
    QString firmwarePath;
    std::unique_ptr<TestSupport::StandIn> device;
    QString port;
    QList<QList<QByteArray>> blocks; // each block command in the programmer's five pieces
};

std::unique_ptr<Stage> g_stage;

Stage &stage()
{
    if (!g_stage)
        g_stage = std::make_unique<Stage>();
    return *g_stage;
}

// Runs `start` and the event loop until `done` says so (or the guard fires).
bool runLoop(const std::function<void(QEventLoop &)> &start)
{
    QEventLoop loop;
    bool guardFired = false;
    QTimer::singleShot(kGuardMs, &loop, [&] {
        guardFired = true;
        loop.quit();
    });
    start(loop);
    loop.exec();
    return !guardFired;
}

// A download's mean time, and what each block's exchange took.
void setDownloadCounters(benchmark::State &state, double downloadMs)
{
    state.counters["download_ms"] = downloadMs;
    state.counters["block_ms"] = downloadMs / kBlocks;
}

void BM_FlashChain(benchmark::State &state)
{
    Stage &s = stage();
    if (s.port.isEmpty()) {
        state.SkipWithError("the device stand-in did not start");
        return;
    }
    Flasher flasher{BurnixSettings()};
    flasher.setFirmwareFile(s.firmwarePath);
    const QStringList ports{s.port};
    flasher.setPortLister([ports] { return ports; });
    bool found = false;
    runLoop([&](QEventLoop &loop) {
        QObject::connect(&flasher, &Flasher::operationEnded, &loop, [&](Flasher::Operation, bool ok) {
            found = ok;
            loop.quit();
        });
        flasher.RBB_ConnComClick();
    });
    if (!found || !flasher.FirmwareLoaded()) {
        state.SkipWithError("no device or no firmware");
        return;
    }

    double downloadMs = 0;
    double chainMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        double download = 0;
        bool ok = false;
        const bool ended = runLoop([&](QEventLoop &loop) {
            QObject::connect(&flasher, &Flasher::operationEnded, &loop,
                             [&](Flasher::Operation op, bool success) {
                                 if (op == Flasher::Operation::Download)
                                     download = msSince(start);
                                 if (!success || op == Flasher::Operation::Program) {
                                     ok = success;
                                     loop.quit();
                                 }
                             });
            flasher.startDownload(true);
        });
        const double chain = msSince(start);
        if (!ended || !ok) {
            state.SkipWithError("the chain failed");
            return;
        }
        downloadMs += download;
        chainMs += chain;
        state.SetIterationTime(chain / 1000.0);
    }
    const double n = double(state.iterations());
    setDownloadCounters(state, downloadMs / n);
    state.counters["chain_ms"] = chainMs / n;
}
BENCHMARK(BM_FlashChain)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// 176 block exchanges straight through TZorvComm: writes per block 1 or 5.
void BM_BlockExchanges(benchmark::State &state)
{
    const int writes = int(state.range(0));
    const int ri = int(state.range(1));
    Stage &s = stage();
    if (s.port.isEmpty()) {
        state.SkipWithError("the device stand-in did not start");
        return;
    }
    TZorvComm comm;
    comm.setCommName(s.port);
    comm.setBaudRate(115200);
    comm.setOutx_XonXoffFlow(false);
    comm.setInx_XonXoffFlow(false);
    if (ri > 0) {
        comm.setReadIntervalTimeout(quint32(ri));
    } else {
        Programmer::readAsBytesArrive(comm); // as the programmer reads
    }
    try {
        comm.StartComm();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    QByteArray received;
    int block = 0;
    QEventLoop *running = nullptr;
    const auto send = [&] {
        received.clear();
        const QList<QByteArray> &pieces = s.blocks.at(block);
        if (writes == 1)
            comm.WriteCommData(pieces.join());
        else
            for (const QByteArray &piece : pieces)
                comm.WriteCommData(piece);
    };
    QObject::connect(&comm, &TZorvComm::OnReceiveData, [&](const QByteArray &data) {
        received += data;
        if (received.size() < 15)
            return;
        if (++block < kBlocks)
            send();
        else if (running)
            running->quit();
    });

    double totalMs = 0;
    for (auto _ : state) {
        block = 0;
        const auto start = Clock::now();
        const bool ended = runLoop([&](QEventLoop &loop) {
            running = &loop;
            send();
        });
        running = nullptr;
        if (!ended) {
            state.SkipWithError("the device stopped answering");
            return;
        }
        const double ms = msSince(start);
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    comm.StopComm();
    setDownloadCounters(state, totalMs / double(state.iterations()));
}
BENCHMARK(BM_BlockExchanges)
    ->ArgNames({"writes", "RI"})
    ->Args({5, 0})
    ->Args({1, 0})
    ->Args({5, 5})
    ->Args({1, 5})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_stage.reset(); // stops the stand-in while the application still exists
    return 0;
}
