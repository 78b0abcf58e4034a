/*
 * Checks that reads and writes on the one modem conversation neither mix up answers nor run into
 * each other. The first part reads all parameters over a late line, resets the modem and writes
 * the values back, with one body serving a real-time fixture and one on a hand-driven clock. The
 * second part starts a job while another runs, or closes the link in the middle of a read. A job
 * counts as over when the exchange has stopped and the conversation is idle; the checks on the end
 * state wait for both.
 */
#include "core/modemtext.h"
#include "support/exchangefixture.h"
#include "support/linkparams.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::LinkKind;

// True for the four kinds of parameter that the round trip compares: switch, choice, number and
// text. Information rows and other kinds are left out, as a write cannot restore them.
bool settable(const DescriptionIndex &index, const QString &key)
{
    const TParaType kind = index.getParameterData(toModem(key)).ptype;
    return kind == ptBol || kind == ptRad || kind == ptInt || kind == ptStr;
}

struct LineCase
{
    // Selects the transport, which decides how the fixture connects to the simulated modem.
    LinkKind link;
    int answerDelayMs;
};

void PrintTo(const LineCase &line, std::ostream *out)
{
    *out << test::linkName(line.link) << ' ' << line.answerDelayMs << " ms";
}

// A read and a write over a line that answers late: every value comes from
// the answer to its own command, and a write sends back exactly what was read.
// The modem's timing runs on the hand-driven clock for every delay; in real
// time the round runs without a delay over TCP and the pseudo-terminal (the
// window's round with a slow modem crosses the real pty late).
template <class Fixture>
class SlowLine : public ::testing::TestWithParam<LineCase>, protected Fixture
{
protected:
    using Ms = typename Fixture::Ms;

    // The link kind has to reach the fixture's constructor, because the link is built there and
    // not in a later set-up step.
    SlowLine()
        : Fixture(GetParam().link)
    {
    }

    // Members of Fixture need "this->" throughout this class: the base depends on the template
    // parameter, so the compiler does not look into it for plain names.
    bool runToEnd(void (ParameterExchange::*action)())
    {
        (this->exchange.*action)();
        // Ms comes from the fixture, so the same 60 s limit is real time in one version and clock
        // time in the other.
        return this->sim.runUntil([this] { return !this->exchange.isRunning() && !this->sim.link.conversation().isBusy(); },
                                  Ms{60000});
    }

    sim::SimModem &modem() { return this->sim.simulated(); }
    // The simulator keeps the pass key with its identity and not among the ordinary values, so
    // this one key needs its own path.
    QByteArray modemValue(const QByteArray &key) { return key == "BT PASSKEY" ? modem().identity.passKey : modem().value(key); }

