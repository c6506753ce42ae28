/*
 * Finds a guide page by locale, reads it whole under a size limit and hands it to the text browser
 * as HTML. Since the browser's own link handling is off, a click comes to follow(), which scrolls
 * within the page or calls open() for a neighbouring one. That lookup starts from the folder of
 * m_path, which open() sets only once a page has been read.
 */
#include "widgets/HelpView.h"

#include "common/DirListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// A guide page is a few dozen kilobytes; anything far bigger is none.
constexpr qint64 kMaxBytes = 1024 * 1024;

QString guideFile(const QString &folder, const QString &suffix)
{
    return DirListing::findFile(folder, QStringLiteral("Help-%1.html").arg(suffix));
}

} // namespace

HelpView::HelpView(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("HelpView"));
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpView::follow);
}

QString HelpView::pagePath(const QString &folder, const QLocale &locale)
{
    // For zh_CN this gives zh, so the suffixes tried are zh_CN, zh, en.
    const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
    for (const QString &suffix : {locale.name(), language, QStringLiteral("en")}) {
        if (const QString path = guideFile(folder, suffix); !path.isEmpty())
            return path;
    }
    return {};
}

QString HelpView::expectedPath(const QString &folder, const QLocale &locale)
{
    const QString suffix =
        locale.language() == QLocale::Chinese ? QStringLiteral("zh_CN") : QStringLiteral("en");
    return QDir(folder).filePath(QStringLiteral("Help-%1.html").arg(suffix));
}

bool HelpView::open(const QString &path, const QString &anchor)
{
    QFile file;
    qint64 size = 0;
    QString why;
    if (!DirListing::openOrdinaryFile(path, file, &size, &why) || size > kMaxBytes)
        return false;
    // One byte beyond the limit is asked for, so that a file that grew after its size was taken
    // still shows as too big.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxBytes)
        return false;
    m_path = path;
    setHtml(QString::fromUtf8(bytes));
    if (!anchor.isEmpty())
        scrollToAnchor(anchor);
    return true;
}

QVariant HelpView::loadResource(int, const QUrl &)
{
    return {};
}

void HelpView::follow(const QUrl &link)
{
    if (link.isRelative() && link.path().isEmpty()) {
        scrollToAnchor(link.fragment());
        return;
    }
    // Another guide page of the same folder, by its bare file name.
    const QString name = link.path();
    // Help-en.html#x opens that page at x, while sub/Help-en.html is dropped for its slash.
    if (!link.isRelative() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        !name.startsWith(QLatin1String("Help-"), Qt::CaseInsensitive) ||
        !name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        return;
    const QString path = DirListing::findFile(QFileInfo(m_path).path(), name);
    if (!path.isEmpty())
        open(path, link.fragment());
}
