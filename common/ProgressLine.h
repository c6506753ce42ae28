#pragma once

#include <QString>

class QTextStream;

// One line of a terminal that a tool redraws in place while work goes on,
// then ends (it stays, and what follows starts below it) or clears (the
// cursor back at the start of an empty line). A text like the one shown is
// not drawn again.
class ProgressLine
{
public:
    // `controlSequences`: the terminal erases to the end of the line when told
    // to (Terminal::takesControlSequences); without, blanks cover what a
    // longer text left.
    explicit ProgressLine(QTextStream &stream, bool controlSequences = true);
    // A line still shown is cleared.
    ~ProgressLine();

    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Shows `text` in place of the line; an empty text clears it.
    void show(const QString &text);
    void end();
    void clear();
    bool isShown() const { return m_shown; }

    // The columns `text` takes on a terminal: two for a wide (East Asian)
    // character, one for any other.
    static int columns(const QString &text);

private:
    void draw(const QString &text);

    QTextStream &m_stream;
    bool m_controlSequences;
    bool m_shown = false;
    QString m_text;
};
