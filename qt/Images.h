// Pictures drawn in code: the three node images of the trees and the icons
// of the main window's speed buttons.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace pellmar::qt {

// 16 x 16 right-pointing triangle with a checkered fill: 0 red, 1 green,
// 2 pale green. Any other index gives an empty pixmap.
QPixmap NodeImage(int index);
QIcon LoadFileIcon();
QIcon QuickLoadIcon();

}  // namespace pellmar::qt
