/*
 * Draws the button icons as vector shapes, so they stay sharp at whatever size Qt asks for.
 * picture() hands out a QIcon that owns a PictureEngine, which remembers nothing but the enum
 * value. Qt then calls paint() or pixmap(), pixmap() goes through paint(), and paint() scales the
 * painter so that paintPicture() and the small draw helpers can work in 20 x 20 grid units. The
 * disabled mode takes a detour through an offscreen image that is turned grey pixel by pixel.
 */
#include "platform/ui/Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace ui {

namespace {

// Every picture is drawn on a 20 x 20 grid, scaled to the requested size.
void drawSheet(QPainter& p, QRectF r, const QColor& fill = Qt::white) {
    QPainterPath path;
    // The cut corner measures 4 grid units, and the two lines after the outline draw its crease.
    // For the rectangle (3.5, 2.5, 12, 15) the cut runs from (11.5, 2.5) to (15.5, 6.5).
    const qreal fold = 4;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(0x40, 0x40, 0x60), 1.0));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// n is an upper limit: lines that would come closer than 1 unit to the bottom are dropped. On a
// sheet from y 2.5 to 17.5 the lines fall at 6.5, 9.5, 12.5 and 15.5; a fifth, at 18.5, would be
// past the limit of 16.5.
void drawLines(QPainter& p, QRectF r, int n) {
    p.setPen(QPen(QColor(0x70, 0x90, 0xc0), 1.0));
    for (int i = 0; i < n; ++i) {
        const qreal y = r.top() + 4 + i * 3;
        if (y > r.bottom() - 1)
            break;
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 3, y));
    }
}

void drawMagnifier(QPainter& p, QPointF c, qreal radius) {
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3.0, Qt::SolidLine, Qt::RoundCap));
    const QPointF handle(c.x() + radius * 0.75, c.y() + radius * 0.75);
    // The handle goes first so that the lens covers its inner round cap. For centre (8, 8) and
    // radius 5.5 it runs from 12.125 to 17.075 on both axes.
    p.drawLine(handle, handle + QPointF(radius * 0.9, radius * 0.9));
    p.setPen(QPen(QColor(0x30, 0x30, 0x50), 1.6));
    QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    g.setColorAt(0, QColor(0xf0, 0xfa, 0xff));
    g.setColorAt(1, QColor(0x8c, 0xc8, 0xf0));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
}

void drawArrow(QPainter& p, bool left, bool bar, const QColor& c) {
    QPolygonF tri;
    if (left)
        tri << QPointF(14, 4) << QPointF(14, 16) << QPointF(6, 10);
    else
        tri << QPointF(6, 4) << QPointF(6, 16) << QPointF(14, 10);
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawPolygon(tri);
    if (bar) {
        // The bar stands on the side the arrow points to, clear of the tip: x 4 to 5.5 with the
        // tip at 6, or 15 to 16.5 with the tip at 14.
        const qreal x = left ? 4 : 15;
        p.drawRect(QRectF(x, 4, 1.5, 12));
    }
}

