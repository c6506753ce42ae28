#include "flasher/core/Flasher.h"

#include "flasher/core/FirmwareLookup.h"
#include "flasher/core/ShownText.h"

#include <QDateTime>
#include <QFileInfo>

Flasher::Flasher(const BurnixSettings &settings, QObject *parent) : Flasher(settings, {}, parent) {}

Flasher::Flasher(const BurnixSettings &settings, DeviceIdentifier::Draw draw, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_id(draw ? DeviceIdentifier(std::move(draw)) : DeviceIdentifier()), m_autoGen(settings.AutoGen),
      m_journal(settings.Journal)
{
}

Flasher::~Flasher() = default;

void Flasher::ShowMsg(const QString &msg, bool Stat)
{
    m_message = msg;
    m_messageIsFailure = Stat;
    emit message(msg, Stat);
    emit changed();
}

void Flasher::ShowButton()
{
    const bool ready = m_firmwareLoaded && m_deviceConnected;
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
    m_resolvedPath = FirmwareLookup::FindFirmwareFile(m_firmwareFile, m_settings.FirmwarePath);
    if (!m_resolvedPath.isEmpty()) {
        const QString name = QFileInfo(m_resolvedPath).fileName();
        m_firmwareLabel = ShownText::shortenedPath(m_resolvedPath);
        m_firmwareHint = m_resolvedPath;
        m_fileNameLabel = QStringLiteral("Firmware:") + ShownText::ExtractFileNameNoExt(name);
        ShowMsg(m_texts[BurnixText::OpenFirmware] + ShownText::ExtractFileNameNoExt(name), false);

        // A read or hex error leaves here as an exception: the load then
        // changes nothing but the image, as the error box reports.
        Firmware::LoadResult result;
        try {
            result = m_firmware.OpenFirmwareFile(m_resolvedPath);
        } catch (const EHexLineError &e) {
            throw EConvertError(QStringLiteral("%1 (%2)").arg(
                e.message(), m_texts.format(BurnixText::DataForErr, QString::number(e.line()))));
        }
        m_lastLoad = result;
        m_autoProgramEnabled = false;
        m_checkLibEnabled = false;
        m_programEnabled = false;
        if (result.ok) {
            QString msg = m_texts.format(BurnixText::DataReadComp, QString::number(result.lines));
            if (m_settings.Admin)
                msg += m_texts[BurnixText::CheckCode] + QString::fromLatin1(m_firmware.LibCheckCode());
            ShowMsg(msg, false);
            m_loadedPath = m_resolvedPath;
        } else if (result.incomplete) {
            ShowMsg(
                m_texts.format(BurnixText::FirmIncomplete, {QString::number(result.lines),
                                                            QString::number(FirmwareLayout::kCompleteLines)}),
                true);
        } else {
            ShowMsg(m_texts.format(BurnixText::DataForErr, QString::number(result.badLine)), true);
        }
        m_firmwareLoaded = result.ok;
        ShowButton();
        m_firmwareFileIntact = result.ok;
        if (result.ok) {
            m_id.GetOldUserID(m_firmware.initialCode());
            if (m_autoGen)
                m_id.GenGenerateUID();
            ShowUID();
        }
    } else {
        // Only the label empties: its hint keeps the path of the file loaded before.
        m_firmwareFileIntact = false;
        m_firmwareLabel.clear();
        ShowMsg(m_texts[BurnixText::NoFoundFirmware] + m_firmwareFile, true);
    }
    m_downloadBarVisible = false;
    m_programBarVisible = false;
    emit changed();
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

// --- What the device operations report ------------------------------------

void Flasher::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void Flasher::searchStarted()
{
    m_deviceConnected = false;
    emit changed();
}

void Flasher::runAbandoned()
{
    if (m_busy)
        setBusy(false);
}

void Flasher::deviceFound(const QString &port, const QByteArray &deviceName)
{
    m_deviceConnected = true;
    ShowButton();
    ShowMsg(port + m_texts[BurnixText::ConnTo] + m_texts[BurnixText::Equipment] +
                QString::fromLatin1(DataMath::BytesToHex(deviceName)),
            false);
    // A connection offers both at once, before any firmware is loaded: the
    // download itself says when there is nothing to send.
    m_autoProgramEnabled = true;
    m_write32BEnabled = true;
    emit changed();
}

void Flasher::noDeviceFound()
{
    ShowMsg(m_texts[BurnixText::NoFound] + m_texts[BurnixText::Equipment], true);
    m_deviceConnected = false;
    ShowButton();
}

void Flasher::operationRefused(Programmer::Refusal refusal, const QString &reason)
{
    switch (refusal) {
    case Programmer::Refusal::NotConnected:
        ShowMsg(m_texts[BurnixText::ConnDevBef], true);
        break;
    case Programmer::Refusal::NoFirmware:
        ShowMsg(m_texts[BurnixText::NoFoundFirmware] + m_firmwareFile, true);
        break;
    case Programmer::Refusal::InvalidIdentifier:
        ShowMsg(m_texts[BurnixText::InvalidID] + reason, true);
        break;
    }
}

void Flasher::downloadStarted()
{
    m_downloadBarVisible = true;
    m_downloadPercent = 0;
    setBusy(true);
}

void Flasher::blockAccepted(int blocksDone)
{
    m_downloadPercent = ShownText::roundHalfEven(blocksDone * 100.0 / FirmwareLayout::kBlockCount);
    emit changed();
}

void Flasher::downloadEnded(bool ok)
{
    ShowMsg(m_texts[BurnixText::TranFirmware] + m_texts[ok ? BurnixText::FinishTxt : BurnixText::FailTxt],
            !ok);
    if (ok)
        m_checkLibEnabled = true;
    setBusy(false);
}

void Flasher::checkStarted()
{
    setBusy(true);
}

void Flasher::checkEnded(bool ok)
{
    ShowMsg(m_texts[BurnixText::CheckFirmware] + m_texts[ok ? BurnixText::SuccessTxt : BurnixText::FailTxt],
            !ok);
    if (ok)
        m_programEnabled = true;
    setBusy(false);
}

void Flasher::programmingStarted()
{
    m_programBarVisible = true;
    setBusy(true);
}

void Flasher::programCommandSent(const QByteArray &idDigits)
{
    // The identifier sent is the new one from now on: after a finished run
    // without automatic generation, the field shows it back.
    m_id.setNewId(idDigits);
}

void Flasher::programProgress(int percent)
{
    m_programPercent = percent;
    emit changed();
}

void Flasher::programmingEnded(const ProgrammingOutcome &outcome)
{
    QString text;
    bool red = false;
    switch (outcome.kind) {
    case ProgrammingOutcome::Kind::Finished:
        text = m_texts[BurnixText::Flashtxt] + m_texts[BurnixText::FinishTxt];
        break;
    case ProgrammingOutcome::Kind::Failed:
        text = m_texts[BurnixText::Flashtxt] + m_texts[BurnixText::FailTxt];
        if (!outcome.reason.isEmpty())
            text += QStringLiteral(": ") + outcome.reason;
        red = true;
        break;
    case ProgrammingOutcome::Kind::Fault:
        text = m_texts[BurnixText::FlashFail] + QString::number(outcome.faultCode);
        break;
    }
    const bool ok = outcome.ok();
    setBusy(false);
    QString shown = text;
    if (outcome.sent) {
        const QString result = ok ? QStringLiteral("ok") : text;
        emit sensorProgrammed(outcome.idHex, ok, result);
        // The journal never changes the outcome: a line that cannot be written
        // is only said beside it.
        QString error;
        const SensorJournal::Entry entry{QDateTime::currentDateTime(), QFileInfo(m_loadedPath).fileName(),
                                         m_firmware.LibCheckCode(), outcome.idHex, result};
        if (!m_journal.append(entry, &error)) {
            shown += QStringLiteral("  ") + m_texts[BurnixText::JournalFail] + error;
            red = true;
        }
    }
    if (ok) {
        if (m_autoGen)
            m_id.GenGenerateUID();
        ShowUID();
    }
    ShowMsg(shown, red);
}
