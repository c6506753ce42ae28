#pragma once

#include "common/IniFile.h"

#include <QString>

// A language file (<language>.lng beside the program): an INI file whose sections
// hold one program's or window's texts. Read only; sections and keys match
// without regard to letter case, and the first of repeated keys wins.
class LanguageFile
{
public:
    // UTF-16LE with its mark, UTF-8 with or without it, else the given code page.
    explicit LanguageFile(const QString &path, const QByteArray &codePage = CodePage::current());

    const QString &path() const { return m_ini.path(); }
    // False when the file could not be read; every lookup then gives its default.
    bool loaded() const { return m_ini.loaded(); }

    bool hasKey(const QString &section, const QString &key) const { return m_ini.hasKey(section, key); }
    // A missing key gives `defaultValue`; a key present without a value gives "".
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const
    {
        return m_ini.readString(section, key, defaultValue);
    }

    // The path of "<language>.lng" in `folder`: the exact name first, then a match
    // in any letter case. Empty when there is none, when `language` is empty, or
    // when it is not a plain file name (a separator would reach outside `folder`).
    static QString pathFor(const QString &folder, const QString &language);

private:
    IniFile m_ini;
};
