/*
 * Shows the sensor journal in a window and turns its rows into a CSV export or a job card. Lines
 * flow from the journal model through the filter into the grid; the model's signals, a timer and a
 * language change all end in showState, which brings the title, the count and the buttons up to
 * date. The grid's row numbers are the filter's, so code that reads a line from the journal maps
 * the index to the source first. Both save paths share one replaceable file asker and one proposed
 * folder.
 */
#include "viewer/ui/TJournalForm.h"

#include "common/JobCardPdf.h"

#include "viewer/core/CarvioTexts.h"
#include "viewer/core/JournalExport.h"
#include "viewer/core/JournalFilter.h"
#include "viewer/core/JournalModel.h"
#include "viewer/core/UserStore.h"
#include "viewer/ui/LanguageMenu.h"
#include "viewer/ui/ToolGlyphs.h"
#include "widgets/ErrorBox.h"
#include "widgets/JobCardPrint.h"
#include "widgets/RecordGrid.h"
#include "widgets/TitlePanel.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

JobCard::Labels cardLabels(const CarvioTexts &texts)
{
    return JobCards::labels(texts, CarvioText::JobCardTitleTxt, CarvioText::JobCardFieldsTxt,
                            CarvioText::WheelNamesTxt, CarvioText::JobCardOkTxt);
}

TJournalForm::SaveAsker &saveAsker()
{
    // Handed out by reference, so that setSaveAsker and both save handlers work on the same
    // object, shared by all windows of this class. It starts empty, which tests as false and leads
    // to the file dialog.
    static TJournalForm::SaveAsker asker;
    return asker;
}

// Where the user's last export went, kept in the user's own store.
const QString kExportFolderKey = QStringLiteral("JournalForm/ExportFolder");

