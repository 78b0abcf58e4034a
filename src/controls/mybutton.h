#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace z7 {

// The owner-drawn push button of every window: a flat face with a bevelled
// edge, lighter under the mouse, a pressed look while held or while "down",
// optionally a toggle (checker) and a modal-result button. Screen readers
// see a push button named by its caption (a toggle button while it stays
// down) and can press it.
class TMyButton : public QWidget
{
    Q_OBJECT
public:
    explicit TMyButton(const QString &caption = QString(), QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // A glyph drawn instead of the caption; its pure green takes the caption
    // colour. Without an alpha channel its bottom-left pixel's colour is
    // transparent.
    void setCaptionBitmap(const QPixmap &bitmap);
    QPixmap captionBitmap() const { return m_captionBitmap; }

    bool isDown() const { return m_down; }
    void setDown(bool down);

    // The down state is painted (down colour, down font, pressed edge).
    bool paintDown() const { return m_paintDown; }
    void setPaintDown(bool paintDown);

    // Every click toggles the down state.
    bool isChecker() const { return m_checker; }
    void setChecker(bool checker);

    // The button acts as a toggle: a checker, or one shown down right now.
    bool staysDown() const { return m_checker || (m_paintDown && m_down); }
    // The left mouse button is held on the button.
    bool isHeld() const { return m_held; }
    bool isHovered() const { return m_hover; }

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor colorDown() const { return m_colorDown; }
    void setColorDown(const QColor &color);
    // The outer border and the focus frame.
    QColor colorBorder() const { return m_colorBorder; }
    void setColorBorder(const QColor &color);
    QFont fontDown() const { return m_fontDown; }
    void setFontDown(const QFont &font);
    // The caption colour while the down state is painted; invalid (the
    // default) keeps the ordinary caption colour.
    void setFontDownColor(const QColor &color);

    // When not 0, a click ends the enclosing dialog with this result.
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    bool tabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool tabStop);

    // Clicks the button as the user would (does nothing while disabled).
    void click();

    QSize sizeHint() const override { return {75, 25}; }

signals:
    void clicked();
    void rightClicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHeld(bool held);
    QImage glyph(const QColor &textColor) const;

    QString m_caption;
    QPixmap m_captionBitmap;
    QFont m_fontDown;
    QColor m_fontDownColor;
    QColor m_color{0xF0, 0xF0, 0xF0};
    QColor m_colorDown{0xAA, 0xD5, 0xFF};
    QColor m_colorBorder{0x80, 0x80, 0x80};
    bool m_down = false;
    bool m_paintDown = true;
    bool m_checker = false;
    bool m_hover = false;
    bool m_held = false;
    int m_modalResult = 0;
};

} // namespace z7