// Expects a painter already scaled to the 20 x 20 grid. It leaves its own pen, brush and
// antialiasing set, so a caller that goes on using the painter must save and restore it.
void paintPicture(QPainter& p, Picture pic) {
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (pic) {
    case Picture::None:
        break;
    case Picture::New: {
        drawSheet(p, QRectF(3.5, 2.5, 12, 15));
        drawLines(p, QRectF(3.5, 2.5, 12, 15), 4);
        // a yellow star at the top right
        QPolygonF star;
        const QPointF c(15, 5);
        // Ten corners 36 degrees apart alternate between radius 4.8 and 2.0, which gives five
        // points. The start at -90 degrees is straight up because y grows downwards: i = 0 lands
        // on (15, 0.2).
        for (int i = 0; i < 10; ++i) {
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal r = (i % 2) ? 2.0 : 4.8;
            star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        }
        p.setPen(QPen(QColor(0xb0, 0x80, 0x00), 0.8));
        p.setBrush(QColor(0xff, 0xd7, 0x00));
        p.drawPolygon(star);
        break;
    }
    case Picture::Edit: {
        drawSheet(p, QRectF(2.5, 2.5, 12, 15));
        drawLines(p, QRectF(2.5, 2.5, 12, 15), 4);
        // pencil from bottom-left to top-right
        p.save();
        // The pencil is drawn lying along the x axis and turned by the transform. With -45
        // degrees, local +x points up and to the right, so the tip at (-8.5, 0) ends near (5, 17).
        p.translate(11, 11);
        p.rotate(-45);
        p.setPen(QPen(QColor(0x80, 0x50, 0x00), 0.8));
        p.setBrush(QColor(0xff, 0xb0, 0x20));
        p.drawRect(QRectF(-5, -1.8, 10, 3.6));
        p.setBrush(QColor(0xe0, 0x60, 0x60));
        p.drawRect(QRectF(5, -1.8, 2.5, 3.6));
        QPolygonF tip;
        tip << QPointF(-5, -1.8) << QPointF(-8.5, 0) << QPointF(-5, 1.8);
        p.setBrush(QColor(0xf5, 0xde, 0xb3));
        p.drawPolygon(tip);
        p.restore();
        break;
    }
    case Picture::Delete: {
        p.setPen(QPen(QColor(0xd0, 0x10, 0x10), 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(15.5, 4.5), QPointF(4.5, 15.5));
        break;
    }
    case Picture::Find:
        drawMagnifier(p, QPointF(8, 8), 5.5);
        break;
    case Picture::Zoom:
        drawMagnifier(p, QPointF(8, 8), 5.5);
        p.setPen(QPen(QColor(0x10, 0x60, 0x10), 1.8));
        p.drawLine(QPointF(5.2, 8), QPointF(10.8, 8));
        p.drawLine(QPointF(8, 5.2), QPointF(8, 10.8));
        break;
    case Picture::Filter: {
        QPolygonF funnel;
        funnel << QPointF(2.5, 3) << QPointF(17.5, 3) << QPointF(11.5, 10) << QPointF(11.5, 17)
               << QPointF(8.5, 15) << QPointF(8.5, 10);
        QLinearGradient g(0, 3, 0, 17);
        g.setColorAt(0, QColor(0x50, 0xa0, 0xff));
        g.setColorAt(1, QColor(0x10, 0x40, 0xa0));
        p.setPen(QPen(QColor(0x10, 0x20, 0x60), 1));
        p.setBrush(g);
        p.drawPolygon(funnel);
        break;
    }
    case Picture::Print: {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));                 // paper in
        p.setBrush(QColor(0x90, 0x90, 0xa0));
        // Order matters here: the body hides the lower edge of the sheet going in, and the sheet
        // coming out is painted over the body.
        p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);  // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 12.5, 9, 5.5));               // paper out
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.8));
        p.drawLine(QPointF(7, 14.5), QPointF(13, 14.5));
        p.drawLine(QPointF(7, 16.2), QPointF(12, 16.2));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0xc0, 0x20));
        p.drawEllipse(QPointF(15.3, 9.7), 1, 1);
        break;
    }
    case Picture::Exit: {
        p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1));
        p.setBrush(QColor(0xb0, 0x70, 0x30));
        p.drawRect(QRectF(2.5, 2.5, 8, 15));                 // door
        p.setBrush(QColor(0xff, 0xe0, 0x60));
        p.drawEllipse(QPointF(8.8, 10.5), 0.9, 0.9);
        QPolygonF arrow;                                    // green arrow out
        arrow << QPointF(10, 8.5) << QPointF(14, 8.5) << QPointF(14, 5.5) << QPointF(18.5, 10) << QPointF(14, 14.5)
              << QPointF(14, 11.5) << QPointF(10, 11.5);
        p.setPen(QPen(QColor(0x10, 0x60, 0x10), 0.8));
        p.setBrush(QColor(0x30, 0xb0, 0x30));
        p.drawPolygon(arrow);
        break;
    }
    case Picture::Save: {
        p.setPen(QPen(QColor(0x10, 0x20, 0x50), 1));
        p.setBrush(QColor(0x30, 0x50, 0xb0));
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));                  // label
        p.setBrush(QColor(0xc0, 0xc0, 0xd0));
        p.drawRect(QRectF(5.5, 11.5, 9, 6));                 // shutter
        p.setBrush(QColor(0x30, 0x50, 0xb0));
        p.drawRect(QRectF(11, 12.5, 2, 4));
        break;
    }
    case Picture::Ok: {
        p.setPen(QPen(QColor(0x10, 0xa0, 0x10), 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        tick << QPointF(3.5, 10.5) << QPointF(8, 15) << QPointF(16.5, 4.5);
        p.drawPolyline(tick);
        break;
    }
    case Picture::Cancel: {
        p.setPen(QPen(QColor(0xc0, 0x10, 0x10), 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 7, 7);
        p.drawLine(QPointF(5.2, 14.8), QPointF(14.8, 5.2));
        break;
    }
    case Picture::Pages: {
        drawSheet(p, QRectF(2.5, 2.5, 10, 12), QColor(0xe8, 0xf0, 0xff));
        drawSheet(p, QRectF(7.5, 5.5, 10, 12));
        drawLines(p, QRectF(7.5, 5.5, 10, 12), 3);
        break;
    }
    case Picture::Generate: {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        p.setBrush(QColor(0xa0, 0xa8, 0xb8));
        QPainterPath gear;
        const QPointF c(10, 10);
        // Sixteen corners 22.5 degrees apart alternate between radius 8.2 and 6.0, making eight
        // teeth. The first corner needs moveTo, since a path otherwise starts at (0, 0).
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8;
            const qreal r = (i % 2) ? 6.0 : 8.2;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            i ? gear.lineTo(pt) : gear.moveTo(pt);
        }
        gear.closeSubpath();
        // Being part of the same path, the circle becomes a hole under the path's default odd-even
        // fill, and what lies behind the icon shows through.
        gear.addEllipse(c, 2.6, 2.6);
        p.drawPath(gear);
        break;
    }
    case Picture::Add:
        p.setPen(QPen(QColor(0x10, 0x90, 0x10), 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 3.5), QPointF(10, 16.5));
        p.drawLine(QPointF(3.5, 10), QPointF(16.5, 10));
        break;
    case Picture::Remove:
        p.setPen(QPen(QColor(0xd0, 0x10, 0x10), 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 10), QPointF(16.5, 10));
        break;
    case Picture::First:
        drawArrow(p, true, true, QColor(0x20, 0x40, 0xc0));
        break;
    case Picture::Prior:
        drawArrow(p, true, false, QColor(0x20, 0x40, 0xc0));
        break;
    case Picture::Next:
        drawArrow(p, false, false, QColor(0x20, 0x40, 0xc0));
        break;
    case Picture::Last:
        drawArrow(p, false, true, QColor(0x20, 0x40, 0xc0));
        break;
    }
}

