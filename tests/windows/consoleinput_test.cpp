#include "core/consoleinput.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

namespace z7 {
namespace {

using test::waitFor;

// A pipe as standard input: what is written arrives in order, its closing
// ends the input.
TEST(ConsoleInputWin, APipesBytesArriveAndItsEndIsSeen)
{
    int fds[2];
    ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
    QByteArray received;
    int ends = 0;
    {
        ConsoleInput input(fds[0]);
        input.enterRawMode();   // a pipe has no mode: nothing happens
        QObject::connect(&input, &ConsoleInput::received, [&received](const QByteArray &b) { received += b; });
        QObject::connect(&input, &ConsoleInput::ended, [&ends] { ++ends; });
        input.start();
        ASSERT_EQ(_write(fds[1], "AT\x1d\r", 4), 4);
        EXPECT_TRUE(waitFor([&] { return received.size() == 4; }));
        EXPECT_EQ(received, QByteArray("AT\x1d\r"));
        _close(fds[1]);
        EXPECT_TRUE(waitFor([&] { return ends == 1; }));
    }
    _close(fds[0]);
    EXPECT_EQ(ends, 1);
}

// Stopping gives up the read in progress: what comes later is the next
// reader's, none of it lost to the stopped one.
TEST(ConsoleInputWin, AStoppedInputLeavesTheRestToTheNextReader)
{
    int fds[2];
    ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
    QByteArray first;
    QByteArray second;
    {
        ConsoleInput input(fds[0]);
        QObject::connect(&input, &ConsoleInput::received, [&first](const QByteArray &b) { first += b; });
        input.start();
        ASSERT_EQ(_write(fds[1], "one", 3), 3);
        ASSERT_TRUE(waitFor([&] { return first == "one"; }));
        input.stop();
    }
    ConsoleInput next(fds[0]);
    QObject::connect(&next, &ConsoleInput::received, [&second](const QByteArray &b) { second += b; });
    next.start();
    ASSERT_EQ(_write(fds[1], "two", 3), 3);
    EXPECT_TRUE(waitFor([&] { return second == "two"; })) << second.toStdString();
    EXPECT_EQ(first, QByteArray("one"));
    next.stop();
    _close(fds[1]);
    _close(fds[0]);
}

} // namespace
} // namespace z7
