#include "viewer/ui/TMDIForm.h"

TMDIForm::TMDIForm(const QString &, const QString &, QWidget *parent) : QMainWindow(parent) {}
