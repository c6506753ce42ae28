// A second start hands its argument to the running window over the local
// socket; the window takes it like a start argument.

#include "UiTestKit.h"

#include "flasher/core/Flasher.h"
#include "flasher/ui/InstanceClaim.h"
#include "flasher/ui/SingleInstance.h"
#include "flasher/ui/TMainForm.h"

#include "flasher/core/Firmware.h"
#include "tests/support/flasher/FirmwareFiles.h"
#include "widgets/ErrorBox.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <thread>

#include <vector>

#ifdef Q_OS_UNIX
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <QLocalSocket>
#endif

using namespace UiTestKit;

namespace {

const QString kKey = QStringLiteral("BurnixWindowTest");
// Longer than the three seconds a start once waited for an answer before it
// opened a window of its own.
constexpr int kBusyMs = 4000;

// SingleInstance::forward blocks until the running instance answered, and the
// instance answers on this thread: run it aside and keep the event loop going,
// then let the window act on the request it answered.
bool forwardFromSecondStart(const std::optional<QString> &argument, const QString &vehicle = {})
{
    std::atomic<int> result{-1};
    std::thread second([&] { result = SingleInstance::forward(kKey, argument, vehicle, 10000) ? 1 : 0; });
    const bool answered = QTest::qWaitFor([&] { return result != -1; }, 20000);
    second.join();
    QCoreApplication::processEvents();
    return answered && result == 1;
}

// A raw client of the channel, for peers that do not follow the protocol: a
// socket of its own where the channel is a socket file, a local socket where
// it is a named pipe (Windows).
class RawPeer
{
public:
    RawPeer()
    {
#ifdef Q_OS_UNIX
        const QByteArray path = QFile::encodeName(SingleInstance::serverName(kKey));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), 100)));
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
#else
        m_socket.connectToServer(SingleInstance::serverName(kKey));
        m_socket.waitForConnected(10000);
#endif
    }
    ~RawPeer()
    {
        close();
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    bool isConnected() const
    {
#ifdef Q_OS_UNIX
        return m_fd >= 0;
#else
        return m_socket.state() == QLocalSocket::ConnectedState;
#endif
    }
    // True when all of `bytes` went out.
    bool write(const QByteArray &bytes)
    {
#ifdef Q_OS_UNIX
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
#else
        return m_socket.write(bytes) == bytes.size() && m_socket.waitForBytesWritten(10000);
#endif
    }
    void close()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#else
        m_socket.abort();
#endif
    }

private:
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QLocalSocket m_socket;
#endif
};

} // namespace

class SingleInstanceTest : public FormTest
{
    Q_OBJECT
private slots:
    void init()
    {
        FormTest::init();
        m_a = m_folder->writeFirmware(QStringLiteral("A1.tphe"), 0x1A2B3C4D);
        m_b = m_folder->writeFirmware(QStringLiteral("B1.tphe"), 0x5A6B7C8D, 2);
        // Wired as the program's start wires them.
        m_form = m_folder->makeForm();
        m_instance = std::make_unique<SingleInstance>(kKey);
        QCOMPARE(m_instance->start(std::nullopt), SingleInstance::Start::Running);
        QVERIFY(m_instance->isListening());
        TMainForm *form = m_form.get();
        connect(m_instance.get(), &SingleInstance::activationRequested, form, &TMainForm::MyMessage);
        m_form->show();
    }
    void cleanup()
    {
        m_instance.reset();
        cleanupExpectingNoErrorBox();
    }

