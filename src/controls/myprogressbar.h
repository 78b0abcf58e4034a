#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace z7 {

class Dialogs;

// The owner-drawn progress bar: a sunken background, a raised bar whose
// length follows the position, optional two-tone fills and pattern pictures,
// and the percentage in the middle of the bar when it fits. Screen readers
// see a progress bar with its value.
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

    int border() const { return m_border; }
    void setBorder(int border);
    Direction direction() const { return m_direction; }
    void setDirection(Direction direction);
    bool glowPaint() const { return m_glow; }
    void setGlowPaint(bool glow);
    bool showPercent() const { return m_showPercent; }
    void setShowPercent(bool show);
    void setBackColors(const QColor &first, const QColor &second);
    void setBarColors(const QColor &first, const QColor &second);
    void setEdgeColors(const QColor &light, const QColor &dark);  // invalid colours draw no edge

    // Patterns of at least 8 by 8 pixels tiled over the background and over
    // the bar; a smaller one is refused (false) with a message and the
    // previous pattern stays. A null picture clears the pattern.
    bool setBitmapBack(const QPixmap &pattern);
    bool setBitmapBar(const QPixmap &pattern);
    // Where the refusal of a too small pattern is told; none by default.
    void setDialogs(Dialogs *dialogs) { m_dialogs = dialogs; }

    // Length of the bar in pixels for the current size and position.
    int barLength() const;
    QString percentText() const;
    // Where the bar lies, right and bottom exclusive as in the drawing.
    QRect barRect() const { return barRect(barLength()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect barRect(int length) const;
    bool setPattern(QImage &pattern, const QPixmap &picture);
    QImage render() const;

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
    QImage m_patternBack;
    QImage m_patternBar;
    Dialogs *m_dialogs = nullptr;
};

} // namespace z7
