#include "common/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <mutex>
#include <vector>

#ifdef Q_OS_WIN
#include "common/Gb18030.h"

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
// Read by Gb18030, not by the system's converters.
constexpr UINT kGb18030 = 54936;

UINT windowsCodePage(const QByteArray &name)
{
    const QByteArray n = normalised(name).toUpper();
    if (n == "GBK")
        return 936;
    if (n == "GB18030")
        return kGb18030;
    if (n.startsWith("CP"))
        return n.mid(2).toUInt();
    if (n == "UTF-8" || n == "UTF8")
        return CP_UTF8;
    // The names iconv knows these code pages by, as a setting written for
    // Linux gives them.
    static const struct
    {
        const char *name;
        UINT codePage;
    } kNames[] = {{"BIG5", 950},     {"BIG-5", 950},    {"SHIFT_JIS", 932}, {"SHIFT-JIS", 932},
                  {"SJIS", 932},     {"EUC-KR", 949},   {"UHC", 949},       {"ISO-8859-1", 28591},
                  {"LATIN1", 28591}, {"KOI8-R", 20866}, {"TIS-620", 874}};
    for (const auto &entry : kNames) {
        if (n == entry.name)
            return entry.codePage;
    }
    if (n.startsWith("WINDOWS-"))
        return n.mid(8).toUInt();
    return 0;
}

// A byte without a character in its code page is invalid, on every system
// alike. The system's converter gives such bytes stand-ins instead: a
// private-use character for a code page's user-defined and unassigned codes, a
// C1 control for an unassigned single byte. Both count as invalid here, as do
// surrogates that pair with nothing. Code page 932's user-defined codes and
// byte 0x80 of code page 950 (U+0080) are characters of their own.
bool isPlaceholder(UINT cp, char16_t c)
{
    if (cp == CP_UTF8)
        return false;
    if (c >= 0xE000 && c <= 0xF8FF)
        return cp != 932;
    return c >= 0x80 && c <= 0x9F && cp != 950;
}

bool isLoneSurrogate(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

// The number of bytes of the character that starts with `lead`, if it is one.
int sequenceLength(UINT cp, unsigned char lead)
{
    if (cp == CP_UTF8)
        return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return IsDBCSLeadByteEx(cp, lead) ? 2 : 1;
}

// Strict conversion, or -1 when the bytes hold an invalid sequence (or the code
// page takes no strict conversion: `strict` is then cleared).
int decodeStrict(UINT cp, const char *bytes, int size, wchar_t *out, int room, bool *strict)
{
    const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, size, out, room);
    if (n <= 0 && GetLastError() == ERROR_INVALID_FLAGS)
        *strict = false;
    return n > 0 ? n : -1;
}

