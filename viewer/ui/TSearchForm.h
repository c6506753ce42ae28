#pragma once

#include "viewer/core/CarvioTexts.h"
#include "viewer/core/CatalogueDatabase.h"
#include "viewer/ui/FirmwareMenu.h"

#include <QList>
#include <QWidget>

#include <array>

class BurnixLauncher;
class CarvioTexts;
class FirmwareMenu;
class LanguageMenu;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordGrid;
class TDM;
class TitlePanel;

// The search window: the catalogue database's rows, all of them or those in
// which a keyword occurs in the ticked columns, and the firmware hand-off from
// the current row. Its grid shows the data module's query, shared with the
// database build, which empties it while it runs.
class TSearchForm : public QWidget
{
    Q_OBJECT
public:
    struct Context
    {
        TDM *dm;
        const CarvioTexts *texts;                // read when used, so a language change shows
        QString settingsPath;                    // Carvio.ini: section Search
        QString burnixExecutable;                // empty: no hand-off
        BurnixLauncher *launcher;                // starts Burnix for the hand-off
        const LanguageMenu *languages = nullptr; // the language in force; none without it
    };

    explicit TSearchForm(const Context &context, QWidget *parent = nullptr);
    ~TSearchForm() override;

    // Connects to the database and opens all rows; false when it cannot be read.
    bool Conn();
    // Connects and sets the window up for the result: the stored ticks and
    // widths and all rows, or the red hint with searching disabled.
    void Reinit();
    QMenu *popupMenu() const { return PopupMenu1; }
    // A column's width in pixels for a width in characters, and back: the
    // characters at the advance of a digit, with the cell's margins around.
    int columnPixels(int characters) const;
    int columnCharacters(int pixels) const;
    // Rebuilds the pop-up from the current row's part number, marked as
    // Burnix's firmware folder is (FirmwareMenu). A new current row only
    // empties it: the folder is looked at when the pop-up is asked for.
    void CreateFlashPopupMenu();
    // Puts the captions of the language in force on the window; nothing while no
    // language is in force or when its file has gone.
    void ChangLanguage();

signals:
    // The window is closing: the frame may open a new one.
    void closing();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    QWidget *buildSearchPanel();
    void initGrid();
    void rebuildConditions(const QStringList &captions);
    // Every column at its field's width; one whose width the user did not
    // choose as wide as its title needs, where the title does not fit.
    void applyColumnWidths();
    void columnResized(int column, int newSize);
    void BtnSearchClick();
    void showQueryFailed();
    // LabSearchStatus: a search running, the rows found, nothing found (and in
    // which conditions), or that the keyword box and the ticks have not been
    // searched yet.
    void showSearchStatus();
    // What the result is: running, the rows found, or nothing found and where.
    QString resultStatus() const;
    // The captions of the conditions the result was searched in, as the boxes show them.
    QString searchedConditions() const;
    // RzTitle: the search title in the window's colour, or a hint in red.
    void showTitle(CarvioText text, bool hint);
    void selectFirstRow();
    void currentRowChanged();
    void PopItemClick(const QString &caption);
    FirmwareMenu::Texts firmwareTexts() const;
    void DBGrid1DblClick(const QModelIndex &index);
    void FormCloseQuery();
    std::array<bool, CatalogueSql::kConditionCount> ticks() const;

    Context m_context;
    bool m_shownOnce = false;
    bool m_applyingWidths = false;
    bool m_readFailShown = false;
    // The columns whose widths the user chose: stored so, or dragged in this
    // window since its widths were last set up. The others fit their titles.
    std::array<bool, CatalogueSql::kFieldCount> m_widthChosen{};
    // The window has a catalogue to search, or waits for the one a running
    // build makes: its ticks and widths are then the user's, to be kept. The
    // search button shows it, but a button also reads as disabled while the
    // frame is locked.
    bool m_searchable = false;
    // What RzTitle shows: the search title, or why nothing can be searched.
    CarvioText m_title = CarvioText::SearchTitle;

    TitlePanel *PanTitle = nullptr;
    QLabel *RzTitle = nullptr;
    QFrame *PanSearch = nullptr;
    QGroupBox *ChkGupSearchCondition = nullptr;
    // One per caption a language file lists; only the first eight search.
    QList<QCheckBox *> m_conditions;
    QLabel *LabQueryKeywords = nullptr;
    QLineEdit *RE_Search = nullptr;
    QPushButton *BtnSearch = nullptr;
    QLabel *LabSearchStatus = nullptr;
    RecordGrid *DBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    FirmwareMenu *m_firmwareMenu = nullptr;
};
