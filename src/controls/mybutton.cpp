/*
 * Implements the button's input handling, state and painting. Mouse, keyboard and accessibility
 * presses all meet in click(), which toggles a checker, ends the enclosing dialog if a result is
 * set and then emits clicked(). The setters store a value and schedule a repaint, and paintEvent
 * derives the whole look from the stored flags, so nothing is drawn outside it. Down is a lasting
 * state, while held and hover follow the mouse and are dropped when the button is disabled.
 */
#include "controls/mybutton.h"

#include "controls/accessiblecontrols.h"
#include "core/drawing.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace z7 {

// m_fontDown takes the widget font as it is at construction; a later setFont() doesn't change it.
TMyButton::TMyButton(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_fontDown(font())
{
    installControlsAccessibility();
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // rectangle, which its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
}

void TMyButton::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    notifyAccessibleNameChanged(this);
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
    // Sent after m_down is stored, because a tool may read the state while handling the event. The
    // flags mark the checked state as changed and the pressed state as not.
    notifyAccessibleStateChanged(this, true, false);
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

void TMyButton::setFontDownColor(const QColor &color)
{
    m_fontDownColor = color;
    update();
}

void TMyButton::setTabStop(bool tabStop)
{
    // The focus policy is the sole store for this setting; tabStop() reads it back. Without a tab
    // stop a mouse click doesn't take the focus either.
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void TMyButton::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    notifyAccessibleStateChanged(this, false, true);
    update();
}

void TMyButton::click()
{
    if (!isEnabled())
        return;
    // The toggle comes first, so that slots connected to clicked() see the new isDown().
    if (m_checker)
        setDown(!m_down);
    // The dialog's result is set before clicked() is emitted. A button whose window is not a
    // QDialog skips this and just emits.
    if (m_modalResult != 0) {
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(m_modalResult);
    }
    emit clicked();
}

QImage TMyButton::glyph(const QColor &textColor) const
{
    QImage image = m_captionBitmap.toImage();
    if (!image.hasAlphaChannel() && !image.isNull()) {
        // The transparent colour is taken from the bottom-left pixel.
        image.convertTo(QImage::Format_ARGB32);
        // Colour 0 has alpha 0, so it is fully transparent. The conversion to ARGB32 has to come
        // first, since the bitmap's own format has no alpha to hold it.
        replaceBitmapColor(image, image.pixel(0, image.height() - 1), 0);
    } else {
        image.convertTo(QImage::Format_ARGB32);
    }
    replaceBitmapColor(image, qRgb(0x00, 0xFF, 0x00), textColor.rgb());
    image.setDevicePixelRatio(m_captionBitmap.devicePixelRatio());
    return image;
}

void TMyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool showDown = m_paintDown && m_down;
    const bool enabled = isEnabled();
    QColor face = showDown ? m_colorDown : m_color;
    QColor textColor = showDown && m_fontDownColor.isValid() ? m_fontDownColor
                                                             : palette().color(QPalette::ButtonText);

    if (m_hover && enabled)
        face = shadeColor(true, face, 40);
    QColor dark = shadeColor(false, face, 50);
    QColor light = shadeColor(true, face, 50);
    // The face is darkened first and both edge colours are then derived from the new face. The
    // text takes the dark edge colour, which gives the greyed look and overrides the down font
    // colour.
    if (!enabled) {
        face = shadeColor(false, face, 25);
        dark = shadeColor(false, face, 25);
        light = shadeColor(true, face, 25);
        textColor = dark;
    }

    QRect inner = rect();
    painter.fillRect(inner, face);
    const bool held = m_held && enabled;
    if (held || showDown)
        frame3D(painter, inner, dark, dark, 2);
    else
        frame3D(painter, inner, light, dark, 3);
    if (hasFocus() && tabStop())
        frameRect(painter, inner, m_colorBorder);
    frameRect(painter, rect(), m_colorBorder);

    const int shift = held ? 1 : 0;
    if (m_captionBitmap.isNull()) {
        const QFont captionFont = showDown ? m_fontDown : font();
        const QFontMetrics metrics(captionFont);
        painter.setFont(captionFont);
        painter.setPen(textColor);
        // Centred with integer halves: a 31 pixel caption on a 75 pixel button starts at 37 - 15 =
        // 22, or at 23 while held. The one pixel shift makes the button look pushed in.
        const int x = width() / 2 - metrics.horizontalAdvance(m_caption) / 2 + shift;
        const int y = height() / 2 - metrics.height() / 2 + shift;
        // drawText expects the baseline, hence the ascent added to the top edge.
        painter.drawText(x, y + metrics.ascent(), m_caption);
    } else {
        const QImage image = glyph(textColor);
        // The size in logical pixels keeps a high-resolution bitmap at its intended size: 32
        // pixels at a ratio of 2 cover 16.
        const QSize size = m_captionBitmap.deviceIndependentSize().toSize();
        painter.drawImage(QRect(QPoint(width() / 2 - size.width() / 2 + shift, height() / 2 - size.height() / 2 + shift), size),
                          image);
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
    if (tabStop())
        setFocus(Qt::MouseFocusReason);
    setHeld(true);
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
    // The click comes first; the pressed look goes after it.
    const QPointer<TMyButton> self(this);  // a click may close the window that holds the button
    // Releasing outside the button cancels the click. m_held also demands that the press began
    // here and that the button wasn't disabled in between.
    if (m_held && rect().contains(event->position().toPoint()))
        click();
    if (self)
        setHeld(false);
}

void TMyButton::keyPressEvent(QKeyEvent *event)
{
    // A key clicks at once on the press, without the held look. Other keys go to the base class,
    // which lets them travel on to the parent, for example Escape to a dialog.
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
        // The leave and release handlers return early while the button is disabled, so flags left
        // set here would still show once it is enabled again.
        m_hover = false;
        m_held = false;
    }
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TMyButton::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void TMyButton::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace z7
