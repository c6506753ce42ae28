#pragma once

#include "common/TextTable.h"

#include <QString>

#include <array>
#include <span>

// Carvio's message texts, by their language-file key (section Carvio). The key
// Title is read twice: once for the main window's caption, once (SearchTitle)
// for the search window's.
enum class CarvioText {
    Title,
    CreatDBTxt,
    ResFileMiss,
    SearchTitle,
    TitleHint,
    WriteTxt,
    IDTxt,
    ResFileInva,
    NoPasswordTxt,
    LoadingTxt,
    LoadFileTxt,
    LoadDataTxt,
    SheetOfTxt,
    // Catalogue names that read in no way.
    NameUnreadTxt,
    // The database build beside the old catalogue, and the search's answers.
    BuildFailedTxt,
    BuildStoppedTxt,
    OldDbKeptTxt,
    NoDbMadeTxt,
    BuildRunningTxt,
    // A build that put its catalogue in place: the rows it holds.
    BuildDoneTxt,
    DbPasswordTxt,
    KeywordTooLongTxt,
    // The hand-off to Burnix
    HandOffFailTxt,
    HandOffExitTxt,
    HandOffCrashTxt,
    // The settings name an unknown code page.
    CodePageTxt,
    // The welcome page without its web engine: why.
    WebEngineRootTxt,
    WebEngineHelperTxt,
    // Reading the rest of a search result before going to its last row.
    ReadRestTxt,
    CancelTxt,
    // The About window: its caption, and a picture that cannot be read.
    AboutTitleTxt,
    AboutPictureTxt,
    // The search window's status: running, rows found, nothing found (and in
    // which conditions, joined by ListSepTxt), a keyword or conditions changed
    // but not searched.
    SearchingTxt,
    FoundTxt,
    NotFoundTxt,
    ListSepTxt,
    NotSearchedTxt,
    // A pop-up entry whose name matches no file in Burnix's firmware folder.
    NoFirmwareTxt,
    // Every pop-up entry while Burnix's firmware folder is looked at for the first time.
    CheckingFirmwareTxt,
    // The journal of programmed sensors that Burnix keeps.
    JournalTitleTxt,
    JournalColumnsTxt,
    JournalFilterTxt,
    JournalTodayTxt,
    JournalExportTxt,
    JournalNoneTxt,
    JournalReadTxt,
    JournalExportFailTxt,
    JournalExportNameTxt,
    JournalExportSelfTxt,
    HelpMissingTxt,
    WheelNamesTxt,
    JobCardTitleTxt,
    JobCardFieldsTxt,
    JobCardOkTxt,
    JobCardTxt,
    JobCardPrintTxt,
    JobCardPdfTxt,
    JobCardNameTxt,
    JobCardFailTxt,
    Count
};

using CarvioTextEntry = TextEntry<CarvioText>;

// In the order a language file is read.
const std::array<CarvioTextEntry, static_cast<size_t>(CarvioText::Count)> &carvioTextTable();

class CarvioTexts : public TextTable<CarvioText>
{
public:
    CarvioTexts();
};

// The built-in caption (and hint) of a control that a language file names by its
// component name, in its section: CarvioMDIMenu, CarvioMDIMenuHint, CarvioMDITool,
// CarvioMDIToolHint, CarvioSearch.
struct ControlCaption
{
    const char *section;
    const char *name;
    const char16_t *caption;
};

std::span<const ControlCaption> carvioControlCaptions();

// The built-in caption of `name` in `section`; empty when the table has none.
QString builtInCaption(const char *section, const char *name);
