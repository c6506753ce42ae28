#include "common/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace CodePage {

namespace {

std::mutex g_mutex;
QByteArray g_current;

QByteArray normalised(const QByteArray &name)
{
    const QByteArray trimmed = name.trimmed();
    bool isNumber = false;
    trimmed.toUInt(&isNumber);
    return isNumber ? "CP" + trimmed : trimmed;
}

#ifdef Q_OS_WIN
UINT windowsCodePage(const QByteArray &name)
{
    const QByteArray n = normalised(name).toUpper();
    if (n == "GBK")
        return 936;
    if (n == "GB18030")
        return 54936;
    if (n.startsWith("CP"))
        return n.mid(2).toUInt();
    if (n == "UTF-8")
        return CP_UTF8;
    return 0;
}
#else
// Runs one iconv conversion over the whole input; an invalid or unmappable
// sequence gets `replacement` and the rest goes on.
bool iconvConvert(const QByteArray &from, const QByteArray &to, const QByteArray &input, QByteArray &out,
                  const QByteArray &replacement, int unitSize)
{
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    out.reserve(input.size() * 2 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one unit of input and mark it.
            out += replacement;
            const size_t skip = qMin(inLeft, static_cast<size_t>(unitSize));
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return true;
}
#endif

} // namespace

QByteArray defaultName()
{
#ifdef Q_OS_WIN
    return "CP" + QByteArray::number(GetACP());
#else
    return "GBK";
#endif
}

QByteArray current()
{
    std::lock_guard lock(g_mutex);
    return g_current.isEmpty() ? defaultName() : g_current;
}

void setCurrent(const QByteArray &name)
{
    std::lock_guard lock(g_mutex);
    g_current = normalised(name);
}

bool isKnown(const QByteArray &codePage)
{
#ifdef Q_OS_WIN
    return windowsCodePage(codePage) != 0 && IsValidCodePage(windowsCodePage(codePage));
#else
    iconv_t cd = iconv_open("UTF-16LE", normalised(codePage).constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
#endif
}

QString toUnicode(const QByteArray &bytes, const QByteArray &codePage)
{
    if (bytes.isEmpty())
        return {};
#ifdef Q_OS_WIN
    const UINT cp = windowsCodePage(codePage);
    const int n = MultiByteToWideChar(cp, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (cp == 0 || n <= 0)
        return QString::fromLatin1(bytes);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(cp, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(out.data()),
                        n);
    return out;
#else
    QByteArray utf16;
    const QByteArray replacement("\xFD\xFF", 2); // U+FFFD in UTF-16LE
    if (!iconvConvert(normalised(codePage), "UTF-16LE", bytes, utf16, replacement, 1))
        return QString::fromLatin1(bytes);
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
#endif
}

QByteArray fromUnicode(const QString &text, const QByteArray &codePage)
{
    if (text.isEmpty())
        return {};
#ifdef Q_OS_WIN
    const UINT cp = windowsCodePage(codePage);
    const auto *w = reinterpret_cast<const wchar_t *>(text.utf16());
    const int n = WideCharToMultiByte(cp, 0, w, int(text.size()), nullptr, 0, nullptr, nullptr);
    if (cp == 0 || n <= 0)
        return text.toLatin1();
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(cp, 0, w, int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
#else
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray out;
    if (!iconvConvert("UTF-16LE", normalised(codePage), utf16, out, "?", 2))
        return text.toLatin1();
    return out;
#endif
}

DecodedText decodeText(const QByteArray &bytes, const QByteArray &codePage)
{
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray body = bytes.mid(2);
        return {QString(reinterpret_cast<const QChar *>(body.constData()), body.size() / 2),
                TextEncoding::Utf16Le};
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {QString::fromUtf8(bytes.mid(3)), TextEncoding::Utf8Bom};
    // Plain ASCII reads the same either way; call it the code page so that a file
    // written back stays in the form Windows tools expect.
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return {QString::fromLatin1(bytes), TextEncoding::CodePage};
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {text, TextEncoding::Utf8};
    return {toUnicode(bytes, codePage), TextEncoding::CodePage};
}

QByteArray encodeText(const QString &text, TextEncoding encoding, const QByteArray &codePage)
{
    switch (encoding) {
    case TextEncoding::Utf16Le: {
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return out;
    }
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::CodePage:
        break;
    }
    return fromUnicode(text, codePage);
}

} // namespace CodePage
