#pragma once

#include <QString>

class QWidget;

// A job card printed through the system's print dialog: any printer, or the
// dialog's own PDF choice.
namespace JobCardPrint {

// Asks for a printer and prints `html` there; false when the dialog was
// cancelled.
bool print(QWidget *parent, const QString &html, const QString &title);

} // namespace JobCardPrint
