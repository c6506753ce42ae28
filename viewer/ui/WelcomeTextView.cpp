#include "viewer/ui/WelcomeTextView.h"

#include "viewer/core/PageLayoutBounds.h"
#include "viewer/core/WelcomePage.h"
#include "viewer/ui/LocalPageFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>

namespace {

// A picture may take this much memory once decoded (a small file can unpack
// into a huge image).
constexpr int kMaxPictureMiB = 64;

// The picture in `bytes`, or a transparent dot for none: the document would
// otherwise load a missing picture itself, by its name, from anywhere.
QImage picture(const std::optional<QByteArray> &bytes)
{
    QImage image;
    if (bytes) {
        QBuffer buffer;
        buffer.setData(*bytes);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(kMaxPictureMiB);
        image = reader.read();
    }
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return image;
}

bool isHtmlFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const char *html : {"html", "htm", "xhtml"}) {
        if (suffix.compare(QLatin1String(html), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

WelcomeTextView::WelcomeTextView(WelcomePage &state, QWidget *parent) : QTextBrowser(parent), m_state(state)
{
    setObjectName(QStringLiteral("WebBrowser1"));
    setReadOnly(true);
    // Links come to followLink(), never straight to the browser or the desktop.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A file or link dropped on the page would carry the panel away from it.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    hide();

    connect(&m_state, &WelcomePage::navigate, this, &WelcomeTextView::navigateTo);
    connect(&m_state, &WelcomePage::panelChanged, this, &QWidget::setVisible);
    connect(this, &QTextBrowser::anchorClicked, this, &WelcomeTextView::followLink);
}

void WelcomeTextView::navigateTo(const QString &address)
{
    const QUrl url = m_state.pageToLoad(address, m_state.programFolder());
    if (!url.isEmpty())
        load(url);
}

void WelcomeTextView::load(const QUrl &url)
{
    if (!WelcomePage::isShowable(url)) {
        report(url, WelcomePage::kRefusedScheme);
        return;
    }
    if (!url.isLocalFile()) {
        report(url, WelcomePage::kUnhandledScheme);
        return;
    }
    const QString path = url.toLocalFile();
    const std::optional<QByteArray> bytes = LocalPageFiles::read(path);
    if (!bytes) {
        report(url, WelcomePage::kFileNotFound);
        return;
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(*bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    const bool html = isHtmlFile(path) || Qt::mightBeRichText(text);
    // The layout cannot be stopped once given a page, and it runs on the
    // window's thread: a page it would take too long over is not shown.
    if (!PageLayoutBounds::fits(text, html)) {
        report(url, WelcomePage::kFileNotFound);
        return;
    }
    showPage(url, path, text, html);
    report(url, 0);
}

void WelcomeTextView::followLink(const QUrl &link)
{
    const QUrl target = m_url.resolved(link);
    // A link to a place in the page shown moves there and loads nothing, as in
    // the engine.
    if (target.hasFragment() &&
        target.adjusted(QUrl::RemoveFragment) == m_url.adjusted(QUrl::RemoveFragment)) {
        scrollToAnchor(target.fragment(QUrl::FullyDecoded));
        return;
    }
    load(target);
}

void WelcomeTextView::showPage(const QUrl &url, const QString &path, const QString &text, bool html)
{
    m_url = url;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    m_folder = canonical.isEmpty() ? QString() : QFileInfo(canonical).absolutePath();
    // Pictures and style sheets are named relative to the page; the document
    // keeps what it loaded under the whole address, so one page's picture is
    // never taken for another's of the same name.
    document()->setBaseUrl(url.adjusted(QUrl::RemoveFragment));
    if (html)
        setHtml(text);
    else
        setPlainText(text);
    if (url.hasFragment())
        scrollToAnchor(url.fragment(QUrl::FullyDecoded));
}

void WelcomeTextView::report(const QUrl &url, int errorCode)
{
    const quint64 navigation = ++m_navigations;
    QMetaObject::invokeMethod(
        this,
        [this, navigation, address = url.toString(), errorCode] {
            if (navigation != m_navigations)
                return; // a later navigation took its place
            if (errorCode == 0)
                m_state.WebBrowser1DocumentComplete(address);
            else
                m_state.WebBrowser1NavigateError(address, errorCode);
            emit loadFinished(errorCode == 0);
        },
        Qt::QueuedConnection);
}

QVariant WelcomeTextView::loadResource(int type, const QUrl &name)
{
    // Every answer is a value, even for what is refused: for a null answer the
    // document reads the file itself, wherever it is.
    std::optional<QByteArray> bytes;
    if (type == QTextDocument::ImageResource || type == QTextDocument::StyleSheetResource) {
        const QUrl url = m_url.resolved(name);
        if (url.isLocalFile()) {
            const QString path = LocalPageFiles::canonicalWithin(m_folder, url.toLocalFile());
            if (!path.isEmpty())
                bytes = LocalPageFiles::read(path);
        }
    }
    switch (type) {
    case QTextDocument::ImageResource:
        return picture(bytes);
    case QTextDocument::StyleSheetResource:
        return bytes ? QString::fromUtf8(*bytes) : QString();
    default:
        return QByteArray();
    }
}

void WelcomeTextView::doSetSource(const QUrl &name, QTextDocument::ResourceType)
{
    if (!name.isEmpty())
        load(m_url.resolved(name));
}
