#pragma once

#include "common/JobCard.h"
#include "common/WheelPosition.h"
#include "flasher/core/BurnixSettings.h"
#include "flasher/core/BurnixTexts.h"
#include "flasher/core/DeviceIdentifier.h"
#include "flasher/core/Firmware.h"
#include "flasher/core/Programmer.h"
#include "flasher/core/SensorJournal.h"

#include <QObject>
#include <QStringList>

#include <functional>

// Burnix without its window: the flasher's state and every rule that changes it.
// The window, the command-line tool and the tests drive it alike; it reports
// through `message` (each status line as it is shown), `changed` (anything
// the window shows may have changed: read it back from the getters) and
// `operationEnded` (once that state is current). It is the one writer of that
// state. Its Programmer is the loader: Flasher checks what it hands over,
// hands it the ports, blocks, check code and identifier, runs the automatic
// chain from one operation's end to the next, and decides the messages, the
// buttons and the bars that follow.
class Flasher : public QObject
{
    Q_OBJECT
public:
    explicit Flasher(const BurnixSettings &settings, QObject *parent = nullptr);
    Flasher(const BurnixSettings &settings, DeviceIdentifier::Draw draw, QObject *parent = nullptr);
    ~Flasher() override;

    const BurnixSettings &settings() const { return m_settings; }
    BurnixTexts &texts() { return m_texts; }
    const BurnixTexts &texts() const { return m_texts; }

    // The status line: the last message, and a note in red beside it that
    // must stay in view (the last sensor's journal line could not be written)
    // until the next programming ends, a download starts or a firmware is
    // chosen.
    void ShowMsg(const QString &msg, bool Stat);
    const QString &lastMessage() const { return m_message; }
    bool lastMessageIsFailure() const { return m_messageIsFailure; }
    const QString &messageNote() const { return m_note; }
    // What lies behind the message, one item a line (the ports a search
    // passed over, and why); empty when there is nothing more to say.
    const QString &messageDetail() const { return m_detail; }
    // The message and its note as one line, as a log or a terminal shows them.
    QString shownMessage() const;

    // Firmware hand-over: the received-path field and the name-or-path field.
    // Setting the text a field already holds changes nothing.
    void setFirmwareParam(const QString &text);
    void setFirmwareFile(const QString &text);
    const QString &firmwareParam() const { return m_firmwareParam; }
    const QString &firmwareFile() const { return m_firmwareFile; }

    // A hand-off from the catalogue (the command line, a second start): the
    // vehicle that came with the firmware (empty: none) takes the place of the
    // one before, then the firmware goes into the received-path field. During a
    // run the firmware is refused and the vehicle stays that of the run.
    void handOff(const QString &firmware, const QString &vehicle);
    // A firmware chosen by hand (the file dialog): no vehicle goes with it.
    void chooseFirmware(const QString &path);
    // The vehicle the firmware was handed over for, one line of plain text
    // (HandOffArguments::oneLine); each journal line keeps it. Empty: none.
    const QString &vehicle() const { return m_vehicle; }
    void setVehicle(const QString &vehicle);
    // What the window shows above the firmware: "车型：" and the vehicle; empty
    // while there is none.
    QString vehicleLabel() const;

    // The wheel the next sensor is for; each journal line keeps it. A
    // programmed sensor moves it on to the next wheel round the car
    // (WheelPosition::next), a failed one keeps it for the next try, and
    // another vehicle starts again at the front left.
    Wheel wheel() const { return m_wheel; }
    void setWheel(Wheel wheel);

    // The job card of the car on screen: each sensor sent the program command
    // since its vehicle came (or since the start, or a firmware chosen by
    // hand), the latest per wheel, with the shop's name and the time now.
    JobCard jobCard() const;
    bool hasJobCard() const { return !m_card.sensors.empty(); }

    // What the firmware group shows.
    // The loaded firmware's path, shortened; a placeholder while none is loaded.
    QString firmwareLabel() const;
    const QString &firmwareHint() const { return m_firmwareHint; }
    const QString &fileNameLabel() const { return m_fileNameLabel; }
    bool FirmwareFileIntact() const { return m_firmwareFileIntact; }
    bool FirmwareLoaded() const { return m_firmwareLoaded; }
    const Firmware &firmware() const { return m_firmware; }
    // What the last load read (lines, first bad line); empty before any load.
    const Firmware::LoadResult &lastLoad() const { return m_lastLoad; }
    // The path the last selection resolved to (empty when not found).
    const QString &resolvedPath() const { return m_resolvedPath; }
    // The file of the last successful load: what the blocks were built from.
    const QString &loadedPath() const { return m_loadedPath; }

    // Identifier group.
    DeviceIdentifier &identifier() { return m_id; }
    const DeviceIdentifier &identifier() const { return m_id; }
    bool autoGen() const { return m_autoGen; }
    void setAutoGen(bool on);
    bool uidHex() const { return m_uidHex; }
    void setUidHex(bool hex); // a click on "Hex格式": shows the stored identifiers again
    const QString &uidText() const { return m_uidText; }
    void setUidText(const QString &text); // the user typed into the new-ID field
    const QString &oldUidText() const { return m_oldUidText; }
    void generateId(); // "生成 ID"
    void ShowUID();

