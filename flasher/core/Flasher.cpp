#include "flasher/core/Flasher.h"

#include "common/FirmwareLookup.h"
#include "common/HandOffArguments.h"
#include "common/PlainText.h"
#include "flasher/core/ShownText.h"

#include <QDir>
#include <QFileInfo>

Flasher::Flasher(const BurnixSettings &settings, QObject *parent) : Flasher(settings, {}, parent) {}

Flasher::Flasher(const BurnixSettings &settings, DeviceIdentifier::Draw draw, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_id(draw ? DeviceIdentifier(std::move(draw)) : DeviceIdentifier()), m_autoGen(settings.AutoGen),
      m_programmer(new Programmer(this)), m_journal(settings.Journal)
{
    connect(m_programmer, &Programmer::searchStarted, this, &Flasher::changed);
    connect(m_programmer, &Programmer::deviceLost, this, [this] {
        m_seekDevice = true;
        // A run's own failure says it, when the run ends right after this.
        if (m_busy)
            emit changed();
        else
            ShowMsg(m_texts[BurnixText::DeviceLost], true);
    });
    connect(m_programmer, &Programmer::portPassedOver, this, &Flasher::portPassedOver);
    connect(m_programmer, &Programmer::blockAccepted, this, [this](int blocksDone) {
        m_downloadPercent = ShownText::roundHalfEven(blocksDone * 100.0 / FirmwareLayout::kBlockCount);
        emit changed();
    });
    connect(m_programmer, &Programmer::programProgress, this, [this](int percent) {
        m_programPercent = percent;
        emit changed();
        emit programProgress(percent);
    });
}

Flasher::~Flasher()
{
    // The link closes, with no operation left to report, while the state it
    // would report to is still whole.
    delete m_programmer;
}

void Flasher::ShowMsg(const QString &msg, bool Stat)
{
    m_message = msg;
    m_messageIsFailure = Stat;
    m_detail.clear();
    emit message(shownMessage(), Stat);
    emit changed();
}

QString Flasher::shownMessage() const
{
    if (m_note.isEmpty())
        return m_message;
    if (m_message.isEmpty())
        return m_note;
    return m_message + QStringLiteral("  ") + m_note;
}

void Flasher::setNote(const QString &note)
{
    m_note = note;
    emit changed();
}

void Flasher::ShowButton()
{
    // A lost device stays within reach: the download looks for it first.
    const bool ready = m_firmwareLoaded && (DeviceConnected() || DeviceLost());
    m_autoProgramEnabled = ready;
    m_write32BEnabled = ready;
    emit changed();
}

void Flasher::setFirmwareParam(const QString &text)
{
    if (text == m_firmwareParam)
        return;
    m_firmwareParam = text;
    emit changed();
    setFirmwareFile(text);
}

void Flasher::handOff(const QString &firmware, const QString &vehicle)
{
    if (!m_busy)
        setVehicle(vehicle);
    setFirmwareParam(firmware);
}

void Flasher::chooseFirmware(const QString &path)
{
    if (!m_busy)
        setVehicle({});
    setFirmwareFile(path);
}

void Flasher::setVehicle(const QString &vehicle)
{
    const QString line = HandOffArguments::oneLine(vehicle);
    if (line == m_vehicle)
        return;
    m_vehicle = line;
    // The sensor programmed last went on the vehicle before; another car's
    // sensors begin at its first wheel.
    m_lastSensor.clear();
    if (!line.isEmpty())
        m_wheel = Wheel::FrontLeft;
    // The job card is the car's: another car starts a card of its own.
    m_card = JobCard();
    m_card.vehicle = line;
    emit changed();
}

JobCard Flasher::jobCard() const
{
    JobCard card = m_card;
    card.shop = m_settings.ShopName;
    card.made = QDateTime::currentDateTime();
    return card;
}

void Flasher::setWheel(Wheel wheel)
{
    if (wheel == m_wheel)
        return;
    m_wheel = wheel;
    emit changed();
}

QString Flasher::vehicleLabel() const
{
    return m_vehicle.isEmpty() ? QString() : m_texts[BurnixText::VehicleTxt] + m_vehicle;
}

void Flasher::setFirmwareFile(const QString &text)
{
    if (text == m_firmwareFile)
        return;
    m_firmwareFile = text;
    emit changed();
    runFirmwareSelection();
}

void Flasher::runFirmwareSelection()
{
    if (m_busy) {
        ShowMsg(m_texts[BurnixText::Refreshing] + m_firmwareFile, true);
        return;
    }
    setNote({});
    // The sensor programmed last had the firmware before.
    m_lastSensor.clear();
    m_resolvedPath = FirmwareLookup::FindFirmwareFile(m_firmwareFile, m_settings.FirmwarePath);
    if (!m_resolvedPath.isEmpty()) {
        const QString name = QFileInfo(m_resolvedPath).fileName();
        // A file's name may hold a line end or a direction control: each
        // label shows it on one line, in the order it was written.
        const QString shownPath = PlainText::oneLine(m_resolvedPath);
        m_firmwareLabel = ShownText::shortenedPath(shownPath);
        // The whole path as the system writes it (backslashes on Windows).
        m_firmwareHint = QDir::toNativeSeparators(shownPath);
        m_fileNameLabel =
            QStringLiteral("Firmware:") + ShownText::ExtractFileNameNoExt(PlainText::oneLine(name));
        ShowMsg(m_texts[BurnixText::OpenFirmware] + ShownText::ExtractFileNameNoExt(name), false);

        // A read or hex error leaves here as an exception, with nothing loaded.
        Firmware::LoadResult result;
        try {
            result = m_firmware.OpenFirmwareFile(m_resolvedPath);
        } catch (const EHexLineError &e) {
            unloadFirmware();
            // The hex conversion's only error, in the language in force.
            throw EConvertError(QStringLiteral("%1 (%2)").arg(
                m_texts[BurnixText::HexCharTxt],
                m_texts.format(BurnixText::DataForErr, QString::number(e.line()))));
        } catch (...) {
            unloadFirmware();
            throw;
        }
        m_lastLoad = result;
        if (!result.ok) {
            unloadFirmware();
            ShowMsg(result.incomplete
                        ? m_texts.format(BurnixText::FirmIncomplete,
                                         {QString::number(result.lines),
                                          QString::number(FirmwareLayout::kCompleteLines)})
                        : m_texts.format(BurnixText::DataForErr, QString::number(result.badLine)),
                    true);
        } else {
            QString msg = m_texts.format(BurnixText::DataReadComp, QString::number(result.lines));
            if (m_settings.Admin)
                msg += m_texts[BurnixText::CheckCode] + QString::fromLatin1(m_firmware.LibCheckCode());
            ShowMsg(msg, false);
            m_loadedPath = m_resolvedPath;
            m_firmwareLoaded = true;
            m_firmwareFileIntact = true;
            m_checkLibEnabled = false;
            m_programEnabled = false;
            ShowButton();
            m_id.GetOldUserID(m_firmware.initialCode());
            if (m_autoGen)
                m_id.GenGenerateUID();
            ShowUID();
        }
    } else {
        // The firmware loaded before is not what was asked for: it goes, so
        // that nothing but the one asked for can ever be sent.
        unloadFirmware();
        ShowMsg(m_texts[BurnixText::NoFoundFirmware] + m_firmwareFile, true);
    }
    m_downloadBarVisible = false;
    m_programBarVisible = false;
    emit changed();
}

QString Flasher::firmwareLabel() const
{
    return m_firmwareLoaded ? m_firmwareLabel : m_texts[BurnixText::NoFirmLoaded];
}

void Flasher::unloadFirmware()
{
    m_firmwareFileIntact = false;
    m_firmwareLoaded = false;
    m_loadedPath.clear();
    m_firmwareLabel.clear();
    m_firmwareHint.clear();
    m_checkLibEnabled = false;
    m_programEnabled = false;
    ShowButton();
}

void Flasher::setAutoGen(bool on)
{
    m_autoGen = on;
    emit changed();
}

void Flasher::setUidHex(bool hex)
{
    m_uidHex = hex;
    ShowUID();
}

void Flasher::setUidText(const QString &text)
{
    m_uidText = text;
}

void Flasher::generateId()
{
    m_id.GenGenerateUID();
    ShowUID();
}

void Flasher::ShowUID()
{
    m_uidText = m_id.newText(m_uidHex);
    m_oldUidText = m_id.oldText(m_uidHex);
    emit changed();
}
