#include "viewer/ui/TAboutForm.h"

#include <QLabel>

TAboutForm::TAboutForm(const QString &programFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    FormCreate(programFolder);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAboutForm::FormCreate(const QString &) {}

void TAboutForm::FormShow() {}
