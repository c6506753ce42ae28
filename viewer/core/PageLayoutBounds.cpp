#include "viewer/core/PageLayoutBounds.h"

#include <QString>

#include <vector>

namespace PageLayoutBounds {

namespace {

using namespace Qt::StringLiterals;

// Elements the layout's parser treats as blocks (a new paragraph closes the
// inline elements of the paragraph before it only up to one of these).
bool isBlock(QStringView tag)
{
    static const QStringView blocks[] = {u"blockquote", u"body", u"caption", u"center", u"dd", u"div",
                                         u"dl",         u"dt",   u"h1",      u"h2",     u"h3", u"h4",
                                         u"h5",         u"h6",   u"hr",      u"li",     u"ol", u"p",
                                         u"pre",        u"qt",   u"td",      u"th",     u"ul"};
    for (QStringView block : blocks) {
        if (tag == block)
            return true;
    }
    return false;
}

// Elements that never hold others: what follows them is their sibling.
bool isEmptyElement(QStringView tag)
{
    return tag == u"img" || tag == u"hr" || tag == u"br" || tag == u"meta";
}

bool isTableCell(QStringView tag)
{
    return tag == u"td" || tag == u"th";
}

bool isTableSection(QStringView tag)
{
    return tag == u"thead" || tag == u"tbody" || tag == u"tfoot";
}

// Where the parser lets `tag` be a child of `parent`; elsewhere it is moved up
// to the nearest ancestor that may hold it.
bool allowedIn(QStringView tag, QStringView parent)
{
    if (tag == u"dd" || tag == u"dt")
        return parent == u"dl";
    if (tag == u"tr")
        return parent == u"table" || isTableSection(parent);
    if (isTableCell(tag))
        return parent == u"tr";
    if (isTableSection(tag) || tag == u"caption")
        return parent == u"table";
    return true;
}

// Reads markup as the rich-text parser does, keeping only which elements are
// open: comments and declarations, quoted attribute values, tags the parser
// closes or moves by itself (a cell outside a row, a second paragraph, a list
// item after another) and the tables it adds around a stray row or cell. It
// follows where the document built from that puts each table, which for
// broken markup is not always where the markup has it.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    Cost run()
    {
        while (m_pos < m_text.size() && fits(m_cost)) {
            const qsizetype start = m_pos;
            const qint64 weight = charWeight();
            if (m_text[m_pos] == u'<') {
                ++m_pos;
                tag();
            } else {
                const qsizetype next = m_text.indexOf(u'<', m_pos);
                m_pos = next < 0 ? m_text.size() : next;
            }
            charge(m_pos - start, weight);
        }
        return m_cost;
    }

private:
    struct Element
    {
        QString tag;
        int tables; // for a table: the tables it lies in in the document, itself included
    };

    bool has(QChar c, qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() && m_text[m_pos + ahead] == c;
    }

