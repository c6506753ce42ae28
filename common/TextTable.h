#pragma once

#include "common/LanguageFile.h"
#include "common/QtTranslations.h"

#include <QLocale>

#include <QString>
#include <QStringList>

#include <memory>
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

// The settings' CodePage names no code page the system knows: the setting,
// then the code page read instead.
template <typename Id> constexpr TextEntry<Id> codePageTxt(Id id)
{
    return {id, "Carvio", "CodePageTxt", u"设置 CodePage=%s 不是可识别的代码页，已改用 %s。",
            u"设置 CodePage=%s 不是可识别的代码页，已改用 %s。"};
}

// The wheels a sensor is for, comma-separated in WheelPosition::kAll's order:
// front left, front right, rear right, rear left, spare, none.
template <typename Id> constexpr TextEntry<Id> wheelNamesTxt(Id id)
{
    return {id, "Carvio", "WheelNamesTxt", u"左前,右前,右后,左后,备胎,无", u"左前,右前,右后,左后,备胎,无"};
}

// The job card: its title; its field names, comma-separated (shop, date,
// vehicle, relearn type, firmware, check code, wheel, ID in hex, ID in
// decimal, result); the word for a sensor programmed; its two ways out; the
// name a saved card proposes (the date and ".pdf" follow); a card that cannot
// be saved (the file, then the system's reason).
template <typename Id> constexpr TextEntry<Id> jobCardTitleTxt(Id id)
{
    return {id, "Carvio", "JobCardTitleTxt", u"TPMS 传感器作业单", u"TPMS 传感器作业单"};
}
template <typename Id> constexpr TextEntry<Id> jobCardFieldsTxt(Id id)
{
    return {id, "Carvio", "JobCardFieldsTxt",
            u"店名,日期,车型,学习类型,固件,校验码,轮位,ID（十六进制）,ID（十进制）,结果",
            u"店名,日期,车型,学习类型,固件,校验码,轮位,ID（十六进制）,ID（十进制）,结果"};
}
template <typename Id> constexpr TextEntry<Id> jobCardOkTxt(Id id)
{
    return {id, "Carvio", "JobCardOkTxt", u"成功", u"成功"};
}
template <typename Id> constexpr TextEntry<Id> jobCardTxt(Id id)
{
    return {id, "Carvio", "JobCardTxt", u"打印作业单", u"打印作业单"};
}
template <typename Id> constexpr TextEntry<Id> jobCardPrintTxt(Id id)
{
    return {id, "Carvio", "JobCardPrintTxt", u"打印…", u"打印…"};
}
template <typename Id> constexpr TextEntry<Id> jobCardPdfTxt(Id id)
{
    return {id, "Carvio", "JobCardPdfTxt", u"保存为 PDF…", u"保存为 PDF…"};
}
template <typename Id> constexpr TextEntry<Id> jobCardNameTxt(Id id)
{
    return {id, "Carvio", "JobCardNameTxt", u"作业单", u"作业单"};
}
template <typename Id> constexpr TextEntry<Id> jobCardFailTxt(Id id)
{
    return {id, "Carvio", "JobCardFailTxt", u"无法保存作业单 %s：%s", u"无法保存作业单 %s：%s"};
}

} // namespace SharedTexts

// What applying a language file did; the window shows the error box and the
// captions, the message texts are already set.
struct LanguageResult
{
    enum class Status { NoneChosen, Applied, FileMissing } status = Status::NoneChosen;
    bool versionMismatch = false;       // the file's Ver is not the program's version (or is missing)
    QString title;                      // main window caption (only when Applied)
    std::shared_ptr<LanguageFile> file; // the open file, for the captions (only when Applied)
    QLocale locale = QtTranslations::builtInLocale(); // the dates' and Qt's own texts' (Applied: the file's)

    // The caption the file gives a control in `section`, by its component name;
    // "" keeps the control's caption.
    QString caption(const QString &section, const QString &componentName) const
    {
        if (!file || componentName.isEmpty())
            return {};
        return file->readString(section, componentName);
    }
};

// Applies "<language>.lng" from `folder` to `texts`: ResFileInva first (the
// version warning needs it), the version check against `version` in `section`,
// then the title and every other text in table order, a missing key giving its
// default. FileMissing leaves `texts` as they were. A file that exists but cannot
// be read applies like an empty one: defaults everywhere and the version
// warning.
template <typename Id>
LanguageResult applyLanguage(const QString &folder, const QString &language, const QString &section,
                             const QString &version, TextTable<Id> &texts, Id title, Id resFileInva)
{
    LanguageResult result;
    const QString path = LanguageFile::pathFor(folder, language);
    if (path.isEmpty()) {
        result.status = LanguageResult::Status::FileMissing;
        return result;
    }
    result.file = std::make_shared<LanguageFile>(path);
    const LanguageFile &file = *result.file;
    result.status = LanguageResult::Status::Applied;

    texts.readFrom(file, resFileInva);
    result.versionMismatch = file.readString(section, QStringLiteral("Ver")) != version;
    texts.readFrom(file, title);
    result.title = texts[title];
    result.locale = QtTranslations::localeOf(file, language);
    for (const auto &e : texts.entries()) {
        if (e.id != title && e.id != resFileInva)
            texts.readFrom(file, e.id);
    }
    return result;
}
