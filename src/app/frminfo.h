#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace z7 {

class TfrmMain;
class TMyPanel;

// The about window: logo, version and product name on a small borderless
// window. At start it is the splash: it fades in over the main window's
// bottom-right corner and hides itself after five seconds, ignoring clicks
// meanwhile. Later the "Info" button (modal) and the title icon (not modal)
// show it again at the same place, and a click anywhere closes it.
class TfrmInfo : public QWidget
{
    Q_OBJECT
public:
    // The splash time is five seconds; tests may shorten it.
    explicit TfrmInfo(QWidget *parent = nullptr, int splashMs = 5000);

    // The window's opacity, 0 (transparent) to 255 (opaque).
    int alphaBlendValue() const { return m_alpha; }
    void setAlphaBlendValue(int alpha);
    // The splash runs: clicks are ignored and the window fades in.
    bool isSplashRunning() const { return m_splashTimer.isActive(); }
    // The label's text, built each time the window is shown.
    QString labelText() const;

    static QString versionHtml(const QString &version);

    // Places the window on the anchor's bottom-right corner and starts
    // showing it from fully transparent.
    void showSplash(const QWidget &anchor);

public slots:
    // Shows the window again where it was; modal blocks the other windows.
    // While it is visible already it only comes to the front.
    void showAbout(bool modal);
    // The 50 ms fade-in tick.
    void fadeStep();
    // The end of the splash: hides the window and stops both ticks for good.
    void endSplash();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clickedOnWindow();

    TMyPanel *m_panel;
    QLabel *m_label;
    QTimer m_splashTimer;
    QTimer m_fadeTimer;
    int m_alpha = 220;
};

// Creates the about window over the main window and lets the main window's
// "Info" button and icon show it.
TfrmInfo *attachAboutWindow(TfrmMain &mainWindow);

} // namespace z7
