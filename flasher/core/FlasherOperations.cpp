// The flasher's device operations: what it checks and hands to its loader,
// the automatic chain, and the state each operation's end leaves shown.

#include "flasher/core/Flasher.h"

#include "flasher/core/ExtraPort.h"
#include "flasher/core/ShownText.h"
#include "flasher/serial/ComPorts.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

namespace {

// The serial component's failure in the language in force.
QString commsFailureText(CommsFailure failure, const QString &port, const BurnixTexts &texts)
{
    switch (failure) {
    case CommsFailure::Open:
        return texts.format(BurnixText::CommOpenTxt, port);
    case CommsFailure::PortName:
        return texts.format(BurnixText::CommNameTxt, port);
    case CommsFailure::Buffer:
        return texts.format(BurnixText::CommBufferTxt, port);
    case CommsFailure::Event:
    case CommsFailure::ReadThread:
    case CommsFailure::WriteThread:
        break;
    }
    return texts[BurnixText::CommThreadTxt];
}

} // namespace

// --- The device operations -------------------------------------------------

void Flasher::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void Flasher::GetComPortNames(QStringList &AList) const
{
    if (m_portLister) {
        AList << m_portLister();
        return;
    }
    for (const std::string &port : ListSerialPorts())
        AList << QString::fromStdString(port);
    for (const QString &entry : m_settings.ExtraPorts)
        AList << ExtraPort::path(entry, m_settings.ProgramFolder);
}

Programmer::LineSettings Flasher::lineSettings() const
{
    Programmer::LineSettings line;
    line.baudRate = m_settings.baudRate();
    line.stopBits = static_cast<TStopBits>(m_settings.StopBits);
    line.byteSize = static_cast<TByteSize>(m_settings.ByteSize);
    line.parity = static_cast<TParity>(m_settings.Parity);
    return line;
}

bool Flasher::refuseWithoutDevice()
{
    if (DeviceConnected() || DeviceLost())
        return false;
    ShowMsg(m_texts[BurnixText::ConnDevBef], true);
    return true;
}

bool Flasher::refuseWithoutFirmware()
{
    // No firmware loaded, or the last one asked for was not found or did not
    // load: sending an image the technician did not ask for is never right.
    if (m_firmwareLoaded)
        return false;
    ShowMsg(m_texts[BurnixText::LoadFirmBef], true);
    return true;
}

bool Flasher::refuseIdentifier()
{
    const QString reason = DeviceIdentifier::checkText(m_uidText, m_uidHex, m_texts);
    if (reason.isEmpty())
        return false;
    ShowMsg(m_texts[BurnixText::InvalidID] + reason, true);
    return true;
}

bool Flasher::seekLostDevice(Operation operation, std::function<void()> start)
{
    if (!DeviceLost())
        return false;
    searchDevice([this, operation, start = std::move(start)](bool found) {
        if (found)
            start();
        else
            emit operationEnded(operation, false);
    });
    return true;
}

QString Flasher::failureText(QString text) const
{
    if (m_programmer->DeviceLost())
        text += QStringLiteral(": ") + m_texts[BurnixText::DeviceLost];
    return text;
}

QString Flasher::lampHint() const
{
    if (DeviceLost())
        return m_texts[BurnixText::DeviceLost];
    return connectedPort();
}

// A download starts a sensor's run afresh: the result line and both bars go.
// The programming bar keeps its percentage for when it shows again.
void Flasher::runStarted()
{
    m_message.clear();
    m_messageIsFailure = false;
    m_note.clear();
    m_detail.clear();
    m_downloadBarVisible = false;
    m_downloadPercent = 0;
    m_downloadFailed = false;
    m_programBarVisible = false;
    m_programFailed = false;
    emit changed();
}

// --- Connection search ----------------------------------------------------

void Flasher::RBB_ConnComClick()
{
    searchDevice({});
}

void Flasher::searchDevice(std::function<void(bool found)> then)
{
    m_portsPassedOver.clear();
    QStringList ports;
    GetComPortNames(ports);
    m_afterSearch = std::move(then);
    // Looked for before an operation, a device on no port at all is not found;
    // the lost one stays lost.
    if (ports.isEmpty() && m_afterSearch) {
        searchEnded(false);
        return;
    }
    // The search takes over the link: an operation that was running is no
    // longer followed, so it no longer keeps the flasher busy either. With no
    // port to try, nothing more happens and the operation goes on to its end.
    if (!ports.isEmpty() && m_busy)
        m_busy = false;
    m_programmer->search(ports, lineSettings(), m_settings.Interval,
                         [this](bool found) { searchEnded(found); });
}

