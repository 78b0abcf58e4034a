/*
 * Paints and measures in whole pixels for owner-drawn controls, bitmaps and window placement. The
 * painter functions build their frames and splits from plain filled rectangles, so no pen width or
 * antialiasing affects the edges. The image functions work on 32-bit pixels directly and convert
 * other formats in place first, so the caller's image may change its format. Both flood fills
 * share one area search and differ only in the function that gives each pixel its new value.
 */
#include "core/drawing.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace z7 {

QColor shadeColor(bool lighten, const QColor &color, int amount)
{
    // Only the low byte counts: 256 changes nothing, and -1 acts as 255. The alpha of the given
    // colour is not carried over; the result is opaque.
    const int step = amount & 0xFF;
    auto shade = [&](int channel) {
        return lighten ? std::min(channel + step, 255) : std::max(channel - step, 0);
    };
    return QColor(shade(color.red()), shade(color.green()), shade(color.blue()));
}

namespace {
// Exclusive right and bottom edges of a rectangle, as the fills use them.
int rightEdge(const QRect &r) { return r.x() + r.width(); }
int bottomEdge(const QRect &r) { return r.y() + r.height(); }
} // namespace

void fillSplitLeftRight(QPainter &painter, const QRect &rect, const QColor &left, const QColor &right)
{
    // For x 10 and width 20 the right edge is 30 and the split 15, so the left part is 5 wide and
    // the right part 15.
    const int split = rightEdge(rect) / 2;
    painter.fillRect(QRect(rect.x(), rect.y(), split - rect.x(), rect.height()), left);
    painter.fillRect(QRect(split, rect.y(), rightEdge(rect) - split, rect.height()), right);
}

void fillSplitTopBottom(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom)
{
    const int split = bottomEdge(rect) / 2;
    painter.fillRect(QRect(rect.x(), rect.y(), rect.width(), split - rect.y()), top);
    painter.fillRect(QRect(rect.x(), split, rect.width(), bottomEdge(rect) - split), bottom);
}

void frame3D(QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight, int width)
{
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        const int l = rect.left();
        const int t = rect.top();
        const int r = rect.right();
        const int b = rect.bottom();
        if (topLeft.isValid()) {
            // The top and left lines stop one pixel short, leaving the shared corners to the other
            // colour; the minimum of 1 still paints something when the rectangle is a single pixel
            // wide or high.
            painter.fillRect(QRect(l, t, std::max(r - l, 1), 1), topLeft);
            painter.fillRect(QRect(l, t, 1, std::max(b - t, 1)), topLeft);
        }
        if (bottomRight.isValid()) {
            painter.fillRect(QRect(r, t, 1, b - t + 1), bottomRight);
            painter.fillRect(QRect(l, b, r - l + 1, 1), bottomRight);
        }
        // The caller's rectangle itself shrinks, so the next ring lies inside this one and the
        // caller is left with the inner area.
        rect.adjust(1, 1, -1, -1);
    }
}

void frameRect(QPainter &painter, const QRect &rect, const QColor &color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

void replaceBitmapColor(QImage &image, QRgb from, QRgb to)
{
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_ARGB32);
    // Pixels of an RGB32 image are stored with the alpha byte at 0xFF, so a `from` with any other
    // alpha would match nothing there.
    const QRgb match = image.format() == QImage::Format_RGB32 ? (from | 0xFF000000U) : from;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::replace(line, line + image.width(), match, to);
    }
}

namespace {
// Scan-line fill of the 4-connected area of the seed's colour; paint(x, y)
// gives each covered pixel its new value.
void fillArea(QImage &image, const QPoint &seed, const std::function<QRgb(int, int)> &paint)
{
    if (!image.rect().contains(seed))
        return;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    auto row = [&](int y) { return reinterpret_cast<QRgb *>(image.scanLine(y)); };
    const QRgb target = row(seed.y())[seed.x()];
    // The marks are needed besides the colour test: when the new colour equals the old one,
    // painted pixels would still look open and the fill would never end.
    std::vector<bool> done(static_cast<size_t>(w) * static_cast<size_t>(h), false);
    auto isDone = [&](int x, int y) { return done[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };
    auto open = [&](int x, int y) { return !isDone(x, y) && row(y)[x] == target; };

    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const int y = p.y();
        // A point may have been covered through another run since it was put on the stack.
        if (!open(p.x(), y))
            continue;
        // The run is widened both ways before anything is painted, since painting changes what
        // open() sees.
        int left = p.x();
        while (left > 0 && open(left - 1, y))
            --left;
        int right = p.x();
        while (right + 1 < w && open(right + 1, y))
            ++right;
        for (int x = left; x <= right; ++x) {
            done[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = true;
            row(y)[x] = paint(x, y);
        }
        for (const int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            // One point per open run is enough, because the run is widened again when its turn
            // comes. With columns 2, 3 and 5 open in the neighbouring row, only 2 and 5 are
            // stacked.
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                const bool o = open(x, ny);
                if (o && !inRun)
                    stack.emplace_back(x, ny);
                inRun = o;
            }
        }
    }
}
} // namespace

void floodFill(QImage &image, const QPoint &seed, const QColor &color)
{
    const QRgb value = color.rgba();
    fillArea(image, seed, [value](int, int) { return value; });
}

void floodFill(QImage &image, const QPoint &seed, const QImage &pattern, int scale)
{
    if (pattern.isNull() || scale < 1)
        return;
    const QImage tile = pattern.convertToFormat(QImage::Format_ARGB32);
    const int tw = tile.width() * scale;
    const int th = tile.height() * scale;
    // A pattern 8 wide at scale 2 repeats every 16 pixels, so x = 19 gives 3 and then pattern
    // column 1. The alpha is forced to opaque.
    fillArea(image, seed, [&](int x, int y) { return tile.pixel((x % tw) / scale, (y % th) / scale) | 0xFF000000U; });
}

void placeBottomRight(const QWidget &anchor, QWidget &window)
{
    // Frame geometry includes the title bar and borders, as does the position that move() takes.
    const QRect a = anchor.frameGeometry();
    const QRect w = window.frameGeometry();
    window.move(a.x() + a.width() - w.width(), a.y() + a.height() - w.height());
}

QPoint snapToEdges(const QRect &frame, const QRect &area, int distance)
{
    QPoint at = frame.topLeft();
    const int right = rightEdge(area);
    const int bottom = bottomEdge(area);
    // The left edge wins when both sides are near. With an area from 0 to 1000, a distance of 10
    // and a frame 300 wide at 695, the right edge at 995 is 5 away, so x becomes 700.
    if (std::abs(frame.left() - area.left()) <= distance)
        at.setX(area.left());
    else if (std::abs(rightEdge(frame) - right) <= distance)
        at.setX(right - frame.width());
    if (std::abs(frame.top() - area.top()) <= distance)
        at.setY(area.top());
    else if (std::abs(bottomEdge(frame) - bottom) <= distance)
        at.setY(bottom - frame.height());
    return at;
}

} // namespace z7
