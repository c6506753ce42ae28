#include "tests/support/widgets/WindowTests.h"
#include "viewer/core/CarvioTexts.h"
#include "viewer/ui/TAboutForm.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// The About window against the pictures a shop may have beside the program.
class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void fitsThePicture_data();
    void fitsThePicture();
};

namespace {

QByteArray picture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

void AboutTest::fitsThePicture_data()
{
    QTest::addColumn<QString>("fileName"); // empty: no picture file
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("errorBox");

    QTest::newRow("600 x 400 picture")
        << "Carvio.dat" << picture(600, 400, "PNG") << QSize(600, 400) << false;
    QTest::newRow("name in another letter case")
        << "carvio.DAT" << picture(300, 120, "PNG") << QSize(300, 120) << false;
    QTest::newRow("no picture file") << QString() << QByteArray() << QSize(377, 185) << false;
    QTest::newRow("a JPEG inside") << "Carvio.dat" << picture(600, 400, "JPEG") << QSize(377, 185) << true;
    QTest::newRow("text") << "Carvio.dat" << QByteArray("not a picture\r\n") << QSize(377, 185) << true;
    QTest::newRow("PNG cut short") << "Carvio.dat" << picture(600, 400, "PNG").left(200) << QSize(377, 185)
                                   << true;
}

void AboutTest::fitsThePicture()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QSize, client);
    QFETCH(bool, errorBox);

    QTemporaryDir folder;
    if (!fileName.isEmpty()) {
        QFile f(folder.filePath(fileName));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), content.size());
    }

    // Small enough for the dialog to centre over it on the offscreen screen
    // (800 x 600) without being pushed back onto the screen.
    QWidget mainWindow;
    mainWindow.setGeometry(50, 50, 700, 500);
    mainWindow.show();

    QStringList messages;
    bool aboutShownAtError = false;
    ErrorBox::setPresenter([&](QWidget *, const QString &text) {
        messages << text;
        for (QWidget *w : QApplication::topLevelWidgets())
            aboutShownAtError |= w->objectName() == QLatin1String("AboutForm") && w->isVisible();
    });
    TAboutForm about(folder.path(), CarvioTexts(), &mainWindow);
    about.show();
    ErrorBox::setPresenter(nullptr);

    // The error box came first, naming the file, and only when the file is bad.
    QCOMPARE(messages.size(), errorBox ? 1 : 0);
    if (errorBox) {
        QVERIFY(messages.first().contains(fileName));
        QVERIFY(!aboutShownAtError);
    }

    // The client area is the rectangle inside the 10-pixel frame; the picture
    // fills it from its top-left corner, and the window cannot be resized.
    auto *image = about.findChild<QLabel *>(QStringLiteral("Image1"));
    QVERIFY(image);
    QCOMPARE(about.contentsRect(), QRect(QPoint(10, 10), client));
    QCOMPARE(image->geometry(), about.contentsRect());
    QCOMPARE(about.size(), client + QSize(20, 20));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(image->pixmap().isNull(), client == QSize(377, 185));

    QCOMPARE(about.windowTitle(), QStringLiteral("关于 Carvio"));
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(about.font().pixelSize(), 12);
    QCOMPARE(about.palette().color(QPalette::Window), about.palette().color(QPalette::Button));

    // Centred over the main window.
    const QPoint offset = about.frameGeometry().center() - mainWindow.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

int main(int argc, char **argv)
{
    TestSupport::prepareWindowEnvironment();
    QApplication app(argc, argv);
    AboutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AboutTest.moc"