// Like iconv on Linux, run to the end: a character the code page reads stays
// that character; a byte that starts none becomes U+FFFD and the reading goes
// on at the next byte.
QString decodeWindows(UINT cp, const QByteArray &bytes)
{
    const int size = int(bytes.size());
    bool strict = true;
    const int n = decodeStrict(cp, bytes.constData(), size, nullptr, 0, &strict);
    if (!strict) {
        // A code page with states (UTF-7, ISO-2022): what Windows makes of it.
        const int m = MultiByteToWideChar(cp, 0, bytes.constData(), size, nullptr, 0);
        QString out(m, Qt::Uninitialized);
        MultiByteToWideChar(cp, 0, bytes.constData(), size, reinterpret_cast<wchar_t *>(out.data()), m);
        return out;
    }
    if (n > 0) {
        QString out(n, Qt::Uninitialized);
        decodeStrict(cp, bytes.constData(), size, reinterpret_cast<wchar_t *>(out.data()), n, &strict);
        if (std::none_of(out.cbegin(), out.cend(), [cp](QChar c) { return isPlaceholder(cp, c.unicode()); }))
            return out;
    }
    // Stretches of whole characters go through in one call each; a stretch
    // that holds an invalid one goes character by character.
    constexpr int kStretch = 256;
    QString out;
    out.reserve(size);
    const char *data = bytes.constData();
    const auto *b = reinterpret_cast<const unsigned char *>(data);
    std::vector<wchar_t> w(kStretch + 4);
    int i = 0;
    while (i < size) {
        int end = i;
        while (end < size && end - i < kStretch)
            end += b[end] < 0x80 ? 1 : sequenceLength(cp, b[end]);
        if (end <= size) {
            const int got = decodeStrict(cp, data + i, end - i, w.data(), int(w.size()), &strict);
            if (got > 0 && std::none_of(w.begin(), w.begin() + got,
                                        [cp](wchar_t c) { return isPlaceholder(cp, char16_t(c)); })) {
                out.append(reinterpret_cast<const QChar *>(w.data()), got);
                i = end;
                continue;
            }
        }
        end = qMin(end, size);
        while (i < end) {
            if (b[i] < 0x80) {
                out += QChar(b[i++]);
                continue;
            }
            const int length = sequenceLength(cp, b[i]);
            const int got =
                length <= size - i ? decodeStrict(cp, data + i, length, w.data(), 4, &strict) : -1;
            if (got > 0 && !(got == 1 && isPlaceholder(cp, char16_t(w[0])))) {
                out.append(reinterpret_cast<const QChar *>(w.data()), got);
                i += length;
            } else {
                out += QChar(QChar::ReplacementCharacter);
                ++i;
            }
        }
    }
    return out;
}

QByteArray encodeRun(UINT cp, QStringView run)
{
    if (run.isEmpty())
        return {};
    const auto *w = reinterpret_cast<const wchar_t *>(run.utf16());
    // No best fit: a character the code page lacks is "?", never a look-alike.
    DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(cp, flags, w, int(run.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0 && flags != 0) {
        flags = 0;
        n = WideCharToMultiByte(cp, flags, w, int(run.size()), nullptr, 0, nullptr, nullptr);
    }
    if (n <= 0)
        return QByteArray(run.size(), '?');
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(cp, flags, w, int(run.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Like iconv on Linux: "?" for each character the code page lacks (two for a
// surrogate pair), for each placeholder and for each surrogate on its own.
QByteArray encodeWindows(UINT cp, const QString &text)
{
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isPlaceholder(cp, text[i].unicode()) || isLoneSurrogate(text, i)) {
            out += encodeRun(cp, QStringView(text).mid(from, i - from));
            out += '?';
            from = i + 1;
        }
    }
    out += encodeRun(cp, QStringView(text).mid(from));
    return out;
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
    // A converter may hold the last character back, waiting for a combining
    // mark to join to it (CP1255, CP1258): it gives it up at the end.
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1))
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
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
    // A name, not a converter's options ("GBK//IGNORE") or a path: letters,
    // digits and the marks that code pages' names hold.
    const QByteArray name = normalised(codePage);
    if (name.isEmpty() || !std::all_of(name.cbegin(), name.cend(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '_' || c == '.' || c == ':';
        }))
        return false;
#ifdef Q_OS_WIN
    const UINT cp = windowsCodePage(codePage);
    return cp == kGb18030 || (cp != 0 && IsValidCodePage(cp));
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
    if (cp == kGb18030)
        return Gb18030::toUnicode(bytes.constData(), bytes.size());
    if (cp == 0 || !IsValidCodePage(cp))
        return QString::fromLatin1(bytes);
    return decodeWindows(cp, bytes);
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
    if (cp == kGb18030)
        return Gb18030::fromUnicode(text);
    if (cp == 0 || !IsValidCodePage(cp))
        return text.toLatin1();
    return encodeWindows(cp, text);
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
    // Plain ASCII reads the same either way; it counts as the code page, so that
    // text written into it later is in the code page, as a file without a mark is.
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
