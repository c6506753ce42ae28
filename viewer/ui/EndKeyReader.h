#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QProgressDialog;
class QTimer;
class RestReader;

// Ctrl+End in a view over a model that fetches its rows as the view scrolls:
// the rest of the rows are read first, in steps that keep the windows
// responsive, and then the view goes to its last row as Ctrl+End does. A
// reading that takes more than a moment shows a progress dialog (the rows read
// so far) whose button, or Esc, cancels it; the current row then stays where it
// was, with the rows read so far kept. Where nothing is left to fetch, Ctrl+End
// is the view's own.
//
// Installs itself on the view, which owns it.
class EndKeyReader : public QObject
{
    Q_OBJECT
public:
    struct Texts
    {
        std::function<QString(int rows)> progress; // the dialog's text
        std::function<QString()> cancel;           // its button
    };

    EndKeyReader(QAbstractItemView *view, Texts texts);
    ~EndKeyReader() override;

    // How long a reading runs before the dialog shows (default 300 ms).
    void setShowDelay(int milliseconds) { m_showDelayMs = milliseconds; }
    RestReader *reader() const { return m_reader; }
    bool isReading() const;

signals:
    // The reading ended: `whole` when every row was read and the view went to
    // the last one.
    void finished(bool whole);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startReading();
    void showProgress(int rows);
    void readingFinished(bool whole);

    QAbstractItemView *m_view;
    Texts m_texts;
    RestReader *m_reader;
    QTimer *m_showTimer;
    QPointer<QProgressDialog> m_dialog;
    int m_rows = 0;
    int m_showDelayMs = 300;
};
