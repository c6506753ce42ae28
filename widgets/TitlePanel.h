#pragma once

#include <QFrame>

class QLabel;

// A window's title strip: 33 pixels of grey gradient across its top holding one
// bold 16-pixel label, "RzTitle", in the window's text colour or, for a
// warning, in red.
class TitlePanel : public QFrame
{
    Q_OBJECT
public:
    // `name` is the panel's objectName(), which also keys its style sheet.
    explicit TitlePanel(const QString &name, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QString text() const;
    void setText(const QString &text, bool warning = false);

private:
    QLabel *m_label = nullptr;
};
