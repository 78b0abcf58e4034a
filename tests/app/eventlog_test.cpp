/*
 * Checks a log that keeps a limited number of text lines, and the list view that mirrors it. The
 * log tests cover the line format, the signal for each added line, the notice that stands in for
 * dropped lines and the cutting of long messages. The view tests append lines by hand first and
 * then through lineAdded, and check that the view follows the end only while the last line is
 * shown and holds the same rows as the log. They depend on a view sized to exactly ten rows.
 */
#include "core/eventlog.h"
#include "app/eventlogview.h"
#include "support/eventlines.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(EventLog, LineIsKindDigitTimeAndMessage)
{
    // The kind digit stands directly before the time, so "014:02" is kind 0 at 14:02. Hours,
    // minutes and seconds are padded to two digits and milliseconds to three.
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
    // One kind digit, 13 characters for the time and the space after it, and 6 for "second".
    EXPECT_EQ(log.lines()[1].size(), 1 + 13 + 6);
    EXPECT_EQ(spy.count(), 2);
}

// Once full, the log drops its oldest line for each new one and its first
// line says how many went.
TEST(EventLog, KeepsTheLastLinesAndSaysHowManyWereDropped)
{
    EventLog log;
    QStringList notices;
    QObject::connect(&log, &EventLog::lineAdded, [&notices](const QString &, const QString &notice) {
        notices.append(notice);
    });
    const qsizetype total = EventLog::maxLines + 500;
    for (qsizetype i = 0; i < total; ++i)
        log.addEventInfo(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(log.lines().size(), EventLog::maxLines);
    const QString notice = QStringLiteral("0... %1 older lines were dropped; the log keeps the last %2.")
                               .arg(total - (EventLog::maxLines - 1))
                               .arg(EventLog::maxLines - 1);
    EXPECT_EQ(test::eventMessages(log).first(), notice);
    EXPECT_EQ(test::eventMessages(log)[1], QStringLiteral("0line %1").arg(total - (EventLog::maxLines - 1)));
    EXPECT_EQ(test::eventMessages(log).last(), QStringLiteral("0line %1").arg(total - 1));
    EXPECT_TRUE(notices[EventLog::maxLines - 1].isEmpty());   // the log was not full yet
    // The first line over the limit costs two old ones, one for itself and one for the notice.
    // mid(14) skips the kind digit, the 12 characters of the time and the space.
    EXPECT_EQ(notices[EventLog::maxLines].mid(14), QStringLiteral("... 2 older lines were dropped; the log keeps the last %1.")
                                                       .arg(EventLog::maxLines - 1));
    EXPECT_EQ(notices.last(), log.lines().first());
    EXPECT_EQ(notices.last().mid(14), notice.mid(1));
}

struct MessageCase
{
    const char *name;
    QString message;
    QString kept;
};

void PrintTo(const MessageCase &c, std::ostream *out)
{
    *out << c.name;
}

class LongMessageTest : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(LongMessageTest, IsKeptCutAndMarked)
{
    EXPECT_EQ(EventLog::keptMessage(GetParam().message), GetParam().kept);
    EventLog log;
    log.addEventError(GetParam().message);
    // The same text must come out of the log itself, which shows that adding a line applies the
    // cut; the 1 is the error kind.
    EXPECT_EQ(test::eventMessages(log), QStringList{u'1' + GetParam().kept});
}

const QString longest(EventLog::maxMessageLength, u'a');
// One character stored as two UTF-16 units, which a cut must not separate.
const QString pair = QStringLiteral("\U0001F600");
const QString errorAnswer = QStringLiteral("ERROR message response from modem!\r\rCMD answ:'");

// The limit applies to the text before the marker, so a cut message is longer than the limit in
// the end. In the last case 999 letters and a pair make 1001 units; cutting at 1000 would split
// the pair, so only the 999 letters are kept.
INSTANTIATE_TEST_SUITE_P(
    Messages, LongMessageTest,
    ::testing::Values(
        MessageCase{"Short", QStringLiteral("ERROR message response from modem!"),
                    QStringLiteral("ERROR message response from modem!")},
        MessageCase{"AtTheLimit", longest, longest},
        MessageCase{"OneOver", longest + u'b', longest + QStringLiteral(" [... cut: 1001 characters in all]")},
        MessageCase{"ErrorAnswerOfAMegabyte", errorAnswer + QString(1000000, u'x'),
                    errorAnswer + QString(EventLog::maxMessageLength - errorAnswer.size(), u'x')
                        + QStringLiteral(" [... cut: %1 characters in all]").arg(errorAnswer.size() + 1000000)},
        MessageCase{"PairAcrossTheCut", longest.left(EventLog::maxMessageLength - 1) + pair,
                    longest.left(EventLog::maxMessageLength - 1) + QStringLiteral(" [... cut: 1001 characters in all]")}),
    [](const ::testing::TestParamInfo<MessageCase> &param) { return std::string(param.param.name); });

class EventLogViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The frame is added on both sides so that exactly ten rows fit inside it.
        view.resize(300, 10 * EventLogView::rowHeight + 2 * view.frameWidth());
        view.show();
    }
    void fill(int lines)
    {
        // The number comes from the current row count, so a second fill() continues where the
        // first one ended.
        for (int i = 0; i < lines; ++i)
            view.appendLine(QStringLiteral("line %1").arg(view.count()));
    }
    EventLogView view;
};

