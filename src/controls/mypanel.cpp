/*
 * Paints a configurable panel and turns mouse input into clicks or a window drag. Setters store a
 * value and schedule a repaint; paintEvent then has render() build the complete picture in an
 * off-screen image. It is composed there because the flood fills need to read and change pixels
 * already drawn: bevels first, then the surface, then caption and edge lines. Clicks from the
 * mouse and from accessibility both end in click(), which checks again whether the panel may be
 * clicked.
 */
#include "controls/mypanel.h"

#include "controls/accessiblecontrols.h"
#include "core/dialogs.h"
#include "core/drawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <QtMath>

namespace z7 {

QString smallBitmapMessage(const QString &controlName)
{
    return controlName + QStringLiteral(">>> Bitmap muss mindestens 8x8 Pixel sein!");
}

TMyPanel::TMyPanel(QWidget *parent)
    : QWidget(parent)
{
    installControlsAccessibility();
    // render() fills its whole image, so Qt needn't erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMyPanel::setColor(const QColor &color) { m_color = color; update(); }
void TMyPanel::setColor2(const QColor &color) { m_color2 = color; update(); }
void TMyPanel::setColorFill(const QColor &color) { m_fill = color; update(); }

void TMyPanel::setColor3D(const QColor &light, const QColor &dark)
{
    m_light = light;
    m_dark = dark;
    update();
}

void TMyPanel::setBevels(Bevel outer, Bevel inner, int bevelWidth)
{
    m_outer = outer;
    m_inner = inner;
    m_bevelWidth = bevelWidth;
    update();
}

void TMyPanel::setBorderWidth(int width) { m_borderWidth = width; update(); }
void TMyPanel::setRoundRect(bool round) { m_round = round; update(); }
void TMyPanel::setGlowPaint(bool glow) { m_glow = glow; update(); }
void TMyPanel::setPaintBorder(BorderSides sides) { m_sides = sides; update(); }

void TMyPanel::setCaption(const QString &caption, Qt::Alignment alignment)
{
    // Compared before m_caption is overwritten. A call that changes just the alignment repaints
    // but announces no new name.
    const bool renamed = caption != m_caption;
    m_caption = caption;
    m_alignment = alignment;
    if (renamed)
        notifyAccessibleNameChanged(this);
    update();
}

bool TMyPanel::setBackground(const QPixmap &picture, bool stretch)
{
    update();
    // Both sides must reach 8 pixels: 8x8 passes, 7x20 is refused and the previous picture and
    // stretch setting stay. A null picture passes too and removes the background.
    if (!picture.isNull() && (picture.width() < 8 || picture.height() < 8)) {
        if (m_dialogs != nullptr)
            m_dialogs->errorBox(smallBitmapMessage(objectName()));
        return false;
    }
    m_background = picture;
    m_stretch = stretch;
    return true;
}

void TMyPanel::click()
{
    // Checked here as well as by the callers, because an accessibility press arrives through the
    // event loop and the panel may have been disabled by then.
    if (m_clickable && isEnabled())
        emit clicked();
}

void TMyPanel::drawBevel(QPainter &painter, const QRect &area, Bevel bevel) const
{
    if (bevel == Bevel::None || bevel == Bevel::Space)
        return;
    const QColor topLeft = bevel == Bevel::Lowered ? m_dark : m_light;
    const QColor bottomRight = bevel == Bevel::Lowered ? m_light : m_dark;
    if (!m_round) {
        QRect ring = area;
        frame3D(painter, ring, topLeft, bottomRight, m_bevelWidth);
        return;
    }
    // A rounded border BevelWidth pixels wide: a filled rounded rectangle in
    // the bevel colour, then one in the panel colour, outlined in the bevel
    // colour, BevelWidth - 1 pixels further in. Corners are 10 by 10 ellipses.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(topLeft, 1));
    painter.setBrush(topLeft);
    // A one pixel outline reaches a pixel beyond the rectangle's width and height, so right and
    // bottom are pulled in by one to stay inside the area.
    painter.drawRoundedRect(QRectF(area.adjusted(0, 0, -1, -1)), 5, 5);
    // With a bevel width of 3 this is 2: the second shape's outline lies on pixel 2 and its inside
    // has the panel colour, leaving pixels 0 to 2 as the ring. That fill covers the interior, so
    // an outer bevel must be drawn before an inner one.
    const int in = m_bevelWidth - 1;
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(area.adjusted(in, in, -in - 1, -in - 1)), 5, 5);
    painter.restore();
}

QImage TMyPanel::render() const
{
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels and rounded up, so that a fraction doesn't leave an uncovered edge:
    // 101 wide at a ratio of 1.5 gives 152. Once the ratio is set, painters on the image work in
    // logical pixels.
    QImage image(QSize(qCeil(width() * dpr), qCeil(height() * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    int inset = 0;
    QRect inner;
    {
        QPainter painter(&image);
        painter.fillRect(rect(), m_color);
        // Space draws nothing but isn't None, so it still takes up the bevel width.
        if (m_outer != Bevel::None) {
            drawBevel(painter, rect(), m_outer);
            inset += m_bevelWidth;
        }
        if (m_inner != Bevel::None) {
            // With both bevels 1 wide and a border of 3, the inner bevel starts at 1 + 3 = 4 and
            // the surface at 1 + 1 + 3 = 5.
            const int at = inset + m_borderWidth;
            drawBevel(painter, rect().adjusted(at, at, -at, -at), m_inner);
            inset += m_bevelWidth;
        }
        inset += m_borderWidth;
        inner = rect().adjusted(inset, inset, -inset, -inset);
        // A background picture takes precedence over the glow. The two cases not handled here, a
        // plain fill and an unstretched picture, are left to the flood fills below, after the
        // closing brace has ended this painter and released the image.
        if (m_background.isNull() && m_glow)
            fillSplitTopBottom(painter, inner, m_color, m_color2);
        else if (!m_background.isNull() && m_stretch)
            painter.drawPixmap(inner, m_background);
    }

    // The flood fills start at a seed point 10 pixels inside the bevels and
    // cover the connected area of the seed's colour.
    const QPoint seed(qFloor((inset + 10) * dpr), qFloor((inset + 10) * dpr));
    if (m_background.isNull() && !m_glow)
        floodFill(image, seed, m_fill);
    else if (!m_background.isNull() && !m_stretch)
        floodFill(image, seed, m_background.toImage(), std::max(1, qRound(dpr)));

    // Caption and lines come after the fill, as their pixels would otherwise break up the
    // connected area it covers.
    QPainter painter(&image);
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(m_caption);
        // For a width of 200, a text of 60 and an inset of 5, x is 70 centred, 5 on the left and
        // 135 on the right. Vertically the caption is centred whatever the alignment.
        int x = width() / 2 - textWidth / 2;
        if (m_alignment & Qt::AlignLeft)
            x = inset;
        else if (m_alignment & Qt::AlignRight)
            x = width() - textWidth - inset;
        const int y = height() / 2 - metrics.height() / 2;
        painter.drawText(x, y + metrics.ascent(), m_caption);
    }
    // The sides are independent bits and are drawn last, over the outermost pixel of any bevel.
    if (m_sides & Top)
        painter.fillRect(QRect(0, 0, width(), 1), Qt::black);
    if (m_sides & Bottom)
        painter.fillRect(QRect(0, height() - 1, width(), 1), Qt::black);
    if (m_sides & Left)
        painter.fillRect(QRect(0, 0, 1, height()), Qt::black);
    if (m_sides & Right)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), Qt::black);
    return image;
}

void TMyPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), render());
}

void TMyPanel::mousePressEvent(QMouseEvent *event)
{
    // Dragging wins over clicking: m_pressed stays unset here, so the release doesn't lead to a
    // click.
    if (event->button() == Qt::LeftButton && m_movesWindow) {
        startWindowDrag(this, event->globalPosition().toPoint(), m_snapDistance);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_clickable) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TMyPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Reset before click(), since a slot might delete the panel and no member may be touched
        // after that.
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TMyPanel::enterEvent(QEnterEvent *)
{
    emit mouseEntered();
}

void TMyPanel::leaveEvent(QEvent *)
{
    emit mouseLeft();
}

} // namespace z7
