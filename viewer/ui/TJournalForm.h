#pragma once

#include "common/JobCard.h"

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

    // The job card of the lines chosen (two or more), or else of the car of
    // the current line: its lines, the latest per wheel. No sensor when
    // there is no line.
    JobCard jobCard() const;
    // Writes it as a PDF to `path`; false after the error box said why.
    bool saveJobCard(const QString &path);
    // The shop's name at the head of the card.
    void setShopName(const QString &name) { m_shopName = name; }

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
    void JobCardPdfClick();

    const CarvioTexts &m_texts;
    JournalModel *m_journal;
    JournalFilter *m_filter;
    TitlePanel *PanTitle;
    QLabel *LabFilter;
    QLineEdit *EdtFilter;
    QLabel *LabToday;
    QPushButton *BtnExport;
    QPushButton *BtnJobCard;
    QString m_shopName;
    RecordGrid *GridJournal;
    QTimer *m_day; // today's count turns over at midnight
    bool m_columnsFitted = false;
};