// The folder an export proposes: the one the last export went to while it is
// there, else the user's documents, else the home folder.
QString exportFolder()
{
    // A remembered folder may have been deleted or its drive removed, so it is checked each time
    // and not just taken from the store.
    const QString last = UserStore::open().value(kExportFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

void TJournalForm::setSaveAsker(SaveAsker asker)
{
    saveAsker() = std::move(asker);
}

TJournalForm::TJournalForm(const QString &journalPath, const CarvioTexts &texts, LanguageMenu *languages,
                           QWidget *parent)
    : QWidget(parent), m_texts(texts), m_journal(new JournalModel(this)), m_filter(new JournalFilter(this)),
      m_day(new QTimer(this))
{
    setObjectName(QStringLiteral("JournalForm"));
    setWindowIcon(ToolGlyphs::journal());
    PanTitle = new TitlePanel(QStringLiteral("PanTitle"), this);

    LabFilter = new QLabel(this);
    LabFilter->setObjectName(QStringLiteral("LabFilter"));
    EdtFilter = new QLineEdit(this);
    EdtFilter->setObjectName(QStringLiteral("EdtFilter"));
    EdtFilter->setClearButtonEnabled(true);
    LabFilter->setBuddy(EdtFilter);
    LabToday = new QLabel(this);
    LabToday->setObjectName(QStringLiteral("LabToday"));
    BtnExport = new QPushButton(this);
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    BtnJobCard = new QPushButton(this);
    BtnJobCard->setObjectName(QStringLiteral("BtnJobCard"));
    auto *card = new QMenu(BtnJobCard);
    card->setObjectName(QStringLiteral("JobCardMenu"));
    // The order of the two entries matters: they are created without text, and retext fills them
    // by position, print at 0 and PDF at 1.
    card->addAction(QString(), this,
                    [this] {
                        const JobCard::Labels labels = cardLabels(m_texts);
                        JobCardPrint::print(this, jobCard().html(labels), labels.title);
                    })
        ->setObjectName(QStringLiteral("JobCardPrint"));
    card->addAction(QString(), this, &TJournalForm::JobCardPdfClick)
        ->setObjectName(QStringLiteral("JobCardPdf"));
    BtnJobCard->setMenu(card);

    m_filter->setSourceModel(m_journal);
    GridJournal = new RecordGrid(this);
    GridJournal->setObjectName(QStringLiteral("GridJournal"));
    GridJournal->setModel(m_filter);
    // The vehicle is the long text: it takes the room the others leave.
    QHeaderView *header = GridJournal->horizontalHeader();
    header->setSectionResizeMode(JournalModel::Vehicle, QHeaderView::Stretch);
    // Fitting a column to its contents looks at about 200 rows at most, which keeps the cost the
    // same for a long journal.
    header->setResizeContentsPrecision(200);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->addWidget(LabFilter);
    bar->addWidget(EdtFilter, 1);
    bar->addSpacing(12);
    bar->addWidget(LabToday);
    bar->addSpacing(12);
    bar->addWidget(BtnExport);
    bar->addWidget(BtnJobCard);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanTitle);
    layout->addLayout(bar);
    layout->addWidget(GridJournal, 1);

    connect(EdtFilter, &QLineEdit::textChanged, m_filter, &JournalFilter::setText);
    connect(BtnExport, &QPushButton::clicked, this, &TJournalForm::BtnExportClick);
    // Connected before the journal is opened below, so that no signal from the opening is missed.
    connect(m_journal, &JournalModel::updated, this, &TJournalForm::showState);
    connect(m_journal, &QAbstractItemModel::rowsInserted, this, &TJournalForm::showState);
    // One tick a minute: after midnight the count is out of date for about a minute at most.
    m_day->setInterval(60 * 1000);
    connect(m_day, &QTimer::timeout, this, &TJournalForm::showState);
    m_day->start();
    // Without a language menu the texts stay as the retext call below sets them.
    if (languages)
        connect(languages, &LanguageMenu::languageApplied, this, &TJournalForm::retext);

    // Texts come before the opening, so the column headers and wheel names are in place when the
    // first lines arrive. The showState inside it still sees a journal that has not been opened.
    retext();
    m_journal->open(journalPath);
    setFocusProxy(EdtFilter);
}

TJournalForm::~TJournalForm() = default;

void TJournalForm::retext()
{
    // m_texts is a reference to the program's texts, so reading it again here picks up the
    // language just applied.
    setWindowTitle(m_texts[CarvioText::JournalTitleTxt]);
    LabFilter->setText(m_texts[CarvioText::JournalFilterTxt]);
    BtnExport->setText(m_texts[CarvioText::JournalExportTxt]);
    BtnJobCard->setText(m_texts[CarvioText::JobCardTxt]);
    BtnJobCard->menu()->actions().at(0)->setText(m_texts[CarvioText::JobCardPrintTxt]);
    BtnJobCard->menu()->actions().at(1)->setText(m_texts[CarvioText::JobCardPdfTxt]);
    // The columns' captions come as one text cut at the commas, so a caption cannot hold a comma
    // itself. The wheel names follow the same rule.
    m_journal->setHeaders(m_texts[CarvioText::JournalColumnsTxt].split(u','));
    m_journal->setWheelNames(m_texts[CarvioText::WheelNamesTxt].split(u','));
    showState();
}

void TJournalForm::showState()
{
    // Safe to repeat at any time: the state is worked out afresh from the models, apart from the
    // column widths, which are fitted once.
    const bool none = m_journal->path().isEmpty();
    if (none)
        PanTitle->setText(m_texts[CarvioText::JournalNoneTxt], true);
    else if (!m_journal->error().isEmpty())
        PanTitle->setText(m_texts.format(CarvioText::JournalReadTxt, m_journal->error()), true);
    else
        PanTitle->setText(QDir::toNativeSeparators(m_journal->path()));
    const JournalModel::Counts today = m_journal->countsOn(QDate::currentDate());
    LabToday->setText(
        m_texts.format(CarvioText::JournalTodayTxt,
                       QStringList{QString::number(today.programmed), QString::number(today.failed)}));
    EdtFilter->setEnabled(!none);
    BtnExport->setEnabled(!none);
    BtnJobCard->setEnabled(!none && m_filter->rowCount() > 0);
    // The short columns fitted to their text once there are rows (a sample of
    // them, so a long journal opens as fast), with room for a wider line to
    // come; a long failure text is read in its tooltip, not by giving up the
    // vehicle's room.
    if (!m_columnsFitted && m_journal->rowCount() > 0) {
        // Set once and not cleared again, so widths the user drags later survive new lines and
        // language changes.
        m_columnsFitted = true;
        const int slack = GridJournal->fontMetrics().horizontalAdvance(QStringLiteral("WW"));
        for (const int column : {JournalModel::Time, JournalModel::Firmware, JournalModel::CheckCode,
                                 JournalModel::Id, JournalModel::Result}) {
            GridJournal->resizeColumnToContents(column);
            // With a slack of 24, a column of 100 pixels becomes 124, while one of 150 would be
            // 174 and is held at 160.
            GridJournal->setColumnWidth(column, qMin(GridJournal->columnWidth(column) + slack, 160));
        }
    }
}

bool TJournalForm::exportTo(const QString &path)
{
    QString error;
    // The native form is for the messages only; the writer gets the path as it came.
    const QString file = QDir::toNativeSeparators(path);
    // The filter supplies the rows shown; the journal goes along as well, as the target may turn
    // out to be the journal's own file.
    switch (JournalExport::write(path, *m_filter, *m_journal, &error)) {
    case JournalExport::Outcome::Written:
        return true;
    case JournalExport::Outcome::OntoJournal:
        ErrorBox::show(this, m_texts.format(CarvioText::JournalExportSelfTxt, file));
        break;
    case JournalExport::Outcome::Failed:
        ErrorBox::show(this, m_texts.format(CarvioText::JournalExportFailTxt, QStringList{file, error}));
        break;
    }
    return false;
}

void TJournalForm::BtnExportClick()
{
    // Never the journal's own name: its folder may be the one proposed.
    const QString proposed = JournalExport::proposedPath(
        exportFolder(), m_texts[CarvioText::JournalExportNameTxt], QDate::currentDate(), m_journal->path());
    const QString caption = BtnExport->text();
    const QString filter = QStringLiteral("CSV (*.csv)");
    // Either way an empty path means that the user cancelled.
    const QString path = saveAsker() ? saveAsker()(this, caption, proposed, filter)
                                     : QFileDialog::getSaveFileName(this, caption, proposed, filter);
    // The folder is stored only after a successful write, so a place that failed is not proposed
    // next time.
    if (!path.isEmpty() && exportTo(path))
        UserStore::open().setValue(kExportFolderKey, QFileInfo(path).absolutePath());
}

JobCard TJournalForm::jobCard() const
{
    // The rows in file order (the oldest first), so that a later line for a
    // wheel takes the place of an earlier one.
    QList<int> rows;
    // A single selected row does not count as a choice: it falls through to the branch that
    // gathers the current line's whole car.
    const QModelIndexList chosen = GridJournal->selectionModel()->selectedRows();
    if (chosen.size() >= 2) {
        for (const QModelIndex &index : chosen)
            rows << m_filter->mapToSource(index).row();
    } else if (const QModelIndex current = GridJournal->currentIndex(); current.isValid()) {
        const QString vehicle = m_journal->at(m_filter->mapToSource(current).row()).vehicle;
        // Walks the journal and not the filter, so lines of the same car that the filter hides get
        // onto the card too. The vehicle text must match exactly, case included.
        for (int row = 0; row < m_journal->rowCount(); ++row) {
            if (m_journal->at(row).vehicle == vehicle)
                rows << row;
        }
    }
    // The newest line has the lowest source row, so descending order puts the oldest first: rows
    // 2, 7 and 4 are added as 7, 4, 2, and row 2 has the last word for its wheel.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    JobCard card;
    for (const int row : std::as_const(rows)) {
        const JournalRows::Row line = m_journal->at(row);
        card.addJournalLine(
            {line.time, line.firmware, line.checkCode, line.id, line.result, line.vehicle, line.position});
    }
    // Empty unless setShopName was called; it is read as the card is made, so a name set after
    // construction still counts.
    card.shop = m_shopName;
    card.made = QDateTime::currentDateTime();
    return card;
}

bool TJournalForm::saveJobCard(const QString &path)
{
    const JobCard::Labels labels = cardLabels(m_texts);
    QString why;
    // The card is built from the selection at this moment, after the file dialog has closed.
    if (JobCardPdf::write(jobCard().html(labels), labels.title, path, &why))
        return true;
    ErrorBox::show(
        this, m_texts.format(CarvioText::JobCardFailTxt, QStringList{QDir::toNativeSeparators(path), why}));
    return false;
}

void TJournalForm::JobCardPdfClick()
{
    // Starts in the same folder as the CSV export. The ISO date puts the year first, so the cards
    // sort by day, and it has no slash that would be taken for a folder.
    const QString proposed =
        QDir(exportFolder())
            .filePath(m_texts[CarvioText::JobCardNameTxt] + u'-' +
                      QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".pdf"));
    const QString caption = m_texts[CarvioText::JobCardPdfTxt];
    const QString filter = QStringLiteral("PDF (*.pdf)");
    const QString path = saveAsker() ? saveAsker()(this, caption, proposed, filter)
                                     : QFileDialog::getSaveFileName(this, caption, proposed, filter);
    // The result can be dropped, as saveJobCard has already shown any error. The folder chosen
    // here is not stored; only the CSV export changes the one proposed.
    if (!path.isEmpty())
        saveJobCard(path);
}

void TJournalForm::closeEvent(QCloseEvent *event)
{
    // Sent before the base class handles the event, while the window and its models are still
    // whole for the listeners.
    emit closing();
    QWidget::closeEvent(event);
}