    void eatSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace() && m_text[m_pos] != QChar::ParagraphSeparator)
            ++m_pos;
    }

    void skipPast(QChar c)
    {
        const qsizetype at = m_text.indexOf(c, m_pos);
        m_pos = at < 0 ? m_text.size() : at + 1;
    }

    // A tag name or attribute, quoted or not; a quoted one may hold any markup.
    QString word()
    {
        const qsizetype start = m_pos;
        if (has(u'"')) {
            ++m_pos;
            skipPast(u'"');
            return m_text.mid(start + 1, m_pos - start - 2).toString();
        }
        if (has(u'\'')) {
            // The parser takes a quote after a backslash as part of the value.
            ++m_pos;
            while (m_pos < m_text.size()) {
                const QChar c = m_text[m_pos++];
                if (c == u'\'' && m_text[m_pos - 2] != u'\\')
                    break;
            }
            return m_text.mid(start + 1, m_pos - start - 2).toString();
        }
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'>' || (c == u'/' && has(u'>', 1)) || c == u'<' || c == u'=' || c.isSpace())
                break;
            ++m_pos;
        }
        return m_text.mid(start, m_pos - start).toString();
    }

    void attributes()
    {
        while (m_pos < m_text.size()) {
            eatSpace();
            if (has(u'>') || has(u'/'))
                return;
            if (word().isEmpty())
                return;
            eatSpace();
            if (has(u'=')) {
                ++m_pos;
                eatSpace();
                word();
            }
        }
    }

    // After a '<'.
    void tag()
    {
        eatSpace();
        if (has(u'!')) {
            ++m_pos;
            if (has(u'-') && has(u'-', 1)) {
                const qsizetype end = m_text.indexOf(u"-->", m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 3;
            } else {
                skipPast(u'>');
            }
            return;
        }
        if (has(u'/')) {
            ++m_pos;
            const QString name = word().toLower().trimmed();
            skipPast(u'>');
            close(name);
            return;
        }
        const QString name = word().toLower();
        if (m_pos < m_text.size() && m_text[m_pos].isSpace())
            attributes();
        bool closed = false;
        while (m_pos < m_text.size() && m_text[m_pos] != u'>') {
            if (m_text[m_pos] == u'/')
                closed = true;
            ++m_pos;
        }
        m_pos = qMin(m_pos + 1, m_text.size());
        open(name, closed);
    }

    void close(const QString &name)
    {
        if (name.isEmpty())
            return;
        for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
            if (m_open[i].tag == name) {
                truncate(i);
                return;
            }
        }
    }

    // Places in m_open are counted as the number of open elements before
    // them: a new element at `parent` is the child of m_open[parent - 1], or
    // of the document at 0. The place just inside the nearest `tag` at or
    // above `parent`; 0 when there is none.
    qsizetype nearest(QStringView tag, qsizetype parent) const
    {
        while (parent > 0 && m_open[parent - 1].tag != tag)
            --parent;
        return parent;
    }

    void open(const QString &name, bool closed)
    {
        if (name.isEmpty())
            return;
        qsizetype parent = qsizetype(m_open.size());
        // Only a data cell brings a table of its own; a stray header cell
        // goes up to the document.
        if (name == u"td" && nearest(u"tr", parent) == 0) {
            truncate(parent);
            push(u"table"_s);
            push(u"tr"_s);
            charge(2 * kElementWork, charWeight());
            parent = qsizetype(m_open.size());
        }
        if (name == u"tr" && nearest(u"table", parent) == 0) {
            truncate(parent);
            push(u"table"_s);
            charge(kElementWork, charWeight());
            parent = qsizetype(m_open.size());
        }
        if (name == u"p") {
            qsizetype block = parent;
            while (block > 0 && !isBlock(m_open[block - 1].tag))
                --block;
            if (block > 0 && m_open[block - 1].tag == u"p")
                parent = block;
        }
        if ((name == u"p" || name == u"li") && parent > 0 && m_open[parent - 1].tag == name)
            --parent;
        while (parent > 0 && !allowedIn(name, m_open[parent - 1].tag))
            --parent;
        truncate(parent);
        qint64 work = kElementWork;
        if (isTableCell(name)) {
            // What follows goes into this cell of the innermost table.
            if (const Element *table = innermostTable(m_open.size()))
                m_cursorDepth = table->tables;
            work += kCellWork;
        } else if (name == u"img")
            work += kPictureWork;
        charge(work, charWeight());
        if (!closed && !isEmptyElement(name))
            push(name);
    }

    void push(const QString &name)
    {
        // A table goes where the text goes now, inside the tables around that.
        m_open.push_back({name, name == u"table" ? m_cursorDepth + 1 : 0});
        m_cost.depth = qMax(m_cost.depth, int(m_open.size()));
        m_cost.tables = qMax(m_cost.tables, m_open.back().tables);
    }

    // The innermost table among the first `size` open elements, or none.
    const Element *innermostTable(size_t size) const
    {
        for (size_t i = size; i > 0; --i) {
            if (m_open[i - 1].tag == u"table")
                return &m_open[i - 1];
        }
        return nullptr;
    }

    void truncate(qsizetype size)
    {
        while (qsizetype(m_open.size()) > size) {
            const bool table = m_open.back().tag == u"table";
            m_open.pop_back();
            if (table)
                tableClosed();
        }
    }

    // When a table ends, the text goes on in the cell of the table around it
    // that is open; where no cell of that table is open (a table put between
    // its rows), the document goes on wherever it was, which may be in the
    // last cell of the table that ended, or deeper.
    void tableClosed()
    {
        const Element *outer = innermostTable(m_open.size());
        if (!outer) {
            m_cursorDepth = 0;
            return;
        }
        bool inCell = false;
        for (const Element *e = outer + 1; e != m_open.data() + m_open.size(); ++e)
            inCell = inCell || isTableCell(e->tag);
        m_cursorDepth = inCell ? outer->tables : qMax(m_cursorDepth, outer->tables);
    }

    // What one character costs inside the tables open now.
    qint64 charWeight() const { return m_cursorDepth > 32 ? kMaxWork + 1 : qint64(1) << m_cursorDepth; }

    void charge(qint64 count, qint64 weight)
    {
        if (count > kMaxWork || weight > kMaxWork)
            m_cost.work = kMaxWork + 1;
        else
            m_cost.work += count * weight;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    std::vector<Element> m_open; // the open elements, outermost first
    // The tables around the place in the document where text goes now. The
    // document's nesting of tables may differ from that of the markup: a table
    // put between the rows of another can end up in a cell of the one before.
    int m_cursorDepth = 0;
    Cost m_cost;
};

} // namespace

Cost htmlCost(QStringView html)
{
    return Scanner(html).run();
}

bool fits(const Cost &cost)
{
    return cost.depth <= kMaxDepth && cost.work <= kMaxWork;
}

bool fits(QStringView text, bool html)
{
    return html ? fits(htmlCost(text)) : text.size() <= kMaxWork;
}

} // namespace PageLayoutBounds
