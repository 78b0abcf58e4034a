#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace z7 {

// The container panel of every window: optional (rounded) bevels, a flat or
// two-tone fill or a background picture, a caption and single black border
// lines on chosen sides. It can also drag its window.
class TMyPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Bevel { None, Lowered, Raised, Space };
    enum BorderSide { NoSide = 0, Top = 1, Bottom = 2, Left = 4, Right = 8, AllSides = 15 };
    Q_DECLARE_FLAGS(BorderSides, BorderSide)

    explicit TMyPanel(QWidget *parent = nullptr);

    void setColor(const QColor &color);          // the panel's own colour (upper half of the glow)
    void setColor2(const QColor &color);         // lower half of the glow
    void setColorFill(const QColor &color);      // inside the bevels
    void setColor3D(const QColor &light, const QColor &dark);
    void setBevels(Bevel outer, Bevel inner, int bevelWidth = 1);
    void setBorderWidth(int width);
    void setRoundRect(bool round);
    void setGlowPaint(bool glow);
    void setPaintBorder(BorderSides sides);
    void setCaption(const QString &caption, Qt::Alignment alignment = Qt::AlignHCenter);
    void setMovesWindow(bool moves) { m_movesWindow = moves; }

    // A picture of at least 8 by 8 pixels; smaller ones are refused (false).
    bool setBackground(const QPixmap &picture, bool stretch = false);

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void drawBevel(class QPainter &painter, const QRect &area, Bevel bevel) const;

    QColor m_color{0xF0, 0xF0, 0xF0};
    QColor m_color2{0, 0, 0};
    QColor m_light{0xFF, 0xFF, 0xFF};
    QColor m_dark{0x80, 0x80, 0x80};
    QColor m_fill{0xF0, 0xF0, 0xF0};
    Bevel m_outer = Bevel::None;
    Bevel m_inner = Bevel::None;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    bool m_round = true;
    bool m_glow = false;
    bool m_stretch = false;
    bool m_movesWindow = false;
    BorderSides m_sides = NoSide;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QPixmap m_background;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TMyPanel::BorderSides)

// Starts a system move of the widget's window, falling back to following the
// mouse where the window system offers no move (no window manager).
void startWindowDrag(QWidget *widget, const QPoint &globalPress);

} // namespace z7
