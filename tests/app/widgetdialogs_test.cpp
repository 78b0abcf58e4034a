// The program's message boxes show what they are given as it stands: a
// server's or a modem's words never become markup or a link.
#include "app/widgetdialogs.h"
#include "support/testutil.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace z7 {
namespace {

struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
};

// Runs `open` (which shows a modal box) and answers the box with `button`,
// noting what it showed.
SeenBox answerBox(const std::function<void()> &open, QMessageBox::StandardButton button)
{
    SeenBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen, &poll, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            seen.labelFormat = label->textFormat();
        box->button(button)->click();
    });
    poll.start(10);
    open();
    // A box that leaves the program running is answered while events are served.
    test::waitFor([&poll] { return !poll.isActive(); });
    return seen;
}

TEST(WidgetDialogs, BoxesShowTheirMessageAsPlainText)
{
    const QString message = QStringLiteral("<a href=\"http://example.invalid/\">click here</a>\n\r<b>v2.17</b>");
    WidgetDialogs dialogs;
    bool confirmed = false;
    struct Case
    {
        const char *title;
        std::function<void()> open;
        QMessageBox::StandardButton button;
    };
    std::optional<bool> asked;
    const Case cases[] = {
        {"Error", [&] { dialogs.errorBox(message); }, QMessageBox::Ok},
        {"Info", [&] { dialogs.infoBox(message); }, QMessageBox::Ok},
        {"Confirm", [&] { confirmed = dialogs.confirmBox(message); }, QMessageBox::Yes},
        {"Error", [&] { dialogs.show(Dialogs::Box::Error, message); }, QMessageBox::Ok},
        {"Info", [&] { dialogs.show(Dialogs::Box::Info, message); }, QMessageBox::Ok},
        {"Confirm", [&] { dialogs.ask(Question::StoreSettings, message, [&asked](bool yes) { asked = yes; }); }, QMessageBox::Yes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const SeenBox seen = answerBox(c.open, c.button);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, QLatin1String(c.title));
        EXPECT_EQ(seen.text, message);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    }
    EXPECT_TRUE(confirmed);
    answerBox([&] { confirmed = dialogs.confirmBox(message); }, QMessageBox::No);
    EXPECT_FALSE(confirmed);
    // A question that leaves the program running answers once, when it is answered.
    EXPECT_EQ(asked, true);
    asked.reset();
    answerBox([&] { dialogs.ask(Question::StoreSettings, message, [&asked](bool yes) { asked = yes; }); }, QMessageBox::No);
    EXPECT_EQ(asked, false);
}

// A button per choice, plain text too; closing the box picks none.
TEST(WidgetDialogs, AChoiceBoxAnswersWithTheButtonPressed)
{
    const QString question = QStringLiteral("<b>Which modem</b> are these parameters for?");
    const QStringList models = {QStringLiteral("KR-330"), QStringLiteral("KR-320"), QStringLiteral("KR-310")};
    WidgetDialogs dialogs;
    for (int pick : {1, -1}) {
        int chosen = -2;
        QString title;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            poll.stop();
            title = box->windowTitle();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text(), question);
            QAbstractButton *press = box->button(QMessageBox::Cancel);
            for (QAbstractButton *button : box->buttons()) {
                if (pick >= 0 && button->text() == models.at(pick))
                    press = button;
            }
            press->click();
        });
        poll.start(10);
        chosen = dialogs.choiceBox(question, models);
        EXPECT_EQ(title, QStringLiteral("Confirm"));
        EXPECT_EQ(chosen, pick);
    }
}

} // namespace
} // namespace z7
