#pragma once

#include <QDialog>

class QLabel;

// The About window (component name AboutForm): the picture Carvio.dat (a PNG)
// from the program's folder in a fixed window that fits it exactly.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(const QString &programFolder, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const QString &programFolder);
    void FormShow();

    QLabel *Image1 = nullptr;
};
