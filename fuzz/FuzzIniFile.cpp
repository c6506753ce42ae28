// The settings reader: any file loads; the integer rule against a plain
// reading of it; a value written and saved reads back, and the values that were
// there read the same after the save.

#include "FuzzSupport.h"

#include "common/IniFile.h"

#include <QRegularExpression>

#include <climits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The integer rule read plainly: after trimming, a sign and decimal digits
// within the signed 32-bit range, or "0x" and 1 to 8 hex digits taken as 32 bits.
std::optional<int> referenceInteger(const QString &text)
{
    const QString t = text.trimmed();
    auto hexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        const QString digits = t.mid(2);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        quint32 value = 0;
        for (QChar c : digits) {
            if (!hexDigit(c))
                return std::nullopt;
            value = value * 16 + quint32(c.isDigit() ? c.unicode() - u'0' : (c.unicode() | 0x20) - u'a' + 10);
        }
        return int(qint32(value));
    }
    qsizetype i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        i = 1;
    if (i == t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 2; // out of range, but keep reading for a bad digit
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

void checkInteger(const QString &text)
{
    int value = 0;
    const bool ok = IniFile::parseInteger(text, &value);
    const std::optional<int> expected = referenceInteger(text);
    FUZZ_CHECK(ok == expected.has_value());
    FUZZ_CHECK(!ok || value == *expected);
}

// Section and key names as a plain line reading finds them: what to ask for.
std::vector<std::pair<QString, QString>> probes(const QString &text)
{
    std::vector<std::pair<QString, QString>> found;
    QString section;
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.indexOf(u']') > 0) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
        } else if (line.indexOf(u'=') > 0) {
            found.emplace_back(section, line.left(line.indexOf(u'=')).trimmed());
            if (found.size() == 16)
                break;
        }
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content = fuzz::bytes(data, size);
    checkInteger(QString::fromUtf8(content));

    const QString path = fuzz::scratchFile(QStringLiteral("Fuzz.ini"), content);
    const QString text = CodePage::decodeText(content).text;
    std::vector<std::pair<QString, QString>> keys;
    std::vector<QString> values;
    int probeValue = 0;
    {
        IniFile ini(path);
        FUZZ_CHECK(ini.loaded());
        keys = probes(text);
        for (const auto &[section, key] : keys) {
            const QString value = ini.readString(section, key, QStringLiteral("<none>"));
            values.push_back(value);
            checkInteger(value);
            int parsed = 0;
            const int fallback = int(size) - 7;
            FUZZ_CHECK(ini.readInteger(section, key, fallback) ==
                       (IniFile::parseInteger(value, &parsed) ? parsed : fallback));
            probeValue ^= int(qHash(value));
        }
        ini.writeInteger(QStringLiteral("FuzzProbe"), QStringLiteral("Value"), probeValue);
        QString error;
        if (!ini.save(&error)) {
            // A save that would change what the file holds is refused and
            // leaves the file as it was.
            QFile kept(path);
            FUZZ_CHECK(kept.open(QIODevice::ReadOnly) && kept.readAll() == content);
            return 0;
        }
        FUZZ_CHECK(ini.readInteger(QStringLiteral("fuzzprobe"), QStringLiteral("VALUE"), 0) == probeValue);
    }

    IniFile again(path);
    FUZZ_CHECK(again.loaded());
    FUZZ_CHECK(again.readInteger(QStringLiteral("FuzzProbe"), QStringLiteral("Value"), ~probeValue) ==
               probeValue);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].first.compare(u"FuzzProbe", Qt::CaseInsensitive) == 0)
            continue; // written over above
        const QString after = again.readString(keys[i].first, keys[i].second, QStringLiteral("<none>"));
        if (after != values[i])
            std::fprintf(stderr, "[%s] %s: \"%s\" before the save, \"%s\" after\n",
                         qUtf8Printable(keys[i].first), qUtf8Printable(keys[i].second),
                         qUtf8Printable(values[i]), qUtf8Printable(after));
        FUZZ_CHECK(after == values[i]);
    }
    return 0;
}