    void readTakesEveryValueFromItsOwnAnswerAndWriteSendsThemBack()
    {
        modem().faults.answerDelayMs = GetParam().answerDelayMs;
        // Neighbouring rows with different values, so that a shift shows.
        modem().setValue("Listen", "1");
        modem().setValue("PACket Baud", "9600");
        modem().setValue("MYcall", "DL1ABC");
        modem().setValue("CSDelay", "17");
        modem().identity.passKey = "11223344";

        ASSERT_TRUE(runToEnd(&ParameterExchange::readParameters));
        ASSERT_EQ(this->table.rowCount(), 99);
        // Keys and values are stored in the modem's encoding, ready to be compared with the
        // simulator after the write.
        QMap<QByteArray, QByteArray> read;
        for (const ParameterRow &row : this->table.rows()) {
            const QString key = rowKey(row.submenu, row.command);
            if (!settable(this->index, key))
                continue;
            read[toModem(key)] = toModem(row.value);
            EXPECT_EQ(row.value, fromModem(modemValue(toModem(key)))) << key.toStdString();
        }
        // Of the 99 rows, 4 are not settable, which leaves 95. The count also catches two rows
        // that fall on the same key.
        EXPECT_EQ(read.size(), 95);

        // Without the reset the modem would still hold the values, and the check after the write
        // would pass even if nothing had been sent. The pass key is changed by hand for the same
        // reason.
        modem().factoryReset();
        modem().identity.passKey = "48151623";
        ASSERT_TRUE(runToEnd(&ParameterExchange::writeParameters));
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            EXPECT_EQ(modemValue(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(this->sim.messages().last(), QStringLiteral("0WRITE PARAMETERS: done"));
        EXPECT_TRUE(this->sim.dialogs.texts(QStringLiteral("error")).isEmpty());
    }
};

using SlowLineTest = SlowLine<test::ExchangeOnSocketFixture>;
using SlowLineOnClockTest = SlowLine<test::ExchangeOnClockFixture>;

// Both fixtures run the one member function, so the real-time round and the clock round cannot
// drift apart.
Z7_TEST_P_REAL_AND_ON_CLOCK(SlowLineTest, SlowLineOnClockTest, ReadTakesEveryValueFromItsOwnAnswerAndWriteSendsThemBack,
                            readTakesEveryValueFromItsOwnAnswerAndWriteSendsThemBack)

std::string lineCaseName(const ::testing::TestParamInfo<LineCase> &param)
{
    // Builds names from the transport and the delay, with a delay of 60 ending in At60ms; the name
    // must be unique within its suite.
    return std::string(test::linkName(param.param.link)) + "At" + std::to_string(param.param.answerDelayMs) + "ms";
}

INSTANTIATE_TEST_SUITE_P(Lines, SlowLineOnClockTest,
                         ::testing::Values(LineCase{LinkKind::Lan, 0}, LineCase{LinkKind::Lan, 60},
                                           LineCase{LinkKind::Lan, 250}, LineCase{LinkKind::Serial, 0},
                                           LineCase{LinkKind::Serial, 60}, LineCase{LinkKind::Serial, 250}),
                         lineCaseName);
INSTANTIATE_TEST_SUITE_P(Lines, SlowLineTest,
                         ::testing::Values(LineCase{LinkKind::Lan, 0}, LineCase{LinkKind::Serial, 0}), lineCaseName);

// Jobs that meet on the one modem conversation, on the hand-driven clock.
class ConversationOnClockTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    bool waitForEnd()
    {
        // The 20 s pass on the hand-driven clock.
        return sim.runUntil([this] { return !exchange.isRunning() && !sim.link.conversation().isBusy(); }, test::ClockMs{20000});
    }
    qsizetype received(const QByteArray &bytes) const { return sim.side.received.count(bytes); }
};

TEST_F(ConversationOnClockTest, SecondReadDuringTheFirstOnesGateSendsNothing)
{
    ASSERT_TRUE(sim.connect());
    // The second press arrives while the first read identifies the modem.
    const std::unique_ptr<ClockTimer> press = sim.side.clock.createTimer();
    // The timer belongs to the simulated clock, so the second press comes 300 ms into the first
    // read on each run, however fast the machine is.
    press->setSingleShot(true);
    QByteArray beforePress;
    press->onTimeout = [this, &beforePress] {
        // Keeps what had been received before the press, so the checks below can show that it came
        // at the intended stage.
        beforePress = sim.side.received;
        exchange.readParameters();
    };
    press->start(300);
    exchange.readParameters();
    ASSERT_TRUE(waitForEnd());
    // If the timer were still waiting, the second press would never have happened and the counts
    // below would prove nothing.
    ASSERT_FALSE(press->isActive());
    EXPECT_FALSE(beforePress.isEmpty());   // the gate had begun,
    EXPECT_FALSE(beforePress.contains("PAC S 0"));   // the batch had not
    // One occurrence of each of these three commands means that the refused read added neither an
    // identification, nor a batch opening, nor a parameter query.
    EXPECT_EQ(received("\x1bVER ##\r"), 1);
    EXPECT_EQ(received("\x1bPAC S 0\r"), 1);
    // The literal is split after the escape because A is a hexadecimal digit and would otherwise
    // be read as part of it.
    EXPECT_EQ(received("\x1b" "ANotch\r\r"), 1);
    EXPECT_EQ(table.rowCount(), 99);
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(sim.dialogs.boxes[0].kind, QStringLiteral("info"));
    EXPECT_TRUE(sim.dialogs.boxes[0].text.startsWith(QStringLiteral("The modem is busy (READ PARAMETERS).")));
}

struct Overlap
{
    void (ParameterExchange::*running)();
    void (ParameterExchange::*pressed)();
    // The name that the busy message must give: that of the job already running, not of the one
    // just pressed.
    const char *runningJob;
};

class OverlapOnClockTest : public ConversationOnClockTest, public ::testing::WithParamInterface<Overlap>
{
};

// Runs a job up to the middle of its batch, presses the other one and then lets the first finish.
TEST_P(OverlapOnClockTest, SecondBatchIsRefusedBeforeItSendsAnything)
{
    exchange.readParameters();   // rows to write
    ASSERT_TRUE(waitForEnd());
    // Forgets the first read, so the count of batch openings at the end covers the running job
    // alone.
    sim.side.received.clear();
    (exchange.*GetParam().running)();
    // Waits until the engine is at an answer, so that the press meets a batch in progress and not
    // the identification before it.
    ASSERT_TRUE(sim.runUntil([this] { return engine.state() == sclReadAns; }, test::ClockMs{5000}));
    const qint64 sentBefore = sim.link.txBytes();
    (exchange.*GetParam().pressed)();
    // The clock does not run between the two readings, so even a single byte sent by the refused
    // call would show.
    EXPECT_EQ(sim.link.txBytes(), sentBefore);
    ASSERT_EQ(sim.dialogs.texts(QStringLiteral("info")).size(), 1);
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("info"))[0].contains(QLatin1String(GetParam().runningJob)));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(received("\x1bPAC S 0\r"), 1);
    // The refused job must not leave a lock behind after the running one has released its own.
    EXPECT_FALSE(busy.isLocked());
}

