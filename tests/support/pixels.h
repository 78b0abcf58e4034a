#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

namespace z7::test {

// The widget as it paints itself, at one device pixel per logical pixel.
inline QImage grabImage(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// "#RRGGBB" of a pixel, so that failures read like the colours in the code.
inline std::string rgbText(QRgb value)
{
    return QStringLiteral("#%1").arg(value & 0xFFFFFFU, 6, 16, QLatin1Char('0')).toUpper().toStdString();
}

inline std::string pixelText(const QImage &image, int x, int y)
{
    return rgbText(image.pixel(x, y));
}

// Bounding box of the pixels where two pictures of the same size differ.
inline QRect differenceBox(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Bounding box of the pixels inside `area` that differ from `background`.
inline QRect inkBox(const QImage &image, const QRect &area, QRgb background)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFFU) != (background & 0xFFFFFFU))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace z7::test
