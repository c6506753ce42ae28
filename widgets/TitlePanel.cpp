/*
 * Draws a fixed-height bar with a bold caption over a grey gradient; setText() changes the
 * caption's text and colour together.
 */
#include "widgets/TitlePanel.h"

#include <QHBoxLayout>
#include <QLabel>

TitlePanel::TitlePanel(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFixedHeight(33);
    // The id selector confines the gradient to the widget of this name, so the label inside does
    // not repeat it.
    setStyleSheet(QStringLiteral("#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #f4f4f4, stop:1 #c0c0c0); }")
                      .arg(name));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("RzTitle"));
    QFont font = m_label->font();
    font.setFamilies({QStringLiteral("Tahoma"), font.family()});
    font.setBold(true);
    font.setPixelSize(16);
    m_label->setFont(font);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(m_label);
}

QString TitlePanel::text() const
{
    return m_label->text();
}

void TitlePanel::setText(const QString &text, bool warning)
{
    m_label->setText(text);
    // Starting from the panel's own palette each time drops an earlier red once a call comes
    // without a warning.
    QPalette colours = palette();
    if (warning)
        colours.setColor(QPalette::WindowText, Qt::red);
    m_label->setPalette(colours);
}