void Flasher::portPassedOver(const QString &port, Programmer::PortVerdict verdict, const QString &message,
                             std::optional<CommsFailure> failure, const QString &reason)
{
    QString why;
    switch (verdict) {
    case Programmer::PortVerdict::Unusable: {
        const QString said = failure ? commsFailureText(*failure, port, m_texts) : message;
        emit portUnusable(port, said, reason);
        why = reason.isEmpty() ? said : reason;
        break;
    }
    case Programmer::PortVerdict::NoAnswer:
        why = m_texts[BurnixText::PortNoAnswer];
        break;
    case Programmer::PortVerdict::WrongAnswer:
        why = m_texts[BurnixText::PortBadAnswer];
        break;
    }
    // The component's messages hold a Chinese and an English line.
    why = why.simplified();
    m_portsPassedOver << port + QStringLiteral("：") + why;
}

void Flasher::searchEnded(bool found)
{
    // A search for a lost device on the way to an operation that finds none
    // leaves it to be looked for again by the next one.
    const std::function<void(bool)> then = std::exchange(m_afterSearch, nullptr);
    if (found || !then)
        m_seekDevice = false;
    if (found) {
        ShowButton();
        ShowMsg(connectedPort() + m_texts[BurnixText::ConnTo] + m_texts[BurnixText::Equipment] +
                    QString::fromLatin1(DataMath::BytesToHex(m_programmer->deviceName())),
                false);
        // A connection offers both at once, before any firmware is loaded: the
        // download itself says when there is nothing to send.
        m_autoProgramEnabled = true;
        m_write32BEnabled = true;
        emit changed();
    } else {
        ShowMsg(m_texts[BurnixText::NoFound] + m_texts[BurnixText::Equipment], true);
        if (!m_portsPassedOver.isEmpty())
            m_detail = m_texts[BurnixText::PortsTried] + u'\n' + m_portsPassedOver.join(u'\n');
        ShowButton();
    }
    emit operationEnded(Operation::Search, found);
    if (then)
        then(found);
}

// --- Download -------------------------------------------------------------

void Flasher::startDownload(bool chain)
{
    // The chain ends by programming a sensor: an identifier that cannot be sent
    // stops it before the first block rather than after the whole download.
    if (refuseWithoutDevice() || refuseWithoutFirmware() || (chain && refuseIdentifier())) {
        emit operationEnded(Operation::Download, false);
        return;
    }
    if (seekLostDevice(Operation::Download, [this, chain] { startDownload(chain); }))
        return;
    m_chain = chain;
    runStarted();
    m_downloadBarVisible = true;
    m_downloadPercent = 0;
    setBusy(true);

    QList<Programmer::Block> blocks;
    blocks.reserve(FirmwareLayout::kBlockCount);
    for (int i = 0; i < FirmwareLayout::kBlockCount; ++i) {
        const FileDataLine &entry = m_firmware.block(i);
        blocks.append({quint32(entry.Addr), entry.Data});
    }
    m_programmer->download(std::move(blocks), m_settings.Interval, [this](bool ok) {
        ShowMsg(ok ? m_texts[BurnixText::TranFirmware] + m_texts[BurnixText::FinishTxt]
                   : failureText(m_texts[BurnixText::TranFirmware] + m_texts[BurnixText::FailTxt]),
                !ok);
        if (ok)
            m_checkLibEnabled = true;
        else {
            m_downloadFailed = true;
            m_lastSensor.clear();
        }
        setBusy(false);
        emit operationEnded(Operation::Download, ok);
        if (ok && m_chain)
            beginCheck();
    });
}

// --- Check ----------------------------------------------------------------

// The single steps leave the result line and the download bar as they are
// until their own result.
void Flasher::startCheck()
{
    if (seekLostDevice(Operation::Check, [this] { startCheck(); }))
        return;
    beginCheck();
}

