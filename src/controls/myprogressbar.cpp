#include "controls/myprogressbar.h"

#include "core/drawing.h"

#include <QPainter>

#include <cmath>

namespace z7 {

TMyProgressBar::TMyProgressBar(QWidget *parent)
    : QWidget(parent)
    , m_back(palette().color(QPalette::Button))
    , m_bar(m_back)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMyProgressBar::setMinimum(int value)
{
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
    m_pos = std::min(value, m_max);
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
    const double f = double(inner) / range * m_pos;
    return f > 0 ? static_cast<int>(std::lrint(f)) : 0;
}

QString TMyProgressBar::percentText() const
{
    const int range = m_max - m_min;
    const double p = range == 0 ? 0.0 : 100.0 / range * m_pos;
    return QString::number(std::lrint(p)) + u'%';
}

QRect TMyProgressBar::barRect(int length) const
{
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

namespace {
void drawFrame(QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    if (topLeft.isValid()) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
    }
    if (bottomRight.isValid()) {
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
}
} // namespace

void TMyProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_glow)
        fillSplitLeftRight(painter, rect(), m_back, m_back2);
    else
        painter.fillRect(rect(), m_back);
    drawFrame(painter, rect(), m_dark, m_light);

    const int length = barLength();
    if (length <= 0)
        return;
    const QRect bar = barRect(length);
    if (!m_glow)
        painter.fillRect(bar, m_bar);
    else if (horizontal(m_direction))
        fillSplitTopBottom(painter, bar, m_bar, m_bar2);
    else
        fillSplitLeftRight(painter, bar, m_bar, m_bar2);
    drawFrame(painter, bar, m_light, m_dark);

    if (!m_showPercent || !horizontal(m_direction))
        return;
    const QString text = percentText();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    const int margin = (height() / 2 - textHeight / 2) / 2;
    if (margin + textWidth >= length || margin + textHeight >= height() - 2 * m_border)
        return;
    const int top = height() / 2 - textHeight / 2;
    const int left = m_direction == Direction::LeftRight
                         ? length / 2 - textWidth / 2 + m_border
                         : width() - m_border - (textWidth / 2 + length / 2);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(left, top + metrics.ascent(), text);
}

} // namespace z7
