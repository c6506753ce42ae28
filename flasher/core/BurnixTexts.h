#pragma once

#include "common/TextTable.h"

#include <QString>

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

using BurnixTextEntry = TextEntry<BurnixText>;

// In the order a language file is read.
const std::array<BurnixTextEntry, static_cast<size_t>(BurnixText::Count)> &burnixTextTable();

// The flasher's texts, the start-up ones until a language file is applied.
class BurnixTexts : public TextTable<BurnixText>
{
public:
    BurnixTexts();
};