TEST_F(EventLogViewTest, FollowsTheEndWhileTheLastLineIsShown)
{
    ASSERT_EQ(view.visibleRows(), 10);
    fill(25);
    // 25 rows with 10 visible put row 15 at the top; one more line moves it to 16.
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
    // Returning to the bottom resumes the following: 31 rows now, so row 21 is at the top.
    EXPECT_EQ(view.topRow(), view.count() - 10);
}

// Following the end lays the list out anew for every line, so most lines
// are logged while the view is scrolled up.
class CappedEventLogViewTest : public EventLogViewTest
{
protected:
    void SetUp() override
    {
        EventLogViewTest::SetUp();
        QObject::connect(&log, &EventLog::lineAdded, &view, &EventLogView::appendLine);
        // 20 lines are twice what fits, so scrollToTop() really leaves the end and later lines do
        // not pull the view down.
        logLines(20);
        view.scrollToTop();
    }
    void logLines(qsizetype count)
    {
        // The running number makes each logged line distinct, so a view that is off by one row
        // fails the comparison of texts.
        for (qsizetype i = 0; i < count; ++i)
            log.addEventInfo(QStringLiteral("line %1").arg(logged++));
    }
    EventLog log;
    qsizetype logged = 0;
};

TEST_F(CappedEventLogViewTest, ShowsWhatTheLogKeeps)
{
    logLines(EventLog::maxLines + 100);
    view.scrollToBottom();
    logLines(100);   // following the end
    ASSERT_EQ(view.count(), log.lines().size());
    for (int row = 0; row < view.count(); ++row)
        ASSERT_EQ(view.item(row)->text(), log.lines()[row]) << row;
    EXPECT_EQ(view.topRow(), view.count() - 10);
}

TEST_F(CappedEventLogViewTest, ScrolledUpItKeepsShowingItsLinesWhileOlderOnesAreDropped)
{
    // With the 20 lines from SetUp() the log is now 5 short of full.
    logLines(EventLog::maxLines - 25);
    view.scrollToItem(view.item(100), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(view.topRow(), 100);
    const QString shown = view.item(100)->text();
    // 5 lines fill the log and 15 go over; with the place for the notice 16 old lines are dropped.
    // The line shown moves from row 100 to row 85, and the scroll position has to move with it.
    logLines(20);   // the first drop makes room for a notice too
    ASSERT_EQ(view.count(), EventLog::maxLines);
    EXPECT_EQ(view.item(view.topRow())->text(), shown);
    logLines(EventLog::maxLines);   // the lines shown are dropped at last
    // The line that was held at the top no longer exists, so the view rests at row 0, where the
    // notice stands.
    EXPECT_EQ(view.topRow(), 0);
    EXPECT_EQ(view.item(0)->text(), log.lines().first());
}

} // namespace
} // namespace z7
