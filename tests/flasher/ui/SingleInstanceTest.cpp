// A second start hands its argument to the running window over the local
// socket; the window takes it like a start argument.

#include "UiTestKit.h"

#include "Flasher.h"
#include "SingleInstance.h"
#include "TMainForm.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <optional>
#include <thread>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace UiTestKit;

namespace {

const QString kKey = QStringLiteral("BurnixWindowTest");

// SingleInstance::forward blocks until the running instance answered, and the
// instance answers on this thread: run it aside and keep the event loop going.
bool forwardFromSecondStart(const std::optional<QString> &argument)
{
    std::atomic<int> result{-1};
    std::thread second([&] { result = SingleInstance::forward(kKey, argument, 10000) ? 1 : 0; });
    const bool answered = QTest::qWaitFor([&] { return result != -1; }, 20000);
    second.join();
    return answered && result == 1;
}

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
        QVERIFY(m_instance->listen());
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

    void nobodyListening()
    {
        m_instance.reset();
        QVERIFY(!SingleInstance::forward(kKey, QStringLiteral("A1"), 2000));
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
        SingleInstance next(kKey);
        QVERIFY(next.listen());
        QVERIFY(forwardFromSecondStart(std::nullopt));
    }

private:
    std::unique_ptr<SingleInstance> m_instance;
    QString m_a;
    QString m_b;
};

TPMS_UI_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
