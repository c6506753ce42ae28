#include "flasher/core/Flasher.h"

#include <QFileInfo>

Flasher::Flasher(const BurnixSettings &settings, QObject *parent) : Flasher(settings, {}, parent) {}

Flasher::Flasher(const BurnixSettings &settings, DeviceIdentifier::Draw draw, QObject *parent)
    : QObject(parent), m_settings(settings),
      m_id(draw ? DeviceIdentifier(std::move(draw)) : DeviceIdentifier()), m_autoGen(settings.AutoGen)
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
    m_resolvedPath = FirmwareText::FindFirmwareFile(m_firmwareFile, m_settings.FirmwarePath);
    if (!m_resolvedPath.isEmpty()) {
        const QString name = QFileInfo(m_resolvedPath).fileName();
        m_firmwareLabel = FirmwareText::shortenedPath(m_resolvedPath);
        m_firmwareHint = m_resolvedPath;
        m_fileNameLabel = QStringLiteral("Firmware:") + FirmwareText::ExtractFileNameNoExt(name);
        ShowMsg(m_texts[BurnixText::OpenFirmware] + FirmwareText::ExtractFileNameNoExt(name), false);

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
