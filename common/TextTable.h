#pragma once

#include "common/LanguageFile.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

// One built-in text of a program: where a language file keeps it, the text in
// force until a language file is applied, and the text that a loaded file
// lacking the key gives.
template <typename Id> struct TextEntry
{
    Id id;
    const char *section;
    const char *key;
    const char16_t *startup;
    const char16_t *ifMissing;
};

// A format text with each "%s" replaced by the next of `values`; a "%s" left
// without a value stays as it is.
QString formatText(const QString &text, const QStringList &values);

// A program's message texts over its table, whose entries stand in the order
// of their ids (0, 1, 2 ...) and in the order a language file is read.
template <typename Id> class TextTable
{
public:
    using Entry = TextEntry<Id>;

    // Start-up texts.
    explicit TextTable(std::span<const Entry> entries) : m_entries(entries) { reset(); }

    void reset()
    {
        m_texts.clear();
        for (const Entry &e : m_entries)
            m_texts.push_back(QString::fromUtf16(e.startup));
    }

    std::span<const Entry> entries() const { return m_entries; }
    const Entry &entry(Id id) const { return m_entries[static_cast<size_t>(id)]; }

    const QString &operator[](Id id) const { return m_texts[static_cast<size_t>(id)]; }
    void set(Id id, const QString &text) { m_texts[static_cast<size_t>(id)] = text; }

    // The text of `id` from a language file, or its missing-key text.
    void readFrom(const LanguageFile &file, Id id)
    {
        const Entry &e = entry(id);
        set(id, file.readString(QString::fromLatin1(e.section), QString::fromLatin1(e.key),
                                QString::fromUtf16(e.ifMissing)));
    }

    // A format text with its "%s" replaced, as the messages with a number use
    // them; with several values, each "%s" takes the next one.
    QString format(Id id, const QString &value) const
    {
        QString text = (*this)[id];
        return text.replace(QLatin1String("%s"), value);
    }
    QString format(Id id, const QStringList &values) const { return formatText((*this)[id], values); }

private:
    std::span<const Entry> m_entries;
    std::vector<QString> m_texts;
};

// The language file's own two messages, which both programs read from the
// viewer's section.
namespace SharedTexts {

template <typename Id> constexpr TextEntry<Id> resFileMiss(Id id)
{
    return {id, "Carvio", "ResFileMiss", u"资源文件丢失！！", u"资源文件丢失！！"};
}

template <typename Id> constexpr TextEntry<Id> resFileInva(Id id)
{
    return {id, "Carvio", "ResFileInva", u"", u"资源文件不正确！！或者版本不正确！"};
}

} // namespace SharedTexts
