#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace z7 {

// The program's pictures, drawn as vectors so that they stay sharp at every
// size and pixel density. Each paints into the box it is given.
void paintAppIcon(QPainter &painter, const QRectF &box);       // red badge with "Z7"
void paintLogo(QPainter &painter, const QRectF &box);          // badge and radio waves, about 104 by 62
void paintTransferIcon(QPainter &painter, const QRectF &box);  // two opposite arrows: data on the way
void paintTitlePicture(QPainter &painter, const QRectF &box);  // the title bar's soft background

// The icon as a bitmap of size by size logical pixels at the given density.
QPixmap appIcon(int size, qreal devicePixelRatio = 1.0);
// Any painting above as a bitmap of the given logical size and density.
QPixmap renderPicture(void (*paint)(QPainter &, const QRectF &), const QSize &size, qreal devicePixelRatio = 1.0);
// The window icon, in the sizes desktops ask for.
QIcon appWindowIcon();

} // namespace z7