    void forwardedPathLoads_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("full path") << false;
        QTest::newRow("firmware name") << true;
    }
    void forwardedPathLoads()
    {
        QFETCH(bool, byName);
        const QString argument = byName ? QStringLiteral("A1") : m_a;
        QVERIFY(forwardFromSecondStart(argument));
        QCOMPARE(edit("RE_FirmwareParam")->text(), argument);
        QCOMPARE(edit("RE_FirmwareFile")->text(), argument);
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), m_a);
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
        QVERIFY(m_form->flasher().FirmwareLoaded());
    }

    void withoutArgumentNothingLoads()
    {
        m_form->showMinimized();
        QVERIFY(forwardFromSecondStart(std::nullopt));
        QVERIFY(!(m_form->windowState() & Qt::WindowMinimized));
        QCOMPARE(edit("RE_FirmwareParam")->text(), QString());
        QCOMPARE(label("RSP_Msg")->text(), QString());
        QVERIFY(!m_form->flasher().FirmwareLoaded());
    }

    void samePathAgainDoesNotReload()
    {
        QVERIFY(forwardFromSecondStart(m_a));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
        edit("RE_FirmwareFile")->setText(m_b); // chosen with the file dialog
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("5A6B7C8D"));

        QVERIFY(forwardFromSecondStart(m_a));
        QCOMPARE(edit("RE_FirmwareParam")->text(), m_a);
        QCOMPARE(edit("RE_FirmwareFile")->text(), m_b);
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), m_b);
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("5A6B7C8D"));

        QVERIFY(forwardFromSecondStart(QStringLiteral("A1"))); // another text: loads
        QCOMPARE(label("RL_FirmwareFile")->toolTip(), m_a);
    }

    void emptyArgumentIsANameNotFound()
    {
        QVERIFY(forwardFromSecondStart(m_a));
        QVERIFY(forwardFromSecondStart(QString()));
        QCOMPARE(edit("RE_FirmwareParam")->text(), QString());
        QCOMPARE(label("RSP_Msg")->text(), QStringLiteral("固件未发现："));
        QVERIFY(isRed(label("RSP_Msg")));
    }

    // The vehicle travels with the argument and shows above the firmware, as
    // plain text on one line, until the next hand-off.
    void vehicleTravelsWithTheArgument_data()
    {
        QTest::addColumn<QString>("vehicle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Europe / Audi / A3 / 2013-2018 433MHz")
                               << QStringLiteral("Europe / Audi / A3 / 2013-2018 433MHz");
        QTest::newRow("commas and quotes") << QStringLiteral("中国 / 比亚迪 / 唐, \"DM\", 'EV'")
                                           << QStringLiteral("中国 / 比亚迪 / 唐, \"DM\", 'EV'");
        QTest::newRow("line ends") << QStringLiteral("North\nAmerica / Ford\r\n/ F-150")
                                   << QStringLiteral("North America / Ford / F-150");
        QTest::newRow("markup") << QStringLiteral("<b>Audi</b> <img src=x>")
                                << QStringLiteral("<b>Audi</b> <img src=x>");
        QTest::newRow("right-to-left override")
            << QStringLiteral("Europe / Audi / A8") + QChar(0x202E) + QStringLiteral(" / 2015-2020")
            << QStringLiteral("Europe / Audi / A8 / 2015-2020");
    }
    void vehicleTravelsWithTheArgument()
    {
        QFETCH(QString, vehicle);
        QFETCH(QString, shown);
        QVERIFY(forwardFromSecondStart(QStringLiteral("A1"), vehicle));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
        QLabel *car = label("LabVehicle");
        QCOMPARE(car->text(), QStringLiteral("车型：") + shown);
        QCOMPARE(car->toolTip(), car->text());
        QCOMPARE(car->textFormat(), Qt::PlainText);
        QVERIFY(car->isVisible());
        QCOMPARE(m_form->flasher().vehicle(), shown);

        // A start without an argument only raises the window: the vehicle stays.
        QVERIFY(forwardFromSecondStart(std::nullopt, QStringLiteral("ignored")));
        QCOMPARE(car->text(), QStringLiteral("车型：") + shown);
        // The same firmware for another car: not loaded again, the car changes.
        QVERIFY(forwardFromSecondStart(QStringLiteral("A1"), QStringLiteral("Europe / BMW")));
        QCOMPARE(car->text(), QStringLiteral("车型：Europe / BMW"));
        // One too long for the window ends in "…"; its tooltip holds it whole.
        const QString longer = QStringLiteral("North America / Ford / ") + QString(200, u'F');
        QVERIFY(forwardFromSecondStart(QStringLiteral("A1"), longer));
        QCOMPARE(car->toolTip(), QStringLiteral("车型：") + longer);
        QVERIFY(car->text().endsWith(QStringLiteral("…")));
        QVERIFY(car->width() <= car->parentWidget()->width());
        // A hand-off without a vehicle has none.
        QVERIFY(forwardFromSecondStart(m_b));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("5A6B7C8D"));
        QVERIFY(!car->isVisible());
        QCOMPARE(m_form->flasher().vehicle(), QString());
    }

    // A request laid out without the vehicle, as a start of an older Burnix
    // sends it, still hands its argument over.
    void requestWithoutTheVehicle()
    {
        QVERIFY(forwardFromSecondStart(m_a, QStringLiteral("Europe / Audi")));
        QByteArray body;
        QDataStream(&body, QIODevice::WriteOnly) << quint8(1) << QStringLiteral("B1");
        QByteArray request;
        QDataStream(&request, QIODevice::WriteOnly) << quint32(body.size());
        RawPeer older;
        QVERIFY(older.isConnected());
        QVERIFY(older.write(request + body));
        QTRY_COMPARE_WITH_TIMEOUT(label("RE_OLDUID")->text(), QStringLiteral("5A6B7C8D"), 20000);
        QCOMPARE(m_form->flasher().vehicle(), QString());
        QVERIFY(!label("LabVehicle")->isVisible());
    }

    void nobodyListening()
    {
        m_instance.reset();
        QVERIFY(!SingleInstance::forward(kKey, QStringLiteral("A1"), 2000));
#ifdef Q_OS_UNIX
        // A socket file left behind by an instance that crashed does not block the next one.
        const QByteArray path = QFile::encodeName(SingleInstance::serverName(kKey));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QFile::decodeName(path)));
        QVERIFY(!SingleInstance::forward(kKey, QStringLiteral("A1"), 2000));
