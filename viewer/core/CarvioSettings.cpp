#include "viewer/core/CarvioSettings.h"

#include "common/IniFile.h"

#include <QDir>

namespace {

const QString kSystem = QStringLiteral("System");
// Windows reads a private-profile text into a buffer of 2048 characters.
constexpr qsizetype kMaxText = 2047;

// The folder as a path that ends in one separator, so that a file name can be
// appended to it; an empty folder stays empty rather than becoming the root.
QString withTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

// The first kMaxText characters; a surrogate pair cut in two loses its first
// half too, so that a long value never ends in half a character.
QString clipped(const QString &text)
{
    if (text.size() <= kMaxText)
        return text;
    QString head = text.left(kMaxText);
    if (head.back().isHighSurrogate())
        head.chop(1);
    return head;
}

// The comma-text reader takes every character up to the blank as a separator,
// control characters included; wider blanks (the ideographic space) belong to
// the entry.
bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

CarvioSettings CarvioSettings::read(const QString &iniPath, const QString &programFolder)
{
    const IniFile ini(iniPath);
    const auto text = [&](const char *key, const QString &def) {
        return clipped(ini.readString(kSystem, QLatin1String(key), def));
    };

    CarvioSettings s;
    s.Welcome = text("Welcome", QStringLiteral("TPMS Tools  support@tpms-tools.example.com"));
    s.WelcomePage = text("WelcomePage", QStringLiteral("https://tpms-tools.example.com/"));
    s.BurnixPath = text("BurnixPath", withTrailingSeparator(programFolder));
#ifdef Q_OS_WIN
    s.BurnixExe = text("BurnixExe", QStringLiteral("Burnix.exe"));
#else
    s.BurnixExe = text("BurnixExe", QStringLiteral("Burnix"));
#endif
    s.ExcludeDir = commaText(text("ExcludeDir", QStringLiteral("image,Firmware")));
    s.Language = text("Language", {});
    // No password is built in: the shipped settings file carries it, and a
    // missing key leaves it empty for the database code to refuse.
    s.DbPassword = text("DbPassword", {});
    return s;
}

QStringList CarvioSettings::commaText(const QString &text)
{
    // Empty entries (",,", a comma at either end, "" in quotes) are dropped:
    // the list names folders, and no folder has an empty name.
    QStringList entries;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    const auto add = [&](const QString &entry) {
        if (!entry.isEmpty())
            entries << entry;
    };

    skipBlanks();
    while (i < n) {
        if (text[i] == u'"') {
            // A quoted entry ends at the closing quote, or at the end of the
            // text when the quote is never closed; "" inside stands for one
            // quote. Whatever follows the closing quote starts a new entry.
            QString entry;
            for (++i; i < n; ++i) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        entry += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i];
            }
            add(entry);
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text[i]) && text[i] != u',')
                ++i;
            add(text.mid(start, i - start));
        }
        skipBlanks();
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
        }
    }
    return entries;
}
