#include "controls/mybutton.h"

#include "core/drawing.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

namespace z7 {

TMyButton::TMyButton(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_fontDown(font())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
}

void TMyButton::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void TMyButton::setCaptionBitmap(const QPixmap &bitmap)
{
    m_captionBitmap = bitmap;
    update();
}

void TMyButton::setDown(bool down)
{
    if (down == m_down)
        return;
    m_down = down;
    update();
}

void TMyButton::setPaintDown(bool paintDown)
{
    if (paintDown == m_paintDown)
        return;
    m_paintDown = paintDown;
    update();
}

void TMyButton::setChecker(bool checker)
{
    if (checker == m_checker)
        return;
    m_checker = checker;
    update();
}

void TMyButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TMyButton::setColorDown(const QColor &color)
{
    m_colorDown = color;
    update();
}

void TMyButton::setColorBorder(const QColor &color)
{
    m_colorBorder = color;
    update();
}

void TMyButton::setFontDown(const QFont &font)
{
    m_fontDown = font;
    update();
}

void TMyButton::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void TMyButton::click()
{
    if (!isEnabled())
        return;
    if (m_checker)
        setDown(!m_down);
    if (m_modalResult != 0) {
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(m_modalResult);
    }
    emit clicked();
}

void TMyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool showDown = m_paintDown && m_down;
    QColor face = showDown ? m_colorDown : m_color;
    QFont captionFont = showDown ? m_fontDown : font();
    QColor textColor = palette().color(QPalette::ButtonText);

    if (m_hover && isEnabled())
        face = shadeColor(true, face, 40);
    QColor dark = shadeColor(false, face, 50);
    QColor light = shadeColor(true, face, 50);
    if (!isEnabled()) {
        face = shadeColor(false, face, 25);
        dark = shadeColor(false, face, 25);
        light = shadeColor(true, face, 25);
        textColor = dark;
    }

    QRect r = rect();
    painter.fillRect(r, face);
    const bool pressedLook = m_held || showDown;
    const int edge = pressedLook ? 2 : 3;
    for (int i = 0; i < edge; ++i) {
        const QRect ring = r.adjusted(i, i, -i, -i);
        painter.setPen(pressedLook ? dark : light);
        painter.drawLine(ring.topLeft(), ring.topRight());
        painter.drawLine(ring.topLeft(), ring.bottomLeft());
        painter.setPen(dark);
        painter.drawLine(ring.bottomLeft(), ring.bottomRight());
        painter.drawLine(ring.topRight(), ring.bottomRight());
    }
    r.adjust(edge, edge, -edge, -edge);
    painter.setPen(m_colorBorder);
    if (hasFocus() && focusPolicy() != Qt::NoFocus)
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const int shift = m_held ? 1 : 0;
    if (m_captionBitmap.isNull()) {
        painter.setFont(captionFont);
        painter.setPen(textColor);
        const QFontMetrics metrics(captionFont);
        const int x = width() / 2 - metrics.horizontalAdvance(m_caption) / 2 + shift;
        const int y = height() / 2 - metrics.height() / 2 + shift;
        painter.drawText(x, y + metrics.ascent(), m_caption);
    } else {
        QImage glyph = m_captionBitmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < glyph.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
            for (int x = 0; x < glyph.width(); ++x) {
                if ((line[x] & 0xFFFFFFU) == 0x00FF00U)
                    line[x] = textColor.rgb();
            }
        }
        painter.drawImage(width() / 2 - glyph.width() / 2 + shift, height() / 2 - glyph.height() / 2 + shift, glyph);
    }
}

void TMyButton::enterEvent(QEnterEvent *)
{
    if (!isEnabled())
        return;
    m_hover = true;
    emit mouseEntered();
    update();
}

void TMyButton::leaveEvent(QEvent *)
{
    if (!isEnabled())
        return;
    m_hover = false;
    emit mouseLeft();
    QToolTip::hideText();
    update();
}

void TMyButton::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_held = true;
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    update();
}

void TMyButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled())
        return;
    if (event->button() == Qt::RightButton) {
        if (rect().contains(event->position().toPoint()))
            emit rightClicked();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasHeld = m_held;
    m_held = false;
    update();
    if (wasHeld && rect().contains(event->position().toPoint()))
        click();
}

void TMyButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TMyButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_hover = false;
        m_held = false;
    }
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace z7
