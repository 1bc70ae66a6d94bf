/*
 * Builds the program's icons from drawing code. Each painter function draws one picture on a
 * 32-unit square canvas, and draw() renders it at any pixel size by scaling the painter.
 * iconFrom() collects 16, 24, 32 and 48 pixel renderings into one QIcon. The printer picture
 * serves both the program icon and the version dialog's picture.
 */
#include "gui/widgets/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace qel {

namespace {

using Painter = std::function<void(QPainter&)>;

// Draws on a 32 x 32 canvas scaled to `size`.
QPixmap draw(int size, const Painter& paint) {
    QPixmap pm(size, size);
    // A new pixmap's content is undefined, so without this fill the corners outside the shapes
    // would show garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 16 the factor is 0.5, so the canvas centre (16, 16) lands on pixel (8, 8).
    p.scale(size / 32.0, size / 32.0);
    paint(p);
    return pm;
}

QIcon iconFrom(const Painter& paint) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        // With several sizes, Qt picks the closest one for each place the icon is shown instead of
        // scaling one bitmap.
        icon.addPixmap(draw(size, paint));
    }
    return icon;
}

// A wide-format printer: a long body, a paper roll on top and a sheet
// coming out at the front.
void paintPrinter(QPainter& p) {
    p.setPen(QPen(QColor(0x20, 0x30, 0x48), 1.2));
    // paper roll
    p.setBrush(QColor(0xf4, 0xf4, 0xf0));
    // The roll runs from y 5 to 11 and is drawn before the body, which starts at y 10, so the body
    // covers its lower edge.
    p.drawRoundedRect(QRectF(5, 5, 22, 6), 3, 3);
    // body
    QLinearGradient body(0, 10, 0, 24);
    body.setColorAt(0, QColor(0x4a, 0x7d, 0xc8));
    body.setColorAt(1, QColor(0x1f, 0x4a, 0x8a));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2, 10, 28, 13), 2.5, 2.5);
    // control panel lamp
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6d, 0xe0, 0x6d));
    p.drawEllipse(QPointF(25.5, 14), 1.6, 1.6);
    // sheet with printed lines
    p.setPen(QPen(QColor(0x20, 0x30, 0x48), 1.0));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(7, 20);
    sheet.lineTo(25, 20);
    sheet.lineTo(27, 30);
    sheet.lineTo(5, 30);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0xd0, 0x40, 0x40), 1.2));
    p.drawLine(QPointF(9, 24), QPointF(23, 24));
    p.setPen(QPen(QColor(0x40, 0x90, 0xd0), 1.2));
    p.drawLine(QPointF(8.5, 27), QPointF(24, 27));
}

// A cog wheel.
void paintOptions(QPainter& p) {
    const QPointF c(16, 16);
    QPainterPath gear;
    const int teeth = 8;
    // There are 16 arcs of pi/8 each, alternating between radius 14 (tooth) and 10.5 (gap). For
    // example, i = 0 spans -11.25 to 11.25 degrees at radius 14. Joining each segment's start to
    // the previous end draws the flanks.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i - 0.5) * M_PI / teeth;
        const double a1 = (i + 0.5) * M_PI / teeth;
        const double r = (i % 2 == 0) ? 14.0 : 10.5;
        const QPointF p0 = c + QPointF(r * qCos(a0), r * qSin(a0));
        const QPointF p1 = c + QPointF(r * qCos(a1), r * qSin(a1));
        if (i == 0) {
            gear.moveTo(p0);
        } else {
            gear.lineTo(p0);
        }
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 4.5, 4.5);
    p.setPen(QPen(QColor(0x30, 0x30, 0x38), 1.2));
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor(0xc8, 0xcc, 0xd4));
    g.setColorAt(1, QColor(0x70, 0x78, 0x88));
    p.setBrush(g);
    // Subtracting the hole leaves the axle see-through.
    p.drawPath(gear.subtracted(hole));
}

// A speech bubble with a kana and a Latin letter.
void paintLanguage(QPainter& p) {
    p.setPen(QPen(QColor(0x1d, 0x5e, 0x2e), 1.2));
    p.setBrush(QColor(0xe6, 0xf6, 0xe6));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 3, 28, 20), 5, 5);
    QPainterPath tail;
    tail.moveTo(9, 21);
    tail.lineTo(7, 30);
    tail.lineTo(16, 22);
    tail.closeSubpath();
    // Uniting the two paths draws a single outline with no seam where the tail joins.
    p.drawPath(bubble.united(tail));
    // "A"
    p.setPen(QPen(QColor(0x1d, 0x5e, 0x2e), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(5.5, 19), QPointF(9.5, 7), QPointF(13.5, 19)}));
    p.drawLine(QPointF(7, 15), QPointF(12, 15));
    // a stylised "あ"-like stroke set
    p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(17, 9), QPointF(26, 9));
    p.drawLine(QPointF(21, 6.5), QPointF(21.5, 18));
    // Angles are in sixteenths of a degree: the arc starts at 30 degrees and runs 300, leaving a
    // 60-degree opening.
    p.drawArc(QRectF(17, 11, 10, 8), 30 * 16, 300 * 16);
}

// An information sign: a blue disc with a white "i".
void paintVersion(QPainter& p) {
    QRadialGradient g(QPointF(12, 10), 18);
    g.setColorAt(0, QColor(0x6a, 0xa8, 0xf0));
    g.setColorAt(1, QColor(0x1a, 0x56, 0xb0));
    p.setPen(QPen(QColor(0x10, 0x30, 0x70), 1.2));
    p.setBrush(g);
    p.drawEllipse(QPointF(16, 16), 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9), 2.4, 2.4);
    p.drawRoundedRect(QRectF(13.8, 13, 4.4, 12), 1.5, 1.5);
}

} // namespace

QPixmap programPixmap(int size) {
    return draw(size, paintPrinter);
}

QIcon programIcon() {
    return iconFrom(paintPrinter);
}
QIcon optionsIcon() {
    return iconFrom(paintOptions);
}
QIcon languageIcon() {
    return iconFrom(paintLanguage);
}
QIcon versionIcon() {
    return iconFrom(paintVersion);
}

} // namespace qel
