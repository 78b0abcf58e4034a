/*
 * Draws the title bar and turns mouse input into a window drag or one of four signals, leaving it
 * to the receivers to act on them. The two buttons forward their clicks, and the icon emits the
 * bar's signals through a back pointer. A press that reaches the bar starts a drag unless a child
 * other than the title lies under the mouse. Icon and title keep their place at the left, while
 * resizeEvent moves the buttons with the right edge.
 */
#include "app/titlebar.h"

#include "core/appicon.h"
#include "controls/mybutton.h"
#include "controls/vectorpicture.h"
#include "version.h"

#include <QLabel>
#include <QMouseEvent>

namespace z7 {

namespace {
// The program icon: a click asks for the about window, a double click closes.
class IconPicture : public VectorPicture
{
public:
    explicit IconPicture(TitleBar *bar)
        : VectorPicture(paintAppIcon, bar)
        , m_bar(bar)
    {
    }

protected:
    // Accepting the press keeps it from going on to the parent, so the icon also receives the
    // matching release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // The click counts on release and only over the icon, so moving the mouse off before letting
    // go cancels it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit m_bar->iconClicked();
    }
    // Qt sends press, release and then the double click, so iconClicked has already gone out when
    // this signal follows. Receivers have to expect both.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            emit m_bar->iconDoubleClicked();
    }

private:
    TitleBar *m_bar;
};
} // namespace

TitleBar::TitleBar(QWidget *parent)
    : TMyPanel(parent)
    , m_title(new QLabel(this))
    , m_min(new TMyButton(QStringLiteral("_"), this))
    , m_close(new TMyButton(QStringLiteral("X"), this))
{
    setObjectName(QStringLiteral("mpnlHeaser"));
    setColorFill(QColor(0xF0, 0xF0, 0xF0));
    setPaintBorder(AllSides);
    setBackground(renderPicture(paintTitlePicture, QSize(16, 34)), true);
    setMovesWindow(true);
    setSnapDistance(10);

    auto *icon = new IconPicture(this);
    icon->setObjectName(QStringLiteral("imgMainIcon"));
    icon->setAccessibleName(QStringLiteral("About Z7config"));
    icon->setToolTip(QStringLiteral("About Z7config"));
    icon->setGeometry(6, 6, 24, 24);

    m_title->setObjectName(QStringLiteral("htmLblPrgName"));
    m_title->setTextFormat(Qt::RichText);
    m_title->setText(titleHtml(QString::fromLatin1(programVersion)));
    m_title->move(36, 8);
    m_title->adjustSize();
    // The label lets the mouse through, so a press on the title goes to the bar and can drag the
    // window.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_min->setObjectName(QStringLiteral("mbtnMin"));
    m_min->resize(22, 21);
    // Neither button takes a tab stop, so the Tab key passes the title bar by.
    m_min->setTabStop(false);
    m_min->setAccessibleName(QStringLiteral("Minimize"));
    m_close->setObjectName(QStringLiteral("mbtnClose"));
    m_close->resize(21, 21);
    m_close->setTabStop(false);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setColor(QColor(0xFD, 0x00, 0x06));
    QFont bold = m_close->font();
    bold.setBold(true);
    m_close->setFont(bold);
    QPalette white = m_close->palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    m_close->setPalette(white);

    connect(m_min, &TMyButton::clicked, this, &TitleBar::minimizeClicked);
    connect(m_close, &TMyButton::clicked, this, &TitleBar::closeClicked);
}

// The version is escaped because the label reads the whole string as HTML: a "<" in it becomes
// "&lt;" and is shown as a character instead of opening a tag.
QString TitleBar::titleHtml(const QString &version)
{
    return QStringLiteral(
               "<span style=\"font-family:Arial; font-size:12pt; font-weight:bold; font-style:italic;\">"
               "<span style=\"color:#FF0000;\">Z7</span><span style=\"color:#000000;\">config</span></span>"
               "<span style=\"font-family:Arial; font-size:10pt; font-weight:bold; font-style:italic; color:#808080;\">"
               "&nbsp;&nbsp;Norvik HF modem configuration (%1)</span>")
        .arg(version.toHtmlEscaped());
}

// Returns the HTML as it was set, tags included, not the plain words on the screen.
QString TitleBar::titleText() const
{
    return m_title->text();
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    // Any mouse button on the bar or the title drags the window; presses that
    // the buttons and the icon pass on do not.
    if (QWidget *child = childAt(event->position().toPoint()); child != nullptr && child != m_title) {
        // An ignored mouse event travels on to the parent widget.
        event->ignore();
        return;
    }
    startWindowDrag(this, event->globalPosition().toPoint(), snapDistance());
    event->accept();
}

// The close button is placed first because the minimize button is measured from it. In a bar of
// 800 by 36, top is (36 - 21) / 2 = 7, the close button goes to x = 800 - 6 - 21 = 773 and the
// minimize button to 773 - 2 - 22 = 749.
void TitleBar::resizeEvent(QResizeEvent *event)
{
    TMyPanel::resizeEvent(event);
    const int top = (height() - 21) / 2;
    m_close->move(width() - 6 - m_close->width(), top);
    m_min->move(m_close->x() - 2 - m_min->width(), top);
}

} // namespace z7