void Flasher::beginCheck()
{
    setBusy(true);
    m_programmer->check(m_firmware.LibCheckCode(), m_settings.Interval, [this](bool ok) {
        ShowMsg(ok ? m_texts[BurnixText::CheckFirmware] + m_texts[BurnixText::SuccessTxt]
                   : failureText(m_texts[BurnixText::CheckFirmware] + m_texts[BurnixText::FailTxt]),
                !ok);
        if (ok)
            m_programEnabled = true;
        else
            m_lastSensor.clear();
        setBusy(false);
        emit operationEnded(Operation::Check, ok);
        if (ok && m_chain)
            beginProgram();
    });
}

// --- Programming ----------------------------------------------------------

void Flasher::startProgram()
{
    if (refuseIdentifier()) {
        emit operationEnded(Operation::Program, false);
        return;
    }
    if (seekLostDevice(Operation::Program, [this] { startProgram(); }))
        return;
    beginProgram();
}

void Flasher::beginProgram()
{
    // The bar shows its last percentage until the device reports progress.
    m_programBarVisible = true;
    m_programFailed = false;
    setBusy(true);
    // The field may have changed since the run was started.
    QByteArray digits;
    try {
        digits = DeviceIdentifier::commandDigits(m_uidText, m_uidHex, m_texts);
    } catch (const EConvertError &e) {
        ProgrammingOutcome failed;
        failed.reason = e.message();
        programmingEnded(failed);
        return;
    }
    // The identifier sent is the new one from now on: after a finished run
    // without automatic generation, the field shows it back.
    m_id.setNewId(digits);
    m_programmer->program(DeviceIdentifier::bytesOf(digits), m_settings.FlashInterval,
                          m_settings.FlashErrWite,
                          [this](const ProgrammingOutcome &outcome) { programmingEnded(outcome); });
}

void Flasher::programmingEnded(const ProgrammingOutcome &outcome)
{
    QString text;
    switch (outcome.kind) {
    case ProgrammingOutcome::Kind::Finished:
        text = m_texts[BurnixText::Flashtxt] + m_texts[BurnixText::FinishTxt];
        break;
    case ProgrammingOutcome::Kind::Failed:
        text = m_texts[BurnixText::Flashtxt] + m_texts[BurnixText::FailTxt];
        if (!outcome.reason.isEmpty())
            text += QStringLiteral(": ") + outcome.reason;
        text = failureText(text);
        break;
    case ProgrammingOutcome::Kind::Fault:
        text = m_texts[BurnixText::FlashFail] + QString::number(outcome.faultCode);
        break;
    }
    const bool ok = outcome.ok();
    const QDateTime now = QDateTime::currentDateTime();
    // A fault is a failure like any other: red, and its bar says so.
    m_programFailed = !ok;
    // The identifier field already shows the next proposal once this ends. The
    // one named here is what the device received and the journal keeps (all
    // 8 digits, whatever the field's form).
    m_lastSensor = ok ? m_texts.format(BurnixText::LastSensor, {QString::fromLatin1(outcome.idHex),
                                                                now.toString(QStringLiteral("HH:mm:ss"))})
                      : QString();
    // The note spoke of the sensor before.
    m_note.clear();
    setBusy(false);
    if (outcome.sent) {
        const QString result = ok ? QStringLiteral("ok") : text;
        emit sensorProgrammed(outcome.idHex, ok, result);
        // The journal never changes the outcome: a line that cannot be written
        // is only said beside it.
        QString error;
        const SensorJournal::Entry entry{
            now,       QFileInfo(m_loadedPath).fileName(), m_firmware.LibCheckCode(), outcome.idHex, result,
            m_vehicle, WheelPosition::code(m_wheel)};
        if (!m_journal.append(entry, &error))
            m_note = m_texts[BurnixText::JournalFail] + error;
        m_card.firmware = entry.firmware;
        m_card.checkCode = QString::fromLatin1(entry.checkCode);
        m_card.place({m_wheel, QString::fromLatin1(outcome.idHex), result, now.toString(Qt::ISODate)});
        // The next sensor is for the next wheel; a failed one is tried again.
        if (ok)
            m_wheel = WheelPosition::next(m_wheel);
    }
    if (ok) {
        if (m_autoGen)
            m_id.GenGenerateUID();
        ShowUID();
    }
    ShowMsg(text, !ok);
    emit operationEnded(Operation::Program, ok);
}
