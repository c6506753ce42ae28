#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// GB18030 read and written here, not by the system's converter, which may lack
// code page 54936 or follow another edition of it: the two-byte codes are
// those of code page 936 with GB18030's own changes, the four-byte codes count
// through the rest of Unicode in order. Conversion follows one rule on every
// system: a byte that starts no valid character becomes U+FFFD and reading goes
// on at the next byte; a character without a code becomes "?" (a surrogate
// pair two of them).
namespace Gb18030 {

QString toUnicode(const char *bytes, qsizetype size);
QByteArray fromUnicode(QStringView text);

} // namespace Gb18030
