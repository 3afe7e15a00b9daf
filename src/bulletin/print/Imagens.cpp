#include "bulletin/print/Imagens.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace boletim::print {

namespace {

// Drawn at four times the pixel size of the form's bitmaps so that print and
// PDF stay sharp when stretched into their boxes.
constexpr int kEscala = 4;

QImage vias() {
    QImage img(44 * kEscala, 122 * kEscala, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString via1 = QStringLiteral("1ª VIA - POSTO FISCAL"), via2 = QStringLiteral("2ª VIA - EMITENTE");
    // The longer designation reads whole along the picture, a margin at each
    // end: the type shrinks from the form's size until it fits.
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    const int largura = img.height() - 6 * kEscala;
    int pixels = 13 * kEscala;
    for (; pixels > 4 * kEscala; --pixels) {
        f.setPixelSize(pixels);
        if (QFontMetricsF(f).horizontalAdvance(via1) <= largura)
            break;
    }
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    // Text runs bottom to top, one line per copy.
    p.translate(0, img.height());
    p.rotate(-90);
    const QRect linha1(0, 2 * kEscala, img.height(), 20 * kEscala);
    const QRect linha2(0, 22 * kEscala, img.height(), 20 * kEscala);
    p.drawText(linha1, Qt::AlignCenter, via1);
    p.drawText(linha2, Qt::AlignCenter, via2);
    return img;
}

QImage brasao() {
    QImage img(46 * kEscala, 48 * kEscala, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kEscala, kEscala);
    // A shield with a star and a band, in the state's colours.
    QPainterPath escudo;
    escudo.moveTo(8, 6);
    escudo.lineTo(38, 6);
    escudo.lineTo(38, 26);
    escudo.quadTo(38, 40, 23, 45);
    escudo.quadTo(8, 40, 8, 26);
    escudo.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(QColor(200, 30, 40));
    p.drawPath(escudo);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 18, 30, 7));
    QPolygonF estrela;
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 6.0 : 2.6;
        const double a = -M_PI / 2 + i * M_PI / 5;
        estrela << QPointF(23 + r * std::cos(a), 33 + r * std::sin(a));
    }
    p.setBrush(Qt::white);
    p.drawPolygon(estrela);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4, 3), QPointF(42, 3));
    return img;
}

}  // namespace

QImage imagemLayout(const QString& nome) {
    if (nome == QLatin1String("vias"))
        return vias();
    if (nome == QLatin1String("brasao"))
        return brasao();
    return {};
}

}  // namespace boletim::print
