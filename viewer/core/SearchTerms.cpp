#include "viewer/core/SearchTerms.h"

#include <algorithm>

namespace SearchTerms {

namespace {

// As CatalogueSql::searchKeyword trims: blanks, control characters and the
// wide blanks an input method types.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ' || c.unicode() == 0x7F || c.isSpace();
}

} // namespace

QStringList split(const QString &typed)
{
    QStringList terms;
    QString term;
    // A phrase of blanks only is nothing to look for.
    const auto finish = [&terms, &term] {
        if (!std::all_of(term.begin(), term.end(), isBlank) && terms.size() < kMaxTerms)
            terms << term;
        term.clear();
    };
    bool quoted = false;
    for (const QChar c : typed) {
        if (c == u'"') {
            // A quote ends the word before it and opens (or closes) a phrase.
            finish();
            quoted = !quoted;
        } else if (!quoted && isBlank(c)) {
            finish();
        } else {
            term += c;
        }
    }
    // An unclosed phrase runs to the end of the text, less the blanks there.
    if (quoted) {
        qsizetype end = term.size();
        while (end > 0 && isBlank(term[end - 1]))
            --end;
        term.truncate(end);
    }
    finish();
    return terms;
}

std::optional<int> year(const QString &term)
{
    if (term.size() != 4)
        return std::nullopt;
    int value = 0;
    for (const QChar c : term) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < kFirstYear || value > kLastYear)
        return std::nullopt;
    return value;
}

} // namespace SearchTerms
