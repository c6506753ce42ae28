#include "viewer/ui/TAboutForm.h"

#include "common/DirListing.h"
#include "viewer/core/CarvioTexts.h"
#include "widgets/ErrorBox.h"

#include <QDir>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>

TAboutForm::TAboutForm(const QString &programFolder, const CarvioTexts &texts, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(texts[CarvioText::AboutTitleTxt]);
    // A fixed dialog whose title bar offers nothing but closing it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setContentsMargins(kFrame, kFrame, kFrame, kFrame);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    // Tahoma where the machine has it, otherwise the window font the dialog
    // inherits; 12 pixels either way.
    QFont f = font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->resize(kDesignSize);
    FormCreate(programFolder, texts);
    // Fitted here already so that the dialog centres itself over its parent with
    // the size it will have.
    FormShow();
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAboutForm::FormCreate(const QString &programFolder, const CarvioTexts &texts)
{
    const QString path = DirListing::findFile(programFolder, QStringLiteral("Carvio.dat"));
    if (!path.isEmpty()) {
        // A PNG whatever the extension says; content of any other format is an error.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            ErrorBox::show(parentWidget(),
                           texts.format(CarvioText::AboutPictureTxt,
                                        QStringList{QDir::toNativeSeparators(path), reader.errorString()}));
        } else {
            Image1->setPixmap(QPixmap::fromImage(picture));
            Image1->resize(picture.size());
        }
    }
    Image1->move(contentsRect().topLeft());
}

void TAboutForm::FormShow()
{
    const QMargins frame = contentsMargins();
    setFixedSize(Image1->width() + frame.left() + frame.right(),
                 Image1->height() + frame.top() + frame.bottom());
    Image1->move(contentsRect().topLeft());
}
