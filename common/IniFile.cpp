#include "common/IniFile.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

struct IniFile::Data
{
    CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false};
    CodePage::TextEncoding encoding = CodePage::TextEncoding::CodePage;
};

namespace {

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// Whether two parsed files hold the same sections, keys and values, names
// compared as the reader compares them (without regard to case).
bool sameContent(const CSimpleIniA &a, const CSimpleIniA &b)
{
    CSimpleIniA::TNamesDepend sections;
    a.GetAllSections(sections);
    CSimpleIniA::TNamesDepend otherSections;
    b.GetAllSections(otherSections);
    if (sections.size() != otherSections.size())
        return false;
    for (const auto &section : sections) {
        CSimpleIniA::TNamesDepend keys;
        CSimpleIniA::TNamesDepend otherKeys;
        a.GetAllKeys(section.pItem, keys);
        if (!b.GetSection(section.pItem) ||
            (b.GetAllKeys(section.pItem, otherKeys), keys.size() != otherKeys.size()))
            return false;
        for (const auto &key : keys) {
            CSimpleIniA::TNamesDepend values;
            CSimpleIniA::TNamesDepend otherValues;
            a.GetAllValues(section.pItem, key.pItem, values);
            b.GetAllValues(section.pItem, key.pItem, otherValues);
            if (values.size() != otherValues.size())
                return false;
            values.sort(CSimpleIniA::Entry::LoadOrder());
            otherValues.sort(CSimpleIniA::Entry::LoadOrder());
            for (auto v = values.begin(), w = otherValues.begin(); v != values.end(); ++v, ++w) {
                if (std::strcmp(v->pItem, w->pItem) != 0)
                    return false;
            }
        }
    }
    return true;
}

} // namespace

IniFile::IniFile(const QString &path, const QByteArray &codePage)
    : d(std::make_unique<Data>()), m_path(path), m_codePage(codePage)
{
    d->ini.SetSpaces(false);
    // A FIFO or device named like a settings or language file would block the
    // program's start for good: only a regular file is read, else the defaults.
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const CodePage::DecodedText decoded = CodePage::decodeText(file.readAll(), codePage);
    d->encoding = decoded.encoding;
    const std::string utf8 = decoded.text.toStdString();
    m_loaded = d->ini.LoadData(utf8) >= 0;
}

IniFile::~IniFile() = default;

bool IniFile::hasSection(const QString &section) const
{
    return d->ini.GetSection(section.toUtf8().constData()) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData()) != nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const char *value = d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData());
    return value ? unquoted(QString::fromUtf8(value)) : defaultValue;
}

bool IniFile::parseInteger(const QString &text, int *value)
{
    // Exactly a decimal number with an optional sign, within the signed 32-bit
    // range, or "0x" and up to 8 hex digits (80000000 and above read as the
    // negative numbers they stand for in 32 bits). Nothing else converts.
    const QString t = text.trimmed();
    const auto allDigits = [](QStringView digits, bool hex) {
        for (QChar c : digits) {
            const bool good =
                (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            if (!good)
                return false;
        }
        return !digits.isEmpty();
    };
    if (t.startsWith(u"0x", Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(t).mid(2);
        if (digits.size() > 8 || !allDigits(digits, true))
            return false;
        *value = static_cast<int>(static_cast<qint32>(digits.toUInt(nullptr, 16)));
        return true;
    }
    const QStringView digits = QStringView(t).mid(t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0);
    if (!allDigits(digits, false))
        return false;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    return parseInteger(readString(section, key), &value) ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // An existing section or key keeps the spelling the file gave it.
    QByteArray sectionName = section.toUtf8();
    QByteArray keyName = key.toUtf8();
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllSections(names);
    for (const auto &entry : names) {
        if (qstricmp(entry.pItem, sectionName.constData()) == 0) {
            sectionName = entry.pItem;
            break;
        }
    }
    names.clear();
    if (d->ini.GetAllKeys(sectionName.constData(), names)) {
        for (const auto &entry : names) {
            if (qstricmp(entry.pItem, keyName.constData()) == 0) {
                keyName = entry.pItem;
                break;
            }
        }
    }
    d->ini.SetValue(sectionName.constData(), keyName.constData(), value.toUtf8().constData(), nullptr,
                    /*forceReplace=*/true);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save(QString *error) const
{
    std::string utf8;
    if (d->ini.Save(utf8) < 0) {
        if (error)
            *error = QStringLiteral("Cannot format %1").arg(m_path);
        return false;
    }
    QString text = QString::fromStdString(utf8);
#ifdef Q_OS_WIN
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
#endif
    const QByteArray bytes = CodePage::encodeText(text, d->encoding, m_codePage);
    // The file is kept as text, not as bytes: text its encoding cannot hold, or
    // bytes that would read back another way, would change settings nobody
    // wrote. Such a file is left as it is.
    CSimpleIniA reread{/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false};
    if (reread.LoadData(CodePage::decodeText(bytes, m_codePage).text.toStdString()) < 0 ||
        !sameContent(d->ini, reread)) {
        if (error)
            *error = QStringLiteral("%1 holds text its encoding cannot keep; it was not changed").arg(m_path);
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString().isEmpty() ? QStringLiteral("Cannot write %1").arg(m_path)
                                                  : QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}