class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(Picture p) : pic_(p) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Greying needs the picture's own pixels, so it is drawn apart from whatever the target
        // already shows. The image is sized in device pixels: a 20 x 20 rectangle at ratio 2 gives
        // 40 x 40, which drawImage() fits back into the rectangle.
        if (mode == QIcon::Disabled) {
            // grey version: draw into an image and desaturate
            QImage img(rect.size() * painter->device()->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            {
                // The inner block ends this painter before the loop below touches the image's
                // pixels.
                QPainter ip(&img);
                ip.scale(img.width() / 20.0, img.height() / 20.0);
                paintPicture(ip, pic_);
            }
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = line[x];
                    const int a = qAlpha(c);
                    const int g = qGray(c);
                    const int v = (g + 2 * 190) / 3 * a / 255;  // light grey
                    line[x] = qRgba(v, v, v, a / 2 + a / 4);
                }
            }
            painter->drawImage(rect, img);
            return;
        }
        painter->save();
        // Translation comes before scaling so that the offset stays in the caller's units. Width
        // and height scale separately, so a rectangle that isn't square stretches the picture.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 20.0, rect.height() / 20.0);
        paintPicture(*painter, pic_);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap has undefined contents; without this fill the gaps in the picture would
        // show them.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new PictureEngine(pic_); }
    QString key() const override { return QStringLiteral("ui::PictureEngine"); }

private:
    Picture pic_;
};

}  // namespace

// None yields a null icon instead of an engine that draws nothing; FlatButton relies on isNull()
// to decide whether to reserve room for a picture.
QIcon picture(Picture p) {
    if (p == Picture::None)
        return QIcon();
    return QIcon(new PictureEngine(p));
}

}  // namespace ui
