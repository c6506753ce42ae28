#include "flasher/core/ShownText.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace ShownText {

QString ExtractFileNameNoExt(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return dot >= 0 ? FileName.left(dot) : QString();
}

QString shortenedPath(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (shown.size() <= 29)
        return shown;
    const QString name = QFileInfo(path).fileName();
    const QString marker = QStringLiteral("...") + QDir::separator();
    if (name.size() >= 30)
        return marker + name;
    return shown.left(30 - name.size()) + marker + name;
}

namespace {

constexpr QChar kEllipsis = QChar(0x2026);
// What an elided run keeps at each end, at the least.
constexpr int kKeepEach = 4;
// Runs shorter than this are words, not paths or data: they stay whole.
constexpr int kLongRun = 12;

bool inRun(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7F;
}

struct Run
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The longest run of printable Latin characters that can still lose characters.
std::optional<Run> longestRun(const QString &text)
{
    std::optional<Run> best;
    for (qsizetype i = 0; i < text.size();) {
        if (!inRun(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && inRun(text[end]))
            ++end;
        const Run run{i, end - i};
        if (run.length >= kLongRun && (!best || run.length > best->length))
            best = run;
        i = end;
    }
    return best;
}

// The run with its middle replaced by "…", so that it keeps `keep` characters;
// a path keeps more of its end, where the file's own name is.
QString elideRun(const QString &run, qsizetype keep)
{
    const bool path = run.contains(u'/') || run.contains(u'\\');
    const qsizetype tail = path ? keep * 3 / 4 : keep / 2;
    return run.left(keep - tail) + kEllipsis + run.right(tail);
}

} // namespace

QString fitted(const QString &text, int width, const TextWidth &measure)
{
    if (measure(text) <= width)
        return text;
    QString shown = text;
    // Runs already elided hold "…", which is outside every run: each run is cut once.
    while (const std::optional<Run> run = longestRun(shown)) {
        const QString whole = shown.mid(run->start, run->length);
        const auto with = [&](qsizetype keep) {
            return QString(shown).replace(run->start, run->length, elideRun(whole, keep));
        };
        // The most characters that fit, found by halving.
        qsizetype low = 2 * kKeepEach, high = run->length - 2;
        if (measure(with(low)) > width) {
            shown = with(low);
            continue;
        }
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (measure(with(mid)) <= width)
                low = mid;
            else
                high = mid - 1;
        }
        return with(low);
    }
    // Nothing left to take from the middle: the end goes.
    qsizetype keep = shown.size();
    while (keep > 0 && measure(shown.left(keep) + kEllipsis) > width)
        --keep;
    return shown.left(keep) + kEllipsis;
}

int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

} // namespace ShownText
