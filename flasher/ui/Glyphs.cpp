/*
 * Paints the pictures with QPainter on transparent square pixmaps, in fixed pixel coordinates that
 * suit only the canvas size each function asks for. Every call paints afresh and nothing is
 * cached. QPixmap needs a live QGuiApplication, so call these only after it is constructed.
 */
#include "flasher/ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace Glyphs {

namespace {

QPixmap canvas(int size)
{
    QPixmap pm(size, size);
    // A new QPixmap starts with undefined pixels, which would show around the shapes.
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap lamp(const QColor &colour)
{
    QPixmap pm = canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred up and left of the disc's middle (8, 8), so the highlight looks lit from there.
    QRadialGradient g(QPointF(6, 6), 8);
    g.setColorAt(0, colour.lighter(170));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.setPen(QPen(colour.darker(160), 1));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pm;
}

} // namespace

QPixmap connected()
{
    return lamp(QColor(0x2e, 0xa0, 0x43));
}

QPixmap notConnected()
{
    return lamp(QColor(0x9a, 0x9a, 0x9a));
}

QIcon openFile()
{
    QPixmap pm = canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9c, 0x6b, 0x1a), 1));
    p.setBrush(QColor(0xf4, 0xc4, 0x5a));
    // At half-pixel edges the 1-wide pen fills whole pixels: a line at 1.5 covers 1 to 2.
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    return QIcon(pm);
}

QIcon generate()
{
    QPixmap pm = canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xb0), 2));
    // Angles are sixteenths of a degree, counter-clockwise from three o'clock: 30 to 310 degrees,
    // with the arrowhead at the 30-degree end, near (13, 5).
    p.drawArc(QRectF(2, 2, 12, 12), 30 * 16, 280 * 16);
    p.setBrush(QColor(0x1f, 0x5f, 0xb0));
    p.drawPolygon(QPolygonF{QPointF(12, 1), QPointF(15, 6), QPointF(10, 6)});
    return QIcon(pm);
}

QIcon connectDevice()
{
    QPixmap pm = canvas(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
    p.setBrush(QColor(0x5b, 0x8d, 0xd6));
    p.drawRoundedRect(QRectF(3, 9, 14, 14), 3, 3);
    p.drawLine(QPointF(17, 16), QPointF(29, 16));
    p.drawLine(QPointF(6, 13), QPointF(14, 13));
    p.drawLine(QPointF(6, 19), QPointF(14, 19));
    return QIcon(pm);
}

QIcon autoProgram()
{
    QPixmap pm = canvas(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0xa0, 0x43));
    QPainterPath path;
    path.moveTo(18, 2);
    path.lineTo(7, 18);
    path.lineTo(15, 18);
    path.lineTo(12, 30);
    path.lineTo(25, 12);
    path.lineTo(17, 12);
    path.closeSubpath();
    p.drawPath(path);
    return QIcon(pm);
}

QIcon appIcon()
{
    return autoProgram();
}

} // namespace Glyphs