INSTANTIATE_TEST_SUITE_P(Batches, OverlapOnClockTest,
                         ::testing::Values(Overlap{&ParameterExchange::readParameters, &ParameterExchange::writeParameters,
                                                   "READ PARAMETERS"},
                                           Overlap{&ParameterExchange::writeParameters, &ParameterExchange::readParameters,
                                                   "WRITE PARAMETERS"}));

TEST_F(ConversationOnClockTest, ClosingTheLinkDuringAReadEndsItThroughItsEndPath)
{
    exchange.readParameters();
    // The lock is taken within the call itself, before the clock moves.
    ASSERT_TRUE(busy.isLocked());
    ASSERT_TRUE(sim.runUntil([this] { return table.rowCount() >= 20; }, test::ClockMs{5000}));
    sim.link.conModemClick();   // "con modem" closes
    ASSERT_FALSE(sim.link.isModemOpen());
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(busy.isLocked());
    const int kept = table.rowCount();
    // Rows already read stay in the table after the link closes, and the read must have been cut
    // short for the messages below to apply.
    EXPECT_GE(kept, 20);
    EXPECT_LT(kept, 99);
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("0READ PARAMETERS: stopped after %1 values").arg(kept)));
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_FALSE(exchange.isRunning());
    // Values kept and commands waiting add up to 99; with 20 rows kept, the message names 79.
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("1The link closed while %1 commands were waiting.").arg(99 - kept)));

    // The next read connects again and reads everything.
    exchange.readParameters();
    ASSERT_TRUE(waitForEnd());
    // 99 and not more: the new read replaces the rows left by the stopped one.
    EXPECT_EQ(table.rowCount(), 99);
}

} // namespace
} // namespace z7
