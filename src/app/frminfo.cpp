/*
 * Shows one window in two roles, told apart by whether the splash timer is active. Both timers
 * start in the constructor: one raises the opacity step by step, the other ends the splash.
 * endSplash() stops them both, and from then on a click closes the window and showAbout() brings
 * it back. Closing only hides it, so the same object serves the whole run.
 */
#include "app/frminfo.h"

#include "app/frmmain.h"
#include "controls/mypanel.h"
#include "controls/vectorpicture.h"
#include "core/appicon.h"
#include "core/drawing.h"
#include "version.h"

#include <QLabel>

namespace z7 {

TfrmInfo::TfrmInfo(QWidget *parent, int splashMs)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_panel(new TMyPanel(this))
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("About Z7config"));
    setFixedSize(298, 179);
    setCursor(Qt::PointingHandCursor);

    m_panel->setObjectName(QStringLiteral("MyPanel2"));
    m_panel->setGeometry(rect());
    m_panel->setColor(Qt::white);
    m_panel->setColor2(QColor(0xEF, 0xEF, 0xEF));
    m_panel->setColor3D(Qt::white, Qt::white);
    m_panel->setColorFill(Qt::white);
    m_panel->setBevels(TMyPanel::Bevel::Raised, TMyPanel::Bevel::None, 1);
    m_panel->setRoundRect(true);
    m_panel->setPaintBorder(TMyPanel::AllSides);
    m_panel->setGlowPaint(true);
    m_panel->setClickable(true);
    m_panel->setAccessibleName(QStringLiteral("Close"));
    connect(m_panel, &TMyPanel::clicked, this, &TfrmInfo::clickedOnWindow);

    auto *logo = new VectorPicture(paintLogo, m_panel);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(97, 10, 104, 62);
    // Logo and label let the mouse through, so a click on them reaches the panel, which is the
    // part that reports clicks.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_label->setParent(m_panel);
    m_label->setObjectName(QStringLiteral("hlblVerInf"));
    m_label->setGeometry(6, 78, 286, 83);
    m_label->setTextFormat(Qt::RichText);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);

    setAlphaBlendValue(m_alpha);

    // Both ticks run from the window's creation.
    connect(&m_splashTimer, &QTimer::timeout, this, &TfrmInfo::endSplash);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TfrmInfo::fadeStep);
    m_splashTimer.start(splashMs);
    m_fadeTimer.start(50);
}

void TfrmInfo::setAlphaBlendValue(int alpha)
{
    m_alpha = std::clamp(alpha, 0, 255);
    setWindowOpacity(m_alpha / 255.0);
}

QString TfrmInfo::versionHtml(const QString &version)
{
    return QStringLiteral("<div align=\"center\">"
                          "<span style=\"font-family:Arial; font-size:8pt;\">Version %1</span><br>"
                          "<br>"
                          "<span style=\"font-family:Arial; font-size:10pt; font-weight:bold; font-style:italic;\">"
                          "<span style=\"color:#FF0000;\">Z7</span>korvel Modem Configuration Tool</span><br>"
                          "<br><br></div>")
        .arg(version.toHtmlEscaped());
}

QString TfrmInfo::labelText() const
{
    return m_label->text();
}

void TfrmInfo::showEvent(QShowEvent *event)
{
    m_label->setText(versionHtml(QString::fromLatin1(programVersion)));
    QWidget::showEvent(event);
}

void TfrmInfo::showSplash(const QWidget &anchor)
{
    placeBottomRight(anchor, *this);
    // Made transparent before show(), or the window would flash up at its earlier opacity. The
    // repaint() draws it at once, without waiting for the event loop.
    setAlphaBlendValue(0);
    show();
    repaint();
}

void TfrmInfo::showAbout(bool modal)
{
    // Qt applies a change of modality only to a hidden window, so a visible one keeps the modality
    // it has.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    show();
    raise();
    activateWindow();
}

void TfrmInfo::fadeStep()
{
    // From 0 the steps run 25, 50 and so on to 225, where they stop after nine ticks, about 450
    // ms; the window stays slightly translucent. From the initial 220 a single step leads to 245.
    if (m_alpha <= 224)
        setAlphaBlendValue(m_alpha + 25);
    if (isVisible())
        raise();
}

void TfrmInfo::endSplash()
{
    close();
    // The timers repeat, so a splash timer left running would close the about window again later
    // and keep clicks ignored.
    m_splashTimer.stop();
    m_fadeTimer.stop();
}

void TfrmInfo::clickedOnWindow()
{
    if (!m_splashTimer.isActive())
        close();
}

TfrmInfo *attachAboutWindow(TfrmMain &mainWindow)
{
    // The main window is the parent and deletes the about window with itself.
    auto *info = new TfrmInfo(&mainWindow);
    QObject::connect(&mainWindow, &TfrmMain::aboutRequested, info, &TfrmInfo::showAbout);
    return info;
}

} // namespace z7
