#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Access keys for the captions of one menu level, so that a language file that
// gives its items captions without "&" still leaves every item reachable from
// the keyboard.
namespace AccessKeys {

// Gives each caption that has no access key (no "&" before a character other
// than "&") the first of its letters or digits (ASCII) that no other caption of
// the menu uses yet, case-insensitively; a caption without a free one stays as
// it is. Empty captions (separators) are passed over.
QStringList assign(const QStringList &captions);

// Whether `caption` holds an access-key marker, and which key it marks (upper
// case); a "&&" is a plain ampersand.
QChar marked(const QString &caption);

// `caption` as a button or a check box shows it: the access-key markers
// dropped, each "&&" one plain ampersand.
QString shown(const QString &caption);

} // namespace AccessKeys
