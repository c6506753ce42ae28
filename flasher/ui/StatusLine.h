#pragma once

#include <QWidget>

class QLabel;

// The status line's message pane: the message in its colour (`RSP_Msg`) and a
// note in red beside it (`RSP_Note`), on one line. What does not fit loses the
// middle of its paths and data first; the whole text, with any detail behind
// it, is the tooltip.
class StatusLine : public QWidget
{
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);

    void setMessage(const QString &message, bool failure, const QString &note, const QString &detail);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QLabel *m_messageLabel;
    QLabel *m_noteLabel;
    QString m_message;
    QString m_note;
};
