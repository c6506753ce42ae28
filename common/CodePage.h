#pragma once

#include <QByteArray>
#include <QString>

// The "ANSI" code page of the shop's machine: the 8-bit encoding of catalogue
// cells, of language files without a byte-order mark and of INI files that are
// neither UTF-16 nor UTF-8. Set once at start from the program's settings.
namespace CodePage {

// "GBK" unless the settings say otherwise (on Windows: the system code page).
QByteArray defaultName();

// The code page in force; a number such as "936" stands for "CP936".
QByteArray current();
void setCurrent(const QByteArray &name);

// Decoding never fails: a byte that the code page cannot map becomes U+FFFD.
QString toUnicode(const QByteArray &bytes, const QByteArray &codePage = current());
// Encoding maps a character the code page lacks to "?".
QByteArray fromUnicode(const QString &text, const QByteArray &codePage = current());

// True when the code page is known to the converters of this system, by a name
// of letters, digits and "-", "_", ".", ":" (no converter's options).
bool isKnown(const QByteArray &codePage);

// UTF-16LE (with its mark), UTF-8 (with or without its mark), else the code page.
enum class TextEncoding { Utf16Le, Utf8Bom, Utf8, CodePage };
struct DecodedText
{
    QString text;
    TextEncoding encoding = TextEncoding::CodePage;
};
DecodedText decodeText(const QByteArray &bytes, const QByteArray &codePage = current());
QByteArray encodeText(const QString &text, TextEncoding encoding, const QByteArray &codePage = current());

} // namespace CodePage
