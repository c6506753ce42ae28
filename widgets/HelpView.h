#pragma once

#include <QLocale>
#include <QString>
#include <QTextBrowser>

// The shop's guide, shipped beside the programs as one page per language
// (Help-zh_CN.html, Help-en.html), shown in a rich-text browser on every
// system. It follows the page's own anchors and links to the other guide pages
// of its folder, and nothing else: no picture, style sheet or other file is
// read, and no other program or address is opened.
class HelpView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HelpView(QWidget *parent = nullptr);

    // The guide's page for `locale` in `folder`: Help-<locale>.html (zh_CN),
    // else Help-<language>.html (zh), else the English one; empty when none of
    // them is there.
    static QString pagePath(const QString &folder, const QLocale &locale);
    // The page a shop is meant to have for `locale` (Help-zh_CN.html for
    // Chinese, Help-en.html for any other language), to name when none is there.
    static QString expectedPath(const QString &folder, const QLocale &locale);

    // Shows the page at `path`, at `anchor` when given; false (and nothing
    // shown) when it is no page that can be read.
    bool open(const QString &path, const QString &anchor = {});
    const QString &path() const { return m_path; }

    QVariant loadResource(int type, const QUrl &name) override;

private:
    void follow(const QUrl &link);

    QString m_path;
};
