#pragma once

#include <QWidget>

#include <functional>

class CarvioTexts;
class JournalFilter;
class JournalModel;
class LanguageMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class RecordGrid;
class TitlePanel;

// The journal of programmed sensors that Burnix keeps, newest first: a filter
// box, today's count, the grid, and an export of the rows shown. Without a
// journal it says which setting turns one on. Everything is read and followed
// by JournalModel; the window only shows it.
class TJournalForm : public QWidget
{
    Q_OBJECT
public:
    // `journalPath` empty: no journal. `texts` and `languages` outlive the window.
    TJournalForm(const QString &journalPath, const CarvioTexts &texts, LanguageMenu *languages,
                 QWidget *parent = nullptr);
    ~TJournalForm() override;

    JournalModel *journal() const { return m_journal; }
    JournalFilter *filter() const { return m_filter; }

    // Writes the rows shown to `path`; false after the error box said why
    // (the file, and the system's reason or that it is the journal itself).
    bool exportTo(const QString &path);

    // Asks where an export goes, as the save dialog does: with the window, the
    // dialog's caption, the file proposed and the filter; empty when the user
    // cancelled. Tests put their own in place so that nothing modal runs;
    // nullptr brings the dialog back.
    using SaveAsker = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                                            const QString &filter)>;
    static void setSaveAsker(SaveAsker asker);

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void retext();
    void showState();
    void BtnExportClick();

    const CarvioTexts &m_texts;
    JournalModel *m_journal;
    JournalFilter *m_filter;
    TitlePanel *PanTitle;
    QLabel *LabFilter;
    QLineEdit *EdtFilter;
    QLabel *LabToday;
    QPushButton *BtnExport;
    RecordGrid *GridJournal;
    QTimer *m_day; // today's count turns over at midnight
    bool m_columnsFitted = false;
};
