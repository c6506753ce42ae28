/*
 * Draws the program's icons in code, so no picture files are needed. Every public function hands a
 * drawing routine to icon(), which prepares a canvas and painter, runs the routine and wraps the
 * result. Within a routine the order of calls matters: later shapes paint over earlier ones, and
 * pen and brush stay as last set. Nothing is cached, so a call draws its icon anew, and because
 * QPixmap is used the application object must exist first.
 */
#include "viewer/ui/ToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ToolGlyphs {

namespace {

const QColor kInk(0x2b, 0x3a, 0x4f);
const QColor kBlue(0x2f, 0x74, 0xc0);
const QColor kPaper(0xfb, 0xfb, 0xf7);

// Draws at 32 × 32 on a transparent canvas.
template <typename Draw> QIcon icon(Draw draw)
{
    QPixmap pm(32, 32);
    // A new pixmap's pixels are uninitialised, so they are cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting is finished before the pixmap is copied into the icon; a copy taken under an active
    // painter would be costly or incomplete.
    p.end();
    return QIcon(pm);
}

// Leaves the painter with the thin blue pen and the paper brush, so a caller sets its own before
// drawing more.
void sheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(QPen(kBlue.lighter(130), 1.2));
    // For a top of 3.5 and a bottom of 24.5 the lines fall at 8.5, 12.5, 16.5 and 20.5.
    for (qreal y = r.top() + 5; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

} // namespace

QIcon browse()
{
    return icon([](QPainter &p) {
        // Back to front: each sheet lies 3 left of and 3 below the one before, and covers most of
        // it.
        sheet(p, QRectF(10.5, 3.5, 17, 21));
        sheet(p, QRectF(7.5, 6.5, 17, 21));
        sheet(p, QRectF(4.5, 9.5, 17, 21));
    });
}

QIcon search()
{
    return icon([](QPainter &p) {
        sheet(p, QRectF(4.5, 3.5, 18, 24));
        p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
        // The handle starts inside the lens, about 5.7 from its centre against a radius of 6.5, so
        // the lens drawn next hides the joint.
        p.drawLine(QPointF(22, 22), QPointF(29, 29));
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(0xd9, 0xec, 0xff, 220));
        p.drawEllipse(QPointF(18, 18), 6.5, 6.5);
    });
}

QIcon rebuild()
{
    return icon([](QPainter &p) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kBlue.lighter(150));
        p.drawRect(QRectF(5.5, 8, 17, 16));
        p.drawEllipse(QRectF(5.5, 20, 17, 8));
        p.setBrush(kBlue.lighter(170));
        p.drawEllipse(QRectF(5.5, 4, 17, 8));
        p.setPen(QPen(QColor(0x2e, 0xa0, 0x43), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: from 60
        // degrees through 270, leaving the gap at the right where the arrowhead sits.
        p.drawArc(QRectF(16, 14, 13, 13), 60 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0xa0, 0x43));
        p.drawPolygon(QPolygonF{QPointF(25, 11), QPointF(30, 15.5), QPointF(24, 17)});
    });
}

QIcon about()
{
    return icon([](QPainter &p) {
        p.setPen(QPen(kBlue.darker(130), 1.5));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3.5, 3.5, 25, 25));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 10), 2.2, 2.2);
        p.drawRoundedRect(QRectF(14, 14, 4, 10), 1.5, 1.5);
    });
}

QIcon exit()
{
    return icon([](QPainter &p) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(QColor(0xc9, 0x8b, 0x4a));
        p.drawRect(QRectF(6.5, 3.5, 14, 25));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(17, 16), 1.2, 1.2);
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 16), QPointF(29, 16));
        p.drawLine(QPointF(25, 12), QPointF(29, 16));
        p.drawLine(QPointF(25, 20), QPointF(29, 16));
    });
}

QIcon journal()
{
    return icon([](QPainter &p) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(5.5, 3.5, 21, 25), 2, 2);
        p.setBrush(kPaper);
        // Starts 4 to the right of the cover's edge, so a blue strip stays visible as the spine.
        p.drawRect(QRectF(9.5, 3.5, 17, 25));
        p.setPen(QPen(kBlue.lighter(130), 1.2));
        for (qreal y = 9.5; y < 26; y += 4)
            p.drawLine(QPointF(12.5, y), QPointF(23.5, y));
        p.setPen(QPen(QColor(0x2e, 0xa0, 0x43), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(13, 18), QPointF(16.5, 22), QPointF(24, 12)});
    });
}

QIcon appIcon()
{
    return search();
}

} // namespace ToolGlyphs
