/*
 * Keeps the whole text apart from the displayed one, so each resize cuts afresh from the original.
 */
#include "widgets/ElidedLabel.h"

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Ignored keeps the text's width out of the layout's reckoning, so a long text cannot widen
    // the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setToolTip(text);
    fit();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::fit()
{
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width());
    if (shown != text())
        setText(shown);
}
