#include "controls/mypanel.h"

#include "core/drawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace z7 {

TMyPanel::TMyPanel(QWidget *parent)
    : QWidget(parent)
{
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
    m_caption = caption;
    m_alignment = alignment;
    update();
}

bool TMyPanel::setBackground(const QPixmap &picture, bool stretch)
{
    update();
    if (!picture.isNull() && (picture.width() < 8 || picture.height() < 8))
        return false;
    m_background = picture;
    m_stretch = stretch;
    return true;
}

void TMyPanel::drawBevel(QPainter &painter, const QRect &area, Bevel bevel) const
{
    if (bevel == Bevel::None || bevel == Bevel::Space)
        return;
    const QColor topLeft = bevel == Bevel::Lowered ? m_dark : m_light;
    const QColor bottomRight = bevel == Bevel::Lowered ? m_light : m_dark;
    if (m_round) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(topLeft);
        painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), 5, 5);
        const int in = m_bevelWidth - 1;
        painter.setPen(topLeft);
        painter.setBrush(m_color);
        painter.drawRoundedRect(area.adjusted(in, in, -in - 1, -in - 1), 5, 5);
        return;
    }
    for (int i = 0; i < m_bevelWidth; ++i) {
        const QRect ring = area.adjusted(i, i, -i - 1, -i - 1);
        painter.setPen(topLeft);
        painter.drawLine(ring.topLeft(), ring.topRight());
        painter.drawLine(ring.topLeft(), ring.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(ring.bottomLeft(), ring.bottomRight());
        painter.drawLine(ring.topRight(), ring.bottomRight());
    }
}

void TMyPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);

    int inset = 0;
    const bool anyBevel = m_outer == Bevel::Lowered || m_outer == Bevel::Raised
                          || m_inner == Bevel::Lowered || m_inner == Bevel::Raised;
    if (m_outer != Bevel::None) {
        drawBevel(painter, rect(), m_outer);
        inset += m_bevelWidth;
    }
    if (m_inner != Bevel::None) {
        const int at = inset + m_borderWidth;
        drawBevel(painter, rect().adjusted(at, at, -at, -at), m_inner);
        inset += m_bevelWidth;
    }
    inset += m_borderWidth;
    const QRect inner = rect().adjusted(inset, inset, -inset, -inset);

    if (!m_background.isNull() && m_stretch) {
        painter.drawPixmap(inner, m_background);
    } else if (m_glow && m_background.isNull()) {
        fillSplitTopBottom(painter, inner, m_color, m_color2);
    } else {
        // The fill covers the area inside the bevels, or the whole panel
        // when none is drawn.
        const QBrush brush = m_background.isNull() ? QBrush(m_fill) : QBrush(m_background);
        if (!anyBevel) {
            painter.fillRect(rect(), brush);
        } else if (m_round) {
            QPainterPath path;
            path.addRoundedRect(QRectF(inner).adjusted(0, 0, -1, -1), 4, 4);
            painter.fillPath(path, brush);
        } else {
            painter.fillRect(inner, brush);
        }
    }

    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(m_caption);
        int x = width() / 2 - textWidth / 2;
        if (m_alignment & Qt::AlignLeft)
            x = inset;
        else if (m_alignment & Qt::AlignRight)
            x = width() - textWidth - inset;
        const int y = height() / 2 - metrics.height() / 2;
        painter.drawText(x, y + metrics.ascent(), m_caption);
    }

    painter.setPen(Qt::black);
    if (m_sides & Top)
        painter.drawLine(0, 0, width(), 0);
    if (m_sides & Bottom)
        painter.drawLine(0, height() - 1, width(), height() - 1);
    if (m_sides & Left)
        painter.drawLine(0, 0, 0, height());
    if (m_sides & Right)
        painter.drawLine(width() - 1, 0, width() - 1, height());
}

void TMyPanel::mousePressEvent(QMouseEvent *event)
{
    if (m_movesWindow && event->button() == Qt::LeftButton)
        startWindowDrag(this, event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void TMyPanel::enterEvent(QEnterEvent *)
{
    emit mouseEntered();
}

void TMyPanel::leaveEvent(QEvent *)
{
    emit mouseLeft();
}

namespace {
// Follows the mouse until the left button is released; used where the window
// system cannot move the window itself.
class DragFollower : public QObject
{
public:
    DragFollower(QWidget *window, const QPoint &globalPress)
        : QObject(window)
        , m_window(window)
        , m_offset(globalPress - window->pos())
    {
        window->grabMouse();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            m_window->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_offset);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_window->releaseMouse();
            deleteLater();
            return true;
        }
        return false;
    }

private:
    QWidget *m_window;
    QPoint m_offset;
};
} // namespace

void startWindowDrag(QWidget *widget, const QPoint &globalPress)
{
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    if (handle != nullptr && handle->startSystemMove())
        return;
    new DragFollower(window, globalPress);
}

} // namespace z7
