#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Every message text of the flasher, by its language-file key. The start-up text
// is in force until a language file is applied; the missing-key text is what a
// loaded file that lacks the key gives.
enum class BurnixText {
    Title,
    ConnTo,
    NoFound,
    Equipment,
    TranFirmware,
    CheckFirmware,
    Flashtxt,
    FailTxt,
    FinishTxt,
    SuccessTxt,
    FlashFail,
    DataForErr,
    CheckCode,
    DataReadComp,
    ConnDevBef,
    SelFirmware,
    OpenFirmware,
    NoFoundFirmware,
    Refreshing,
    ResFileMiss,
    ResFileInva,
    FirmIncomplete,
    InvalidID,
    JournalFail,
    Count
};

struct BurnixTextEntry
{
    BurnixText id;
    const char *section;
    const char *key;
    const char16_t *startup;
    const char16_t *ifMissing;
};

// In the order a language file is read.
const std::array<BurnixTextEntry, static_cast<size_t>(BurnixText::Count)> &burnixTextTable();

class BurnixTexts
{
public:
    // Start-up texts.
    BurnixTexts();

    const QString &operator[](BurnixText id) const { return m_texts[static_cast<size_t>(id)]; }
    void set(BurnixText id, const QString &text) { m_texts[static_cast<size_t>(id)] = text; }

    // A format text with its "%s" replaced, as the messages with a number use
    // them; with several values, each "%s" takes the next one.
    QString format(BurnixText id, const QString &value) const;
    QString format(BurnixText id, const QStringList &values) const;

private:
    std::array<QString, static_cast<size_t>(BurnixText::Count)> m_texts;
};
