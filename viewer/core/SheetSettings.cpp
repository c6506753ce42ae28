/*
 * Maps a maker's section of an ini file to column widths in pixels and back. Reading falls back to
 * the default when a key is absent or no integer, and both directions clamp, so a width outside 8
 * to 4000 is neither returned nor written.
 */
#include "viewer/core/SheetSettings.h"

#include <algorithm>

namespace SheetSettings {

namespace {

QString widthKey(int column)
{
    return QStringLiteral("Col%1").arg(column);
}

int defaultWidth(int column)
{
    // A column outside 0 to 6 gets kMinWidth instead of reading past the array.
    return column >= 0 && column < kColumns ? kDefaultWidths[size_t(column)] : kMinWidth;
}

} // namespace

int clampWidth(int pixels)
{
    return std::clamp(pixels, kMinWidth, kMaxWidth);
}

std::optional<int> storedWidth(const IniFile &ini, const QString &maker, int column)
{
    const QString key = widthKey(column);
    int pixels = 0;
    if (!ini.hasKey(maker, key) || !IniFile::parseInteger(ini.readString(maker, key), &pixels))
        return std::nullopt;
    return clampWidth(pixels);
}

int width(const IniFile &ini, const QString &maker, int column)
{
    return storedWidth(ini, maker, column).value_or(defaultWidth(column));
}

int fittedWidth(int column, int titlePixels)
{
    // For column 0, whose default is 50, a title of 70 pixels gives 70 and one of 30 gives 50.
    return clampWidth(std::max(defaultWidth(column), titlePixels));
}

std::array<int, kColumns> widths(const IniFile &ini, const QString &maker)
{
    std::array<int, kColumns> out{};
    for (int i = 0; i < kColumns; ++i)
        out[size_t(i)] = width(ini, maker, i);
    return out;
}

bool writeWidths(IniFile &ini, const QString &maker, const std::array<int, kColumns> &widths)
{
    bool changed = false;
    for (int i = 0; i < kColumns; ++i) {
        const QString key = widthKey(i);
        const int pixels = clampWidth(widths[size_t(i)]);
        const QString value = QString::number(pixels);
        // An existing key is compared as text with the clamped width: a stored "9000" differs from
        // "4000" and is rewritten. Without a key, only a width other than the default is written.
        if (ini.hasKey(maker, key) ? ini.readString(maker, key) == value
                                   : pixels == kDefaultWidths[size_t(i)])
            continue;
        ini.writeString(maker, key, value);
        changed = true;
    }
    return changed;
}

} // namespace SheetSettings
