/*
 * Each drawing returns to the line's start, writes the text and removes what a longer one left.
 * The text last shown is kept both to skip a repeated drawing and to measure what must be covered.
 * Output is flushed at once, as no line feed follows it.
 */
#include "common/ProgressLine.h"

#include <QList>
#include <QStringView>
#include <QTextStream>

namespace {

const QLatin1String kEraseToEnd("\x1b[K");

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

ProgressLine::ProgressLine(QTextStream &stream, bool controlSequences)
    : m_stream(stream), m_controlSequences(controlSequences)
{
}

ProgressLine::~ProgressLine()
{
    clear();
}

int ProgressLine::columns(const QString &text)
{
    int n = 0;
    // Counted by code point, so a surrogate pair isn't taken for two characters.
    for (const char32_t c : QStringView(text).toUcs4())
        n += isWide(c) ? 2 : 1;
    return n;
}

void ProgressLine::show(const QString &text)
{
    if (text.isEmpty()) {
        clear();
        return;
    }
    if (m_shown && text == m_text)
        return;
    // Drawn before m_text changes, because draw() measures the old text: 10 columns followed by 7
    // need 3 blanks.
    draw(text);
    m_text = text;
    m_shown = true;
}

void ProgressLine::end()
{
    if (!m_shown)
        return;
    m_stream << '\n';
    m_stream.flush();
    m_shown = false;
    m_text.clear();
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    draw({});
    // The covering blanks moved the cursor, so it must return once more.
    if (!m_controlSequences)
        m_stream << '\r';
    m_stream.flush();
    m_shown = false;
    m_text.clear();
}

void ProgressLine::draw(const QString &text)
{
    m_stream << '\r' << text;
    if (m_controlSequences)
        m_stream << kEraseToEnd;
    else if (m_shown)
        m_stream << QString(qMax(0, columns(m_text) - columns(text)), u' ');
    m_stream.flush();
}
