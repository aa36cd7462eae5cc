/*
 * Paints small pictures with QPainter onto transparent pixmaps. A private helper fills a clipped
 * triangle with a two-shade checkerboard and outlines it; NodeImage builds three such triangles
 * once and hands them out by index. The two button icons are each drawn fresh on a 20 x 20 pixmap
 * on every call.
 */
#include "qt/Images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace pellmar::qt {

namespace {

QPixmap Triangle(QColor light, QColor dark) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QPolygonF shape({QPointF(3.5, 1.5), QPointF(13.5, 8), QPointF(3.5, 14.5)});
    QPainterPath path;
    path.addPolygon(shape);
    path.closeSubpath();
    // Clip to the triangle so the checkerboard cells only show inside it; e.g. the cell at x 2, y
    // 0 gives (2 + 0) / 2 = 1, which is odd, so it is dark, while the cell at 0, 0 is light.
    p.setClipPath(path);
    // A 2 x 2 checkerboard of the two shades.
    for (int y = 0; y < 16; y += 2)
        for (int x = 0; x < 16; x += 2) p.fillRect(x, y, 2, 2, ((x + y) / 2) % 2 ? dark : light);
    // Clipping is switched off before the outline so the half of the pen stroke lying outside the
    // path is not cut away.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(dark.darker(160), 1));
    p.drawPolygon(shape);
    return pixmap;
}

}  // namespace

QPixmap NodeImage(int index) {
    // The function-local static is built on the first call and reused by every later call.
    static const QPixmap images[3] = {
        Triangle(QColor(255, 90, 90), QColor(190, 0, 0)),
        Triangle(QColor(80, 210, 80), QColor(0, 140, 0)),
        Triangle(QColor(200, 245, 200), QColor(140, 205, 140)),
    };
    // A null pixmap out of range is what TreeModel::data turns into no decoration at all.
    if (index < 0 || index > 2) return QPixmap();
    return images[index];
}

QIcon LoadFileIcon() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // An open folder.
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.setBrush(QColor(230, 190, 80));
    // The back of the folder, with its tab.
    p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(7.5, 4.5), QPointF(9.5, 6.5), QPointF(16.5, 6.5),
                             QPointF(16.5, 16.5), QPointF(1.5, 16.5)}));
    p.setBrush(QColor(250, 220, 120));
    // The front flap, slanted so the back shows above it.
    p.drawPolygon(QPolygonF({QPointF(4.5, 9.5), QPointF(19.5, 9.5), QPointF(16.5, 16.5), QPointF(1.5, 16.5)}));
    return QIcon(pixmap);
}

QIcon QuickLoadIcon() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A lightning bolt.
    p.setPen(QPen(QColor(150, 100, 0), 1));
    p.setBrush(QColor(255, 210, 40));
    p.drawPolygon(QPolygonF({QPointF(11.5, 1.5), QPointF(4.5, 11.5), QPointF(9.5, 11.5), QPointF(7.5, 18.5),
                             QPointF(15.5, 7.5), QPointF(10.5, 7.5), QPointF(13.5, 1.5)}));
    return QIcon(pixmap);
}

}  // namespace pellmar::qt
