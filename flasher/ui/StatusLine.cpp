#include "flasher/ui/StatusLine.h"

#include "common/PlainText.h"
#include "flasher/core/ShownText.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

const QString kGap = QStringLiteral("  ");
const QString kRed = QStringLiteral("color: red;");

} // namespace

StatusLine::StatusLine(QWidget *parent)
    : QWidget(parent), m_messageLabel(new QLabel(this)), m_noteLabel(new QLabel(this))
{
    m_messageLabel->setObjectName(QStringLiteral("RSP_Msg"));
    m_noteLabel->setObjectName(QStringLiteral("RSP_Note"));
    m_noteLabel->setStyleSheet(kRed);
    for (QLabel *label : {m_messageLabel, m_noteLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // the tooltip is the line's
    }
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumHeight(m_messageLabel->sizeHint().height());
}

void StatusLine::setMessage(const QString &message, bool failure, const QString &note, const QString &detail)
{
    // A firmware name or a reason from outside may hold a line end or a
    // direction control: the line stays one line, in the order it was written.
    m_message = PlainText::oneLine(message);
    m_note = PlainText::oneLine(note);
    m_messageLabel->setStyleSheet(failure ? kRed : QString());
    QStringList tip;
    for (const QString &part : {m_message, m_note, detail})
        if (!part.isEmpty())
            tip << part;
    setToolTip(tip.join(u'\n'));
    fit();
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void StatusLine::fit()
{
    const QFontMetrics metrics(m_messageLabel->font());
    const ShownText::TextWidth measure = [&metrics](const QString &text) {
        return metrics.horizontalAdvance(text);
    };
    const int width = qMax(0, this->width());
    const int gap = m_note.isEmpty() || m_message.isEmpty() ? 0 : measure(kGap);
    // Each part keeps at least half the line; what one does not need the other uses.
    const int half = (width - gap) / 2;
    const QString message = ShownText::fitted(
        m_message, m_note.isEmpty() ? width : qMax(half, width - gap - measure(m_note)), measure);
    const int messageWidth = m_message.isEmpty() ? 0 : measure(message);
    const QString note = ShownText::fitted(m_note, width - gap - messageWidth, measure);

    m_messageLabel->setText(message);
    m_noteLabel->setText(note);
    m_messageLabel->setGeometry(0, 0, messageWidth + 2, height());
    m_noteLabel->setGeometry(messageWidth + gap, 0, qMax(0, width - messageWidth - gap), height());
    m_noteLabel->setVisible(!m_note.isEmpty());
}
