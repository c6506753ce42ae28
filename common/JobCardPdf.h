#pragma once

#include <QString>

// A job card's page written as a PDF file (A4), through a rich-text document;
// a GUI application object must exist (the offscreen platform serves).
namespace JobCardPdf {

// The PDF of `html`, as bytes.
QByteArray render(const QString &html, const QString &title);

// Writes the PDF of `html` to `path` through a temporary file beside it, so
// that a file already there is replaced whole or not at all. False with the
// system's reason in `why`.
bool write(const QString &html, const QString &title, const QString &path, QString *why);

} // namespace JobCardPdf
