#pragma once

#include "common/CodePage.h"

#include <QString>

#include <memory>

// An INI file as the programs read and write their settings: sections and
// keys without regard to letter case, the first of repeated keys wins, matching
// quotes around a value are removed, a NUL byte is read as nothing. Reads
// UTF-16LE with its mark, UTF-8 with or without it, or the code page; a write
// keeps the file's encoding and comments and replaces the file in one step, so
// a crash never leaves half a file.
class IniFile
{
public:
    explicit IniFile(const QString &path, const QByteArray &codePage = CodePage::current());
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }
    // The file existed and could be read when this object was made.
    bool loaded() const { return m_loaded; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal text with an optional sign within the signed 32-bit range, or "0x"
    // and up to 8 hex digits; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer: 0 is false, any other value true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Writes the whole file; on failure returns false and says why in `error`.
    // A file that could not be read whole, or that holds a setting this object
    // lacks (one written since it was read), is left as it is: a save never
    // drops a setting.
    bool save(QString *error = nullptr) const;

    // The conversion behind readInteger, for values from other sources.
    static bool parseInteger(const QString &text, int *value);

private:
    struct Data;
    std::unique_ptr<Data> d;
    QString m_path;
    QByteArray m_codePage;
    bool m_loaded = false;
    bool m_readWhole = true; // false: a file is there that could not be read whole
};
