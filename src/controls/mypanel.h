#pragma once

#include "controls/windowdrag.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace z7 {

class Dialogs;

// The container panel of every window: optional (rounded) bevels, a flat or
// two-tone fill or a background picture, a caption and single black border
// lines on chosen sides. It can also drag its window, or act as a button
// (clickable), which screen readers then see as one.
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
    void setColor3DLight(const QColor &light) { setColor3D(light, m_dark); }
    void setColor3DDark(const QColor &dark) { setColor3D(m_light, dark); }
    void setBevels(Bevel outer, Bevel inner, int bevelWidth = 1);
    void setBorderWidth(int width);
    void setRoundRect(bool round);
    void setGlowPaint(bool glow);
    void setPaintBorder(BorderSides sides);
    void setCaption(const QString &caption, Qt::Alignment alignment = Qt::AlignHCenter);
    // Pressing the left button on the panel drags its window.
    void setMovesWindow(bool moves) { m_movesWindow = moves; }
    // Window edges that come this close to a screen edge while the panel
    // drags its window snap onto it; 0 (the default) snaps nothing.
    void setSnapDistance(int pixels) { m_snapDistance = pixels; }
    int snapDistance() const { return m_snapDistance; }
    // A left click on the panel emits clicked().
    void setClickable(bool clickable) { m_clickable = clickable; }
    bool isClickable() const { return m_clickable; }
    // Where the refusal of a too small picture is told; none by default.
    void setDialogs(Dialogs *dialogs) { m_dialogs = dialogs; }

    QColor color() const { return m_color; }
    QColor color2() const { return m_color2; }
    QColor colorFill() const { return m_fill; }
    QColor color3DLight() const { return m_light; }
    QColor color3DDark() const { return m_dark; }
    Bevel bevelOuter() const { return m_outer; }
    Bevel bevelInner() const { return m_inner; }
    int bevelWidth() const { return m_bevelWidth; }
    int borderWidth() const { return m_borderWidth; }
    bool roundRect() const { return m_round; }
    bool glowPaint() const { return m_glow; }
    BorderSides paintBorder() const { return m_sides; }
    QString caption() const { return m_caption; }
    bool movesWindow() const { return m_movesWindow; }

    // A picture of at least 8 by 8 pixels, stretched into the panel or tiled
    // over its inside; a smaller one is refused (false) with a message and
    // the previous picture stays. A null picture clears it.
    bool setBackground(const QPixmap &picture, bool stretch = false);

    // Emits clicked() when the panel is clickable and enabled.
    void click();

signals:
    void mouseEntered();
    void mouseLeft();
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void drawBevel(class QPainter &painter, const QRect &area, Bevel bevel) const;
    QImage render() const;

    QColor m_color{0xF0, 0xF0, 0xF0};
    QColor m_color2{0, 0, 0};
    QColor m_light{0xFF, 0xFF, 0xFF};
    QColor m_dark{0x80, 0x80, 0x80};
    QColor m_fill{0xF0, 0xF0, 0xF0};
    Bevel m_outer = Bevel::None;
    Bevel m_inner = Bevel::None;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    int m_snapDistance = 0;
    bool m_round = true;
    bool m_glow = false;
    bool m_stretch = false;
    bool m_movesWindow = false;
    bool m_clickable = false;
    bool m_pressed = false;
    BorderSides m_sides = NoSide;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QPixmap m_background;
    Dialogs *m_dialogs = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TMyPanel::BorderSides)

// The message that refuses a picture smaller than 8 by 8 pixels.
QString smallBitmapMessage(const QString &controlName);

} // namespace z7
