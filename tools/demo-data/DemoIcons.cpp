/*
 * Paints the icons on transparent square images and packs an image as ICO bytes. Both painting
 * functions start from blank() and take their hues from colourOf, so equal indices give equal
 * colours. icoFile stands apart and encodes whatever image it is given.
 */
#include "tools/demo-data/DemoIcons.h"

#include <QBuffer>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace DemoIcons {

namespace {

// Hues spread round the colour wheel, so that neighbours differ.
QColor colourOf(int index, int saturation, int value)
{
    // Steps of 137 degrees: index 0 gives hue 200, 1 gives 337, 2 gives 474 - 360 = 114. No hue
    // comes back within 360 indices; index must not be negative.
    return QColor::fromHsv((index * 137 + 200) % 360, saturation, value);
}

QImage blank()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// name must not be empty, since its first character is read.
QImage makerIcon(const QString &name, int index)
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF badge(1, 1, kSize - 2, kSize - 2);
    QLinearGradient fill(badge.topLeft(), badge.bottomLeft());
    fill.setColorAt(0, colourOf(index, 140, 235));
    fill.setColorAt(1, colourOf(index, 220, 150));
    p.setPen(QPen(colourOf(index, 230, 110), 1));
    p.setBrush(fill);
    // The half pixel puts the one-pixel outline on whole pixels.
    p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    // The maker's first letter, or first character of a Chinese name.
    QFont font;
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // A character outside the BMP takes two QChars, which must stay together.
    p.drawText(badge, Qt::AlignCenter, name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper());
    return image;
}

QImage regionIcon(int index)
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF globe(2, 2, kSize - 4, kSize - 4);
    QRadialGradient sea(globe.center() - QPointF(4, 4), kSize * 0.6);
    sea.setColorAt(0, colourOf(index, 90, 250));
    sea.setColorAt(1, colourOf(index, 230, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(globe);

    // Meridians and parallels, clipped to the globe.
    QPainterPath outline;
    outline.addEllipse(globe);
    // Without this the parallels, drawn at full width, would stick out of the circle.
    p.setClipPath(outline);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.2));
    p.setBrush(Qt::NoBrush);
    const QPointF c = globe.center();
    for (const qreal w : {0.0, 6.0, 11.0})
        p.drawEllipse(c, w, globe.height() / 2);
    for (const qreal y : {-7.0, 0.0, 7.0})
        p.drawLine(QPointF(globe.left(), c.y() + y), QPointF(globe.right(), c.y() + y));
    // The rim is centred on the clip edge and would lose its outer half.
    p.setClipping(false);
    p.setPen(QPen(colourOf(index, 230, 110), 1));
    p.drawEllipse(globe);
    return image;
}

// error must point to a string; it is written only on failure.
QByteArray icoFile(const QImage &image, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

} // namespace DemoIcons
