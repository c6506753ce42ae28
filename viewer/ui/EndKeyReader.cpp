/*
 * Turns the end-of-document key into "read everything, then go there" when the view's model still
 * has rows to fetch. The event filter swallows the key and starts the reader, and a one-shot timer
 * brings up the progress dialog if the reading is still going. However the reading ends,
 * readingFinished() clears timer and dialog, and after a complete one sends the key anew.
 */
#include "viewer/ui/EndKeyReader.h"

#include "viewer/core/RestReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTimer>

EndKeyReader::EndKeyReader(QAbstractItemView *view, Texts texts)
    : QObject(view), m_view(view), m_texts(std::move(texts)), m_reader(new RestReader(this)),
      m_showTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("EndKeyReader"));
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, [this] { showProgress(m_rows); });
    connect(m_reader, &RestReader::progress, this, [this](int rows) {
        m_rows = rows;
        if (m_dialog)
            m_dialog->setLabelText(m_texts.progress(rows));
    });
    connect(m_reader, &RestReader::finished, this, &EndKeyReader::readingFinished);
    view->installEventFilter(this);
}

EndKeyReader::~EndKeyReader()
{
    // The dialog belongs to the frame, which outlives the view.
    delete m_dialog;
}

bool EndKeyReader::isReading() const
{
    return m_reader->isRunning();
}

bool EndKeyReader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::MoveToEndOfDocument)) {
        if (m_reader->isRunning())
            return true; // the reading already goes there
        if (m_view->model() && m_view->model()->canFetchMore({})) {
            startReading();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EndKeyReader::startReading()
{
    // The dialog's count until the reader first reports progress.
    m_rows = m_view->model()->rowCount();
    if (!m_reader->start(m_view->model()))
        return;
    // A reading that ended within its first step needs no dialog.
    if (m_reader->isRunning())
        m_showTimer->start(m_showDelayMs);
}

void EndKeyReader::showProgress(int rows)
{
    if (!m_reader->isRunning() || m_dialog)
        return;
    // The range 0 to 0 makes the bar a busy indicator, as the total is not known.
    m_dialog = new QProgressDialog(m_texts.progress(rows), m_texts.cancel(), 0, 0, m_view->window());
    m_dialog->setObjectName(QStringLiteral("ReadRestProgress"));
    m_dialog->setWindowTitle(m_view->window()->windowTitle());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // The waiting has already been done by m_showTimer, so the dialog adds no delay of its own.
    m_dialog->setMinimumDuration(0);
    connect(m_dialog, &QProgressDialog::canceled, m_reader, &RestReader::cancel);
    m_dialog->show();
}

void EndKeyReader::readingFinished(bool whole)
{
    m_showTimer->stop();
    if (m_dialog) {
        // Put away quietly: closing the dialog would say "cancelled".
        m_dialog->disconnect(m_reader);
        m_dialog->hide();
        // Not deleted on the spot, since a cancel may lead here from within the dialog's own
        // signal.
        m_dialog->deleteLater();
        m_dialog.clear();
    }
    if (whole) {
        // Every row is there now: the view's own Ctrl+End takes it to the last.
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        // This key passes through eventFilter() as well: it reaches the view only when the reader
        // has stopped and the model has no more to fetch.
        QApplication::sendEvent(m_view, &end);
    }
    emit finished(whole);
}
