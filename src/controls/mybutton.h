#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

namespace z7 {

// The owner-drawn push button of every window: a flat face with a bevelled
// edge, lighter under the mouse, a pressed look while held or while "down",
// optionally a toggle (checker) and a modal-result button.
class TMyButton : public QWidget
{
    Q_OBJECT
public:
    explicit TMyButton(const QString &caption = QString(), QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // A glyph drawn instead of the caption; its pure green takes the caption colour.
    void setCaptionBitmap(const QPixmap &bitmap);

    bool isDown() const { return m_down; }
    void setDown(bool down);

    bool paintDown() const { return m_paintDown; }
    void setPaintDown(bool paintDown);

    bool isChecker() const { return m_checker; }
    void setChecker(bool checker);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void setColorDown(const QColor &color);
    void setColorBorder(const QColor &color);
    void setFontDown(const QFont &font);

    // When not 0, a click ends the enclosing dialog with this result.
    void setModalResult(int result) { m_modalResult = result; }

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

private:
    QString m_caption;
    QPixmap m_captionBitmap;
    QFont m_fontDown;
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
