#pragma once

#include "common/JobCard.h"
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
    LoadFirmBef,
    NoFirmLoaded,
    LastSensor,
    PortsTried,
    PortNoAnswer,
    PortBadAnswer,
    NextSensor,
    // Above the firmware: the vehicle it was handed over for.
    VehicleTxt,
    // The device found went away; the next operation looks for it first.
    DeviceLost,
    // The settings name an unknown code page.
    CodePageTxt,
    // A text that should hold hex digits holds something else (a firmware
    // line, an identifier); an identifier of too many hex digits, or not a
    // decimal number within 32 bits (%s: the text).
    HexCharTxt,
    IdHexLongTxt,
    IdNotIntTxt,
    // The firmware file dialog's filter for every file.
    AllFilesTxt,
    // The serial component could not open a port (%s: the port), take it for a
    // serial port, size its queues, or start its threads.
    CommOpenTxt,
    CommNameTxt,
    CommBufferTxt,
    CommThreadTxt,
    HelpTxt,
    HelpMissingTxt,
    WheelNamesTxt,
    JobCardTitleTxt,
    JobCardFieldsTxt,
    JobCardOkTxt,
    JobCardPrintTxt,
    JobCardPdfTxt,
    JobCardNameTxt,
    JobCardFailTxt,
    Count
};

using BurnixTextEntry = TextEntry<BurnixText>;

// Burnix's version: the status line, --version, and the "Ver" a language file must carry.
inline constexpr char kBurnixVersion[] = TPMS_BURNIX_VERSION;

// The built-in window title; a language file's "Title" replaces it.
inline constexpr char16_t kBurnixTitle[] = u"Tpms固件刷机";

// A control of the window by its component name, with its built-in caption;
// an empty caption is filled at run time (paths, identifiers, contact texts)
// and a language file never replaces it.
struct BurnixControlCaption
{
    const char *name;
    const char16_t *caption;
};

// Every control a language file may caption, in the order of its section.
const std::array<BurnixControlCaption, 25> &burnixControlCaptions();

// The built-in caption of one control; empty for a run-time one or an unknown name.
QString burnixControlCaption(const QString &name);

// In the order a language file is read.
const std::array<BurnixTextEntry, static_cast<size_t>(BurnixText::Count)> &burnixTextTable();

// The flasher's texts, the start-up ones until a language file is applied.
class BurnixTexts : public TextTable<BurnixText>
{
public:
    BurnixTexts();

    // The job card's words in the language in force.
    JobCard::Labels jobCardLabels() const;
};
