#include "common/IniFile.h"

#include "common/DirListing.h"
#include "common/FileWrites.h"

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

// What reading a settings file gave.
struct Read
{
    enum State {
        Missing,    // nothing of that name, or nothing that is a settings file
        Whole,      // every byte read
        Unreadable, // a file that could not be read, or not to its end
    } state = Missing;
    CodePage::TextEncoding encoding = CodePage::TextEncoding::CodePage;
};

Read readFile(const QString &path, const QByteArray &codePage, CSimpleIniA &ini)
{
    Read read;
    // A FIFO, device or kernel file named like a settings or language file would
    // block the program's start for good or never end: only an ordinary file is
    // read, else the defaults.
    if (!DirListing::isOrdinaryFile(path))
        return read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.state = Read::Unreadable;
        return read;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.state = Read::Unreadable;
        return read;
    }
    const CodePage::DecodedText decoded = CodePage::decodeText(bytes, codePage);
    read.encoding = decoded.encoding;
    // The parser takes a NUL for the end of the text, which would lose every
    // setting after a stray NUL byte (a file cut short by a crash often holds a
    // run of them): they are read as nothing.
    QString text = decoded.text;
    text.remove(QChar(u'\0'));
    read.state = ini.LoadData(text.toStdString()) >= 0 ? Read::Whole : Read::Unreadable;
    return read;
}

// The first setting of `file` that `kept` lacks, as "[Section] Key"; empty
// when `kept` holds every section and key of it (names compared as the reader
// compares them).
QString firstMissing(const CSimpleIniA &file, const CSimpleIniA &kept)
{
    CSimpleIniA::TNamesDepend sections;
    file.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto &section : sections) {
        if (!kept.GetSection(section.pItem))
            return QStringLiteral("[%1]").arg(QString::fromUtf8(section.pItem));
        CSimpleIniA::TNamesDepend keys;
        file.GetAllKeys(section.pItem, keys);
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        for (const auto &key : keys) {
            if (!kept.GetValue(section.pItem, key.pItem))
                return QStringLiteral("[%1] %2").arg(QString::fromUtf8(section.pItem),
                                                     QString::fromUtf8(key.pItem));
        }
    }
    return {};
}

} // namespace

IniFile::IniFile(const QString &path, const QByteArray &codePage)
    : d(std::make_unique<Data>()), m_path(path), m_codePage(codePage)
{
    d->ini.SetSpaces(false);
    const Read read = readFile(path, codePage, d->ini);
    d->encoding = read.encoding;
    m_loaded = read.state == Read::Whole;
    m_readWhole = read.state != Read::Unreadable;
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
    // Only a file read whole is written back, and only with every setting it
    // holds now: a file that could not be read, or one that gained settings
    // since (another program's save), would lose them. It is left as it is.
    if (!m_readWhole) {
        if (error)
            *error = QStringLiteral("%1 could not be read whole; it was not changed").arg(m_path);
        return false;
    }
    {
        CSimpleIniA onDisk{/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false};
        const Read now = readFile(m_path, m_codePage, onDisk);
        const QString missing = now.state == Read::Whole ? firstMissing(onDisk, d->ini) : QString();
        if (now.state == Read::Unreadable || !missing.isEmpty()) {
            if (error)
                *error = now.state == Read::Unreadable
                             ? QStringLiteral("%1 could not be read whole; it was not changed").arg(m_path)
                             : QStringLiteral("%1 holds settings that were not read (%2); it was not changed")
                                   .arg(m_path, missing);
            return false;
        }
    }
    std::string utf8;
    if (d->ini.Save(utf8) < 0) {
        if (error)
            *error = QStringLiteral("Cannot format %1").arg(m_path);
        return false;
    }
    // The lines end as the system's do (SimpleIni writes them so).
    const QString text = QString::fromStdString(utf8);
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
    // Through FileWrites: a write the disk or the size limit takes only in
    // part says the system's reason.
    QSaveFile file(m_path);
    QString why;
    const bool saved =
        file.open(QIODevice::WriteOnly) && FileWrites::writeAll(file, bytes, &why) && file.commit();
    if (!saved) {
        if (why.isEmpty())
            why = file.errorString();
        file.cancelWriting();
        if (error)
            *error = why.isEmpty() ? QStringLiteral("Cannot write %1").arg(m_path)
                                   : QStringLiteral("%1: %2").arg(m_path, why);
        return false;
    }
    return true;
}
