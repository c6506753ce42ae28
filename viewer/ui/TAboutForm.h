#pragma once

#include <QDialog>

class CarvioTexts;
class QLabel;

// The About window (component name AboutForm): the picture Carvio.dat (a PNG)
// from the program's folder in a fixed window that fits it exactly.
//
// Its client area is the rectangle inside the 10-pixel frame (contentsRect()):
// the picture fills it, so the window is the picture plus the frame on each side,
// and the title bar is the window system's.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    // `texts`: the caption and the words for a picture that cannot be read.
    TAboutForm(const QString &programFolder, const CarvioTexts &texts, QWidget *parent = nullptr);

    static constexpr int kFrame = 10;
    // The image area when there is no picture to show.
    static constexpr QSize kDesignSize{377, 185};

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const QString &programFolder, const CarvioTexts &texts);
    void FormShow();

    QLabel *Image1 = nullptr;
};