#endif
        SingleInstance next(kKey);
        QCOMPARE(next.start(std::nullopt), SingleInstance::Start::Running);
        QVERIFY(forwardFromSecondStart(std::nullopt));
    }

    // A second start is answered at once, whatever the window is doing: here a
    // modal error box that the first hand-over brought up.
    void handOverWhileAModalBoxIsOpen()
    {
        QByteArray bad = FirmwareWriter::tpheText(TestSupport::randomImage(3, 0x0A0B0C0D));
        bad.replace(43 + 2 + 1, 2, "1G"); // the count of line 2 is not hex: the load ends in the error box
        m_folder->write(QStringLiteral("Firmware/HEXERR.tphe"), bad);

        std::atomic<int> first{-1};
        bool firstAnsweredDuringBox = false;
        bool secondAnsweredDuringBox = false;
        bool boxShown = false;
        ErrorBox::setPresenter([&](QWidget *parent, const QString &text) {
            QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, parent);
            QTimer::singleShot(0, &box, [&] {
                boxShown = true;
                firstAnsweredDuringBox = QTest::qWaitFor([&] { return first != -1; }, 10000) && first == 1;
                // A peer that goes away in the middle of its request changes nothing.
                RawPeer quitter;
                QVERIFY(quitter.isConnected());
                QVERIFY(quitter.write(QByteArray("\0\0", 2)));
                quitter.close();
                std::atomic<int> second{-1};
                std::thread secondStart(
                    [&] { second = SingleInstance::forward(kKey, QStringLiteral("B1"), 10000) ? 1 : 0; });
                secondAnsweredDuringBox = QTest::qWaitFor([&] { return second != -1; }, 15000) && second == 1;
                secondStart.join();
                box.accept();
            });
            box.exec();
        });
        std::thread firstStart(
            [&] { first = SingleInstance::forward(kKey, QStringLiteral("HEXERR"), 10000) ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(boxShown && first != -1, 20000);
        firstStart.join();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QVERIFY(firstAnsweredDuringBox);
        QVERIFY(secondAnsweredDuringBox);
        // The second start's firmware was taken while the box was open.
        QTRY_COMPARE(label("RE_OLDUID")->text(), QStringLiteral("5A6B7C8D"));
        QVERIFY(m_form->flasher().FirmwareLoaded());
        ErrorBox::setPresenter([this](QWidget *, const QString &text) { m_spy->messages << text; });
        QVERIFY(forwardFromSecondStart(QStringLiteral("A1")));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
    }

    // A start whose running instance is busy (its event loop held for longer
    // than a start used to wait for an answer) waits for it and hands over,
    // rather than becoming a second running instance.
    void startWaitsWhileTheRunningInstanceIsBusy()
    {
        std::atomic<int> outcome{-1};
        std::atomic<bool> secondListened{false};
        std::thread secondStart([&] {
            SingleInstance second(kKey);
            outcome = int(second.start(m_a, QStringLiteral("Europe / Audi")));
            secondListened = second.isListening();
        });
        // Busy: no event is handled here for a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyMs));
        QVERIFY(outcome == -1);
        QTRY_VERIFY_WITH_TIMEOUT(outcome != -1, 20000);
        secondStart.join();
        QCOMPARE(SingleInstance::Start(outcome.load()), SingleInstance::Start::HandedOver);
        QVERIFY(!secondListened);
        QTRY_COMPARE_WITH_TIMEOUT(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"), 20000);
        QCOMPARE(m_form->flasher().vehicle(), QStringLiteral("Europe / Audi"));
    }

    // Of starts at the same moment exactly one becomes the running instance,
    // whichever it is, and the others hand their requests to it.
    void startsAtTheSameMoment()
    {
        m_instance.reset();
        for (int round = 0; round < 10; ++round) {
            constexpr int kStarts = 3;
            std::latch ready(kStarts);
            std::atomic<int> running{0};
            std::atomic<int> handedOver{0};
            std::atomic<int> received{0};
            std::atomic<bool> othersDone{false};
            // Threads of the toolkit's own, so the one that runs can listen.
            std::vector<std::unique_ptr<QThread>> starts;
            const auto joinAll = qScopeGuard([&] {
                othersDone = true;
                for (const auto &t : starts)
                    t->wait();
            });
            for (int i = 0; i < kStarts; ++i) {
                starts.emplace_back(QThread::create([&, i] {
                    SingleInstance instance(kKey);
                    ready.arrive_and_wait();
                    const auto outcome = instance.start(QString::number(i));
                    if (outcome == SingleInstance::Start::HandedOver) {
                        ++handedOver;
                        return;
                    }
                    if (outcome != SingleInstance::Start::Running)
                        return;
                    ++running;
                    // The running one serves the others until they are done.
                    QEventLoop loop;
                    connect(&instance, &SingleInstance::activationRequested, &loop, [&] { ++received; });
                    QTimer poll;
                    connect(&poll, &QTimer::timeout, &loop, [&] {
                        if (othersDone)
                            loop.quit();
                    });
                    poll.start(10);
                    loop.exec();
                }));
                starts.back()->start();
            }
            QTRY_VERIFY_WITH_TIMEOUT(running + handedOver == kStarts, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(received.load(), kStarts - 1, 20000);
            QCOMPARE(running.load(), 1);
            QCOMPARE(handedOver.load(), kStarts - 1);
        }
    }

    // The claim is one process's at a time, and free again once its holder ends.
    void claimIsExclusive()
    {
        const std::string folder = QFile::encodeName(SingleInstance::channelFolder()).toStdString();
        InstanceClaim other("BurnixClaimTest", folder);
        QCOMPARE(other.tryTake(), InstanceClaim::Result::Taken);
        QCOMPARE(other.tryTake(), InstanceClaim::Result::Taken);
        {
            InstanceClaim second("BurnixClaimTest", folder);
            QCOMPARE(second.tryTake(), InstanceClaim::Result::HeldElsewhere);
            QVERIFY(!second.held());
        }
        auto first = std::make_unique<InstanceClaim>("BurnixClaimTest2", folder);
        QCOMPARE(first->tryTake(), InstanceClaim::Result::Taken);
        first.reset();
        InstanceClaim after("BurnixClaimTest2", folder);
        QCOMPARE(after.tryTake(), InstanceClaim::Result::Taken);
        QVERIFY(after.held());
        InstanceClaim nowhere("BurnixClaimTest", std::string());
        QCOMPARE(nowhere.tryTake(), InstanceClaim::Result::Unavailable);
    }

    // Requests that are not ours are dropped, and the next start is served.
    void peersThatBreakTheProtocol()
    {
        RawPeer silent; // connects and says nothing
        QVERIFY(silent.isConnected());
        RawPeer huge; // announces a request of 4 GiB
        QVERIFY(huge.isConnected());
        QVERIFY(huge.write("\xFF\xFF\xFF\xFF"));
        QTest::qWait(50);
        huge.close();
        QVERIFY(forwardFromSecondStart(QStringLiteral("A1")));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
        silent.close();
    }

    // An accept that fails for want of file descriptors closes the channel;
    // the instance opens it again, so later starts still find it.
    void keepsListeningAfterAFailedAccept()
    {
#ifndef Q_OS_UNIX
        QSKIP("the limit of open files is a POSIX system's");
#else
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(client >= 0);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(client + 16);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::vector<int> hogs;
        for (int fd; (fd = ::dup(client)) >= 0;)
            hogs.push_back(fd);
        const QByteArray path = QFile::encodeName(SingleInstance::serverName(kKey));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QTRY_VERIFY(!m_instance->isListening());
        for (int fd : hogs)
            ::close(fd);
        ::close(client);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_instance->isListening(), 10000);
        QVERIFY(forwardFromSecondStart(QStringLiteral("A1")));
        QCOMPARE(label("RE_OLDUID")->text(), QStringLiteral("1A2B3C4D"));
#endif
    }

    // The channel lives only in a folder that this user alone can reach.
    void channelFolderIsPrivate()
    {
#ifndef Q_OS_UNIX
        QSKIP("the channel is a named pipe here, in no folder");
#else
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir dir;
        const QString open = dir.filePath(QStringLiteral("open"));
        const QString closed = dir.filePath(QStringLiteral("closed"));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QDir().mkpath(open) && QDir().mkpath(closed));
        QVERIFY(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(closed, link));
        for (const auto &[folder, used] :
             std::initializer_list<std::pair<QString, bool>>{{closed, true}, {open, false}, {link, false}}) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
            const QString chosen = SingleInstance::channelFolder();
            QCOMPARE(chosen == folder, used);
            if (!chosen.isEmpty()) {
                struct stat st
                {
                };
                QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &st), 0);
                QVERIFY(S_ISDIR(st.st_mode));
                QCOMPARE(st.st_uid, ::getuid());
                QCOMPARE(st.st_mode & 077, 0u);
            }
        }
        qputenv("XDG_RUNTIME_DIR", saved);
#endif
    }

private:
    std::unique_ptr<SingleInstance> m_instance;
    QString m_a;
    QString m_b;
};

TPMS_UI_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
