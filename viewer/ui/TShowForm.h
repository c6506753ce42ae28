#pragma once

#include <QFutureWatcher>
#include <QWidget>

#include "viewer/core/SheetData.h"

#include <array>

class BurnixLauncher;
class CarvioTexts;
class FirmwareMenu;
class LanguageMenu;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class NumberedSheetModel;
class RecordGrid;
class SheetModel;
class TitlePanel;

// A maker's sheet in a window of its own: the grid of its catalogue file, read
// once right after the window is on screen, and the firmware hand-off from a row.
class TShowForm : public QWidget
{
    Q_OBJECT
public:
    struct Sheet
    {
        QString WindowsName;  // "region|maker"
        QString PathFilename; // the catalogue file
        QString FileName;     // the maker: the section of its column widths
    };
    struct Context
    {
        QString programFolder;              // holds image/ with the maker icons
        QString settingsPath;               // Carvio.ini: the column widths
        QString idText;                     // the numbering column's title
        QString leadText;                   // ahead of the colon in the pop-up entries
        QString openingText;                // the status pane while the file is opened and counted
        QString loadDataText;               // after the file's path while its lines are read
        QString burnixExecutable;           // empty: no hand-off
        BurnixLauncher *launcher = nullptr; // starts Burnix for the hand-off
        // The language menu: the numbering column's title follows the language
        // it applies. None: the title stays.
        const LanguageMenu *languages = nullptr;
        // After a pop-up entry whose name has no firmware file in Burnix's folder.
        QString noFirmwareText;
        // After every pop-up entry while Burnix's folder is first looked at.
        QString checkingText;
    };

    TShowForm(const Sheet &sheet, const Context &context, QWidget *parent = nullptr);
    ~TShowForm() override;

    const Sheet &sheet() const { return m_sheet; }
    SheetModel &model();
    bool loaded() const { return m_loaded; }
    // The read of the window's file: not started until the window is first
    // shown, cancelled when the window closes.
    QFuture<SheetData> reading() const { return m_reading.future(); }
    // The grid a sheet shows before its file is read, and keeps when the file
    // is missing, unreadable or empty.
    static constexpr int kBlankRows = 30;
    int SelRow() const { return m_selRow; }
    QMenu *popupMenu() const { return PopupMenu1; }
    // Rebuilds the pop-up for row `SelRow`: one entry per firmware name, marked
    // as Burnix's firmware folder is (FirmwareMenu). A new current row only
    // empties it: the folder is looked at when the pop-up is asked for.
    void CreateFlashPopupMenu();
    // The numbering column's title, at once and for a sheet still being read.
    void setIdText(const QString &idText);
    // Every text the window took from the language in force, anew: the
    // numbering title, the status pane, the pop-up's entries.
    void retext(const CarvioTexts &texts);

signals:
    // The file was read and the grid filled.
    void sheetLoaded();
    // The status pane's text changed: the file is being opened, its lines are
    // read, or (empty) the reading is over.
    void statusText(const QString &text);
    // The window is closing: its maker may be opened anew.
    void closing();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void initGrid();
    // Each column the user gave no width as wide as its title needs, where
    // the title does not fit its default width.
    void fitTitles();
    void Timer1Timer();
    void OpenCSVFile();
    void stopReading();
    void showReading();
    void readingFinished();
    void showStatus(const QString &text);
    QString shownPathNoExt() const;
    void RzGReadListSelectCell(const QModelIndex &current);
    void RzGReadListDblClick(const QModelIndex &index);
    void PopItemClick(const QString &caption);
    // The vehicle of a grid row (row 0 the header), as Burnix is handed it.
    QString vehicleOf(int row) const;
    void FormCloseQuery();

    Sheet m_sheet;
    Context m_context;
    bool m_shownOnce = false;
    bool m_loaded = false;
    bool m_readingShown = false; // the status pane names the file being read
    bool m_applyingWidths = false;
    // The columns whose widths are the user's: stored, or sized in this window.
    std::array<bool, SheetData::kColumns> m_widthChosen{};
    int m_selRow = 0;
    NumberedSheetModel *m_model = nullptr;
    QFutureWatcher<SheetData> m_reading;

    TitlePanel *RzPanel1 = nullptr;
    RecordGrid *RzGReadList = nullptr;
    QFrame *StatusBar = nullptr;
    QLabel *Rsp_Txt = nullptr;
    QProgressBar *Rsp_Progress = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    FirmwareMenu *m_firmwareMenu = nullptr;
};