    // The device operations. "连接设备": lists the ports and has each tried
    // until the device answers. "自动刷机" (chain) or "下发" (download only),
    // "校库", "刷机". Each ends with `operationEnded`, except one that a newer
    // search takes the link from; a refused one ends at once. After the device
    // was lost, each first looks for it again as "连接设备" does: the search's
    // end comes first, and the operation starts only when the device answered
    // (otherwise it ends as failed).
    using Operation = Programmer::Operation;
    void RBB_ConnComClick();
    void startDownload(bool chain);
    void startCheck();
    void startProgram();
    // The machine's serial ports followed by the ports the ExtraPorts setting
    // names (ExtraPort::path); tests and the command line put their own list in
    // its place.
    void GetComPortNames(QStringList &AList) const;
    void setPortLister(std::function<QStringList()> lister) { m_portLister = std::move(lister); }
    // The loader, for tests and measurements that reach into the link.
    Programmer &programmer() { return *m_programmer; }

    // Buttons and bars the rules enable and show.
    bool DeviceConnected() const { return m_programmer->DeviceConnected(); }
    // The device found went away (Programmer::DeviceLost): each operation
    // looks for it again first, until a search finds it or "连接设备" finds none.
    bool DeviceLost() const { return m_seekDevice; }
    // What the connection lamp says when pointed at: the device's port, or
    // that the device was lost; empty when none was found.
    QString lampHint() const;
    // The device's port while one is connected.
    QString connectedPort() const { return m_programmer->connectedPort(); }
    bool Busy() const { return m_busy; }
    // The chain flag: a finished download starts the check, a passed check the programming.
    bool chain() const { return m_chain; }
    bool autoProgramEnabled() const { return m_autoProgramEnabled; }
    bool write32BEnabled() const { return m_write32BEnabled; }
    bool checkLibEnabled() const { return m_checkLibEnabled; }
    bool programEnabled() const { return m_programEnabled; }
    bool downloadBarVisible() const { return m_downloadBarVisible; }
    int downloadPercent() const { return m_downloadPercent; }
    bool programBarVisible() const { return m_programBarVisible; }
    int programPercent() const { return m_programPercent; }
    // The bar's run ended in a failure: it shows that, not a percentage.
    bool downloadFailed() const { return m_downloadFailed; }
    bool programFailed() const { return m_programFailed; }
    // The sensor programmed last, its identifier as the device received it
    // and the journal keeps it, with the time; until the next run ends (empty
    // when that run programmed none) or the vehicle or the firmware changes.
    const QString &lastSensorText() const { return m_lastSensor; }
    void ShowButton();

signals:
    void message(const QString &text, bool failure);
    void changed();
    // An operation came to its end and the state above shows it: the search
    // with a device or none, the others finished/passed or failed. A good
    // download or check of the chain goes on to the next step after this.
    void operationEnded(Programmer::Operation operation, bool ok);
    // The search passed over a port that could not be opened: the component's
    // message and the system's reason (the window shows neither).
    void portUnusable(const QString &port, const QString &message, const QString &reason);
    // The device reported its programming progress (a percentage, 0 to 100),
    // after programPercent() took it; a report may repeat the last percentage.
    void programProgress(int percent);
    // A programming run that sent the program command came to its end: the
    // identifier sent (8 hex digits), and "ok" or the failure text shown.
    void sensorProgrammed(const QByteArray &idHex, bool ok, const QString &result);

private:
    void runFirmwareSelection();
    void unloadFirmware();
    void setBusy(bool busy);
    void setNote(const QString &note);
    Programmer::LineSettings lineSettings() const;
    // Why an operation does not start, said in red.
    bool refuseWithoutDevice();
    bool refuseWithoutFirmware();
    bool refuseIdentifier();
    // With the device lost, looks for it first and runs `start` once it
    // answers; false when the device was not lost.
    bool seekLostDevice(Operation operation, std::function<void()> start);
    void searchDevice(std::function<void(bool found)> then);
    // A failure's text, with the loss of the device when that came with it.
    QString failureText(QString text) const;
    void runStarted();
    void portPassedOver(const QString &port, Programmer::PortVerdict verdict, const QString &message,
                        std::optional<CommsFailure> failure, const QString &reason);
    void searchEnded(bool found);
    void beginCheck();
    void beginProgram();
    void programmingEnded(const ProgrammingOutcome &outcome);

    BurnixSettings m_settings;
    BurnixTexts m_texts;
    Firmware m_firmware;
    DeviceIdentifier m_id;

    QString m_message;
    bool m_messageIsFailure = false;
    QString m_note;
    QString m_detail;
    QStringList m_portsPassedOver;
    QString m_lastSensor;
    QString m_firmwareParam;
    QString m_firmwareFile;
    QString m_vehicle;
    Wheel m_wheel = Wheel::FrontLeft;
    JobCard m_card;
    QString m_firmwareLabel;
    QString m_firmwareHint;
    QString m_fileNameLabel;
    QString m_resolvedPath;
    QString m_loadedPath;
    bool m_firmwareFileIntact = false;
    bool m_firmwareLoaded = false;
    Firmware::LoadResult m_lastLoad;

    bool m_autoGen = true;
    bool m_uidHex = true;
    QString m_uidText;
    QString m_oldUidText;

    Programmer *m_programmer;
    std::function<QStringList()> m_portLister;
    // What follows the running search: the operation it was started for.
    std::function<void(bool found)> m_afterSearch;
    bool m_busy = false;
    bool m_seekDevice = false;
    bool m_chain = false;
    bool m_autoProgramEnabled = false;
    bool m_write32BEnabled = false;
    bool m_checkLibEnabled = false;
    bool m_programEnabled = false;
    bool m_downloadBarVisible = false;
    int m_downloadPercent = 0;
    bool m_programBarVisible = false;
    int m_programPercent = 50;
    bool m_downloadFailed = false;
    bool m_programFailed = false;

    SensorJournal m_journal;
};
