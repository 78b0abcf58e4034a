/*
 * Draws the control in layers into an image at device resolution, which paintEvent() then copies
 * to the widget. Setters store a value and ask for a repaint, so nothing drawn is kept between
 * paints. render() lays down the background, its pattern and the sunken frame, then takes the
 * length from barLength() and the place from barRect() for the bar, its pattern, its raised edge
 * and the percentage. Each layer relies on the ones before it, so their order matters. Set the
 * maximum before the minimum and the position, as both are cut to the maximum in force.
 */
#include "controls/myprogressbar.h"

#include "controls/accessiblecontrols.h"
#include "controls/mypanel.h"
#include "core/dialogs.h"
#include "core/drawing.h"

#include <QPainter>
#include <QtMath>

#include <cmath>

namespace z7 {

// Until setBarColors() is called the bar has the background's colour and stands out by its edge
// alone. m_back must stay declared before m_bar, which is initialised from it.
TMyProgressBar::TMyProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_back(palette().color(QPalette::Button))
    , m_bar(m_back)
{
    installControlsAccessibility();
    // Qt no longer clears the widget before a paint, so render() has to cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMyProgressBar::setMinimum(int value)
{
    // With the default maximum of 100, setMinimum(200) stores 100.
    m_min = std::min(value, m_max);
    update();
}

void TMyProgressBar::setMaximum(int value)
{
    m_max = value;
    update();
}

void TMyProgressBar::setPosition(int value)
{
    const int pos = std::min(value, m_max);
    // An unchanged position neither repaints nor tells screen readers. There is no lower limit: a
    // negative position is stored, and barLength() then gives 0.
    if (pos == m_pos)
        return;
    m_pos = pos;
    notifyAccessibleValueChanged(this, m_pos);
    update();
}

void TMyProgressBar::setBorder(int border) { m_border = border; update(); }
void TMyProgressBar::setDirection(Direction direction) { m_direction = direction; update(); }
void TMyProgressBar::setGlowPaint(bool glow) { m_glow = glow; update(); }
void TMyProgressBar::setShowPercent(bool show) { m_showPercent = show; update(); }

void TMyProgressBar::setBackColors(const QColor &first, const QColor &second)
{
    m_back = first;
    m_back2 = second;
    update();
}

void TMyProgressBar::setBarColors(const QColor &first, const QColor &second)
{
    m_bar = first;
    m_bar2 = second;
    update();
}

void TMyProgressBar::setEdgeColors(const QColor &light, const QColor &dark)
{
    m_light = light;
    m_dark = dark;
    update();
}

bool TMyProgressBar::setPattern(QImage &pattern, const QPixmap &picture)
{
    update();
    // A null picture passes this test and becomes a null image, which render() takes as no
    // pattern. A picture of 8 by 7 is refused, because both sides must reach 8.
    if (!picture.isNull() && (picture.width() < 8 || picture.height() < 8)) {
        if (m_dialogs != nullptr)
            m_dialogs->errorBox(smallBitmapMessage(objectName()));
        return false;
    }
    pattern = picture.toImage();
    return true;
}

bool TMyProgressBar::setBitmapBack(const QPixmap &pattern) { return setPattern(m_patternBack, pattern); }
bool TMyProgressBar::setBitmapBar(const QPixmap &pattern) { return setPattern(m_patternBar, pattern); }

namespace {
bool horizontal(TMyProgressBar::Direction d)
{
    return d == TMyProgressBar::Direction::LeftRight || d == TMyProgressBar::Direction::RightLeft;
}
} // namespace

int TMyProgressBar::barLength() const
{
    const int range = m_max - m_min;
    if (range == 0)   // an empty range shows no bar
        return 0;
    const int inner = (horizontal(m_direction) ? width() : height()) - 2 * m_border;
    // Dividing as double keeps the fraction. For a range of 0 to 100, width 202 and border 1,
    // inner is 200 and position 25 gives 50 pixels.
    const double f = double(inner) / range * m_pos;
    // Halves round to the even neighbour: 216.5 gives 216.
    return f > 0 ? static_cast<int>(std::nearbyint(f)) : 0;
}

QString TMyProgressBar::percentText() const
{
    const int range = m_max - m_min;
    // Worked out from the range, not from the rounded bar length. Halves round away from zero
    // here: position 25 of 0 to 200 is 12.5 and shows 13%.
    const double p = range == 0 ? 0.0 : 100.0 / range * m_pos;
    return QString::number(qRound64(p)) + u'%';
}

QRect TMyProgressBar::barRect(int length) const
{
    // QRect built from two points includes both corners, hence the -1. With width 202, border 1
    // and length 50, LeftRight covers x 1 to 50 and RightLeft 151 to 200. Length 0 gives an empty
    // rectangle.
    const int b = m_border;
    const int w = width();
    const int h = height();
    switch (m_direction) {
    case Direction::LeftRight:
        return QRect(QPoint(b, b), QPoint(b + length - 1, h - b - 1));
    case Direction::RightLeft:
        return QRect(QPoint(w - length - b, b), QPoint(w - b - 1, h - b - 1));
    case Direction::BottomTop:
        return QRect(QPoint(b, h - b - length), QPoint(w - b - 1, h - b - 1));
    case Direction::TopBottom:
        break;
    }
    return QRect(QPoint(b, b), QPoint(w - b - 1, length + b - 1));
}

QImage TMyProgressBar::render() const
{
    const qreal dpr = devicePixelRatioF();
    // floodFill takes a whole-number scale: a ratio of 1.25 gives 1, 1.5 gives 2.
    const int scale = std::max(1, qRound(dpr));
    QImage image(QSize(qCeil(width() * dpr), qCeil(height() * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    {
        // The block ends this painter before floodFill gets the image itself.
        QPainter painter(&image);
        if (m_glow)
            fillSplitLeftRight(painter, rect(), m_back, m_back2);
        else
            painter.fillRect(rect(), m_back);
    }
    // The pattern goes on while the image holds nothing but the background; frame and bar come
    // later and stay on top. The start point is in image pixels: 11 at a ratio of 1.5 becomes 16.
    if (!m_patternBack.isNull())
        floodFill(image, QPoint(qFloor(11 * dpr), qFloor(11 * dpr)), m_patternBack, scale);
    {
        QPainter painter(&image);
        QRect frame = rect();
        frame3D(painter, frame, m_dark, m_light, 1);
    }

    const int length = barLength();
    // Without a bar there is no percentage either, so position 0 shows no text.
    if (length <= 0)
        return image;
    const QRect bar = barRect(length);
    {
        QPainter painter(&image);
        if (!m_glow)
            painter.fillRect(bar, m_bar);
        else if (horizontal(m_direction))
            fillSplitTopBottom(painter, bar, m_bar, m_bar2);
        else
            fillSplitLeftRight(painter, bar, m_bar, m_bar2);
    }
    // Below 3 pixels the one-pixel edge on both sides would leave no inside to fill. The edge is
    // drawn afterwards so that the pattern cannot cover it.
    if (!m_patternBar.isNull() && length >= 3)
        floodFill(image, QPoint(qFloor((bar.left() + 1) * dpr), qFloor((bar.top() + 1) * dpr)), m_patternBar, scale);

    QPainter painter(&image);
    QRect edge = bar;
    frame3D(painter, edge, m_light, m_dark, 1);

    if (!m_showPercent || !horizontal(m_direction))
        return image;
    const QString text = percentText();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    const int h = height();
    // Half the space above the text. With height 30, border 1 and text 28 by 14, margin is 4, so
    // the bar must be longer than 32 pixels.
    const int margin = (h / 2 - textHeight / 2) / 2;
    // Only where it fits inside the bar.
    if (margin + textWidth >= length || margin + textHeight >= h - 2 * m_border)
        return image;
    const int top = h / 2 - textHeight / 2;
    // Both cases centre the text on the bar, not on the control. For length 100, text width 28,
    // border 1 and width 202, left is 37 or 137.
    const int left = m_direction == Direction::LeftRight ? length / 2 - textWidth / 2 + m_border
                                                         : width() - m_border - (textWidth / 2 + length / 2);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // drawText() expects the baseline, so the ascent is added to the top.
    painter.drawText(left, top + metrics.ascent(), text);
    return image;
}

void TMyProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), render());
}

} // namespace z7
