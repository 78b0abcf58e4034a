#pragma once

#include <QColor>
#include <QWidget>

namespace z7 {

// The owner-drawn progress bar: a sunken background, a raised bar whose
// length follows the position, optional two-tone fills and the percentage in
// the middle of the bar when it fits.
class TMyProgressBar : public QWidget
{
    Q_OBJECT
public:
    enum class Direction { LeftRight, RightLeft, BottomTop, TopBottom };

    explicit TMyProgressBar(QWidget *parent = nullptr);

    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int position() const { return m_pos; }
    void setMinimum(int value);   // never above the maximum
    void setMaximum(int value);
    void setPosition(int value);  // never above the maximum

    void setBorder(int border);
    void setDirection(Direction direction);
    void setGlowPaint(bool glow);
    void setShowPercent(bool show);
    void setBackColors(const QColor &first, const QColor &second);
    void setBarColors(const QColor &first, const QColor &second);
    void setEdgeColors(const QColor &light, const QColor &dark);  // invalid colours draw no edge

    // Length of the bar in pixels for the current size and position.
    int barLength() const;
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect barRect(int length) const;

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_border = 1;
    Direction m_direction = Direction::LeftRight;
    bool m_glow = false;
    bool m_showPercent = true;
    QColor m_back;
    QColor m_back2{0, 0, 0};
    QColor m_bar;
    QColor m_bar2{0, 0, 0};
    QColor m_light{0xFF, 0xFF, 0xFF};
    QColor m_dark{0x80, 0x80, 0x80};
};

} // namespace z7
