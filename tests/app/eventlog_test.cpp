#include "core/eventlog.h"
#include "app/eventlogview.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(EventLog, LineIsKindDigitTimeAndMessage)
{
    EXPECT_EQ(EventLog::formatLine(EventLog::Kind::Info, QTime(14, 2, 9, 5),
                                   QStringLiteral("TRY CONNECT: COM port control (COM5)")),
              QStringLiteral("014:02:09:005 TRY CONNECT: COM port control (COM5)"));
    EXPECT_EQ(EventLog::formatLine(EventLog::Kind::Error, QTime(9, 5, 3, 7), QStringLiteral("x")),
              QStringLiteral("109:05:03:007 x"));
}

TEST(EventLog, KeepsAndAnnouncesEveryLine)
{
    EventLog log;
    QSignalSpy spy(&log, &EventLog::lineAdded);
    log.addEventInfo(QStringLiteral("first"));
    log.addEventError(QStringLiteral("second"));
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].startsWith(u'0'));
    EXPECT_TRUE(log.lines()[1].startsWith(u'1'));
    EXPECT_TRUE(log.lines()[1].endsWith(QStringLiteral(" second")));
    EXPECT_EQ(log.lines()[1].size(), 1 + 13 + 6);
    EXPECT_EQ(spy.count(), 2);
}

class EventLogViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(300, 10 * EventLogView::rowHeight + 2 * view.frameWidth());
        view.show();
    }
    void fill(int lines)
    {
        for (int i = 0; i < lines; ++i)
            view.appendLine(QStringLiteral("line %1").arg(view.count()));
    }
    EventLogView view;
};

TEST_F(EventLogViewTest, FollowsTheEndWhileTheLastLineIsShown)
{
    ASSERT_EQ(view.visibleRows(), 10);
    fill(25);
    EXPECT_EQ(view.topRow(), 15);
    fill(1);
    EXPECT_EQ(view.topRow(), 16);
}

TEST_F(EventLogViewTest, StaysWhereTheUserScrolled)
{
    fill(25);
    view.scrollToTop();
    ASSERT_EQ(view.topRow(), 0);
    fill(5);
    EXPECT_EQ(view.topRow(), 0);
    view.scrollToBottom();
    fill(1);
    EXPECT_EQ(view.topRow(), view.count() - 10);
}

} // namespace
} // namespace z7
