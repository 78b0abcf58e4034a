/*
 * Drives the button, the progress bar and the page control through their public methods and
 * simulated mouse and key events, then checks state, signals and geometry. QSignalSpy counts the
 * clicks, so a click that is lost or reported twice is noticed. The widgets are built afresh in
 * each test and share nothing.
 */
#include "controls/mybutton.h"
#include "controls/pagecontrolex.h"
#include "controls/myprogressbar.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(TMyButton, CheckerTogglesDownOnEveryClick)
{
    TMyButton button(QStringLiteral("con modem"));
    button.setChecker(true);
    QSignalSpy clicked(&button, &TMyButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isDown());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.isDown());
    EXPECT_EQ(clicked.count(), 2);
}

TEST(TMyButton, DisabledButtonIgnoresClicks)
{
    TMyButton button;
    button.setEnabled(false);
    QSignalSpy clicked(&button, &TMyButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The call from code is ignored as well, not just the mouse.
    button.click();
    EXPECT_EQ(clicked.count(), 0);
}

TEST(TMyButton, SpaceOnAFocusedButtonClicksOnce)
{
    TMyButton button;
    // Shown first, because a hidden widget does not take the focus at once.
    button.show();
    button.setFocus();
    QSignalSpy clicked(&button, &TMyButton::clicked);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TMyButton, ModalResultClosesItsDialog)
{
    QDialog dialog;
    // The dialog is the parent and deletes the button.
    auto *ok = new TMyButton(QStringLiteral("OK"), &dialog);
    ok->setModalResult(QDialog::Accepted);
    QSignalSpy clicked(ok, &TMyButton::clicked);
    // show returns at once, where exec would block before the click below.
    dialog.show();
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TMyProgressBar, BarLengthRoundsHalvesToEven)
{
    TMyProgressBar bar;
    bar.resize(433, 12);
    bar.setBorder(0);
    bar.setPosition(50);
    EXPECT_EQ(bar.barLength(), 216);
    EXPECT_EQ(bar.percentText(), QStringLiteral("50%"));
    bar.setPosition(150);
    EXPECT_EQ(bar.position(), 100);
    EXPECT_EQ(bar.barLength(), 433);
    // Above the maximum, so it becomes 100.
    bar.setMinimum(200);
    EXPECT_EQ(bar.minimum(), 100);
}

TEST(TPageControlEx, PagesCoverTheWholeControl)
{
    TPageControlEx pages;
    pages.resize(300, 200);
    pages.addPage(QStringLiteral("one"));
    QWidget *two = pages.addPage(QStringLiteral("two"));
    pages.show();
    pages.showPage(QStringLiteral("two"));
    EXPECT_EQ(pages.currentWidget(), two);
    // The page starts at (0, 0) with the full size: no room is kept for a tab bar.
    EXPECT_EQ(two->geometry(), QRect(0, 0, 300, 200));
}

} // namespace
} // namespace z7
