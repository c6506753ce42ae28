/*
 * Lays HTML out in a text document and prints it to the printer chosen in a modal dialog.
 */
#include "widgets/JobCardPrint.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace JobCardPrint {

bool print(QWidget *parent, const QString &html, const QString &title)
{
    QPrinter printer;
    printer.setDocName(title);
    // The dialog writes the user's choices into `printer`, so it must run before the document
    // prints.
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("JobCardPrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
    return true;
}

} // namespace JobCardPrint
