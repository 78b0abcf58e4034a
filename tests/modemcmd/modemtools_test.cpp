/*
 * Tests the modem tools, the version report and the AES key transfer, together with their menu. A
 * fixture template runs the items either on the simulated modem with a hand-driven clock or over a
 * socket where nothing listens, and waits after each item until the link is free. Each item first
 * identifies the modem and then does its own work; the key job asks the operator in between. The
 * last group holds that question open on a scripted modem, to check what happens to the job, the
 * link and the clipboard while it waits.
 */
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemcmd/modemtools.h"
#include "modemcmd/modemtoolsmenu.h"
#include "support/jobs.h"
#include "support/scriptedpeerlink.h"
#include "support/simmodemonsocket.h"
#include "support/simmodemonclock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The modem tools on the simulated KR-330 reached through `Sim`: on the
// hand-driven clock, and over TCP where no modem answers.
template <class Sim>
class ModemToolsOn : public ::testing::Test
{
protected:
    using Ms = typename Sim::Ms;

    // Runs a menu item and waits until no job holds the modem any more.
    template <typename Item>
    void run(Item item)
    {
        (tools.*item)();
        // A job that has been refused or has already ended leaves the link free, so this returns
        // at once. The item must not be run this way while a test holds its own session, because
        // the link would stay busy for the whole limit. A failure here ends this helper and not
        // the calling test.
        ASSERT_TRUE(sim.runUntil([this] { return !sim.link.conversation().isBusy(); }, Ms{15000}));
    }

    // Must stay the first member: the two references below are taken from it during construction.
    Sim sim;
    ModemIdentifier &identifier = sim.modem.identifier();
    ModemTools &tools = sim.modem.tools();
};

using ModemToolsTest = ModemToolsOn<test::SimModemOnSocket>;
using ModemToolsOnClockTest = ModemToolsOn<test::SimModemOnClock>;

TEST_F(ModemToolsOnClockTest, VersionReportGoesToTheClipboardAndTheBox)
{
    run(&ModemTools::getModemVersion);   // the link was closed: this connects first
    EXPECT_TRUE(sim.link.isModemOpen());
    // The clipboard gets the bare report, while the box shows it with the note about the clipboard
    // added.
    const QString report =
        QStringLiteral("KR-330 found (bios:1.07 / firmware:2.16)\n\rSerial number: KR33012345\n\rBluetooth key: 48151623");
    EXPECT_EQ(sim.dialogs.clipboard, std::optional<QString>(report));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")),
              QStringList{report + QStringLiteral("\n\r\n\r(Info stored to clipboard!)")});
}

TEST_F(ModemToolsTest, NoModemNoJob)
{
    sim.link.setLanPort(1);
    run(&ModemTools::getModemVersion);
    run(&ModemTools::initialAesKey);
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")),
              (QStringList{QStringLiteral("Modem not detected!"), QStringLiteral("Modem not detected!")}));
    // The key item detects the modem before it asks anything, so without a modem there is no
    // question.
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("confirm")).isEmpty());
}

TEST_F(ModemToolsOnClockTest, EveryItemIsRefusedWhileAnotherJobHoldsTheModem)
{
    ASSERT_TRUE(sim.connect());
    ModemSession *other = sim.link.beginSession(QStringLiteral("WRITE PARAMETERS"));
    ASSERT_NE(other, nullptr);
    // A yes is kept ready, so that a question asked by mistake would go on to send something and
    // show up in the byte count.
    sim.dialogs.confirmAnswers = {true};
    // Called directly and not through run(), which would wait for the link that `other` keeps
    // busy.
    tools.getModemVersion();
    tools.initialAesKey();
    EXPECT_EQ(sim.link.txBytes(), 0);
    const QStringList infos = sim.dialogs.texts(QStringLiteral("info"));
    ASSERT_EQ(infos.size(), 2);
    for (const QString &info : infos)
        EXPECT_TRUE(info.startsWith(QStringLiteral("The modem is busy (WRITE PARAMETERS)."))) << info.toStdString();
    // The refused requests must not replace the name of the job that holds the link.
    EXPECT_EQ(sim.link.conversation().job(), QStringLiteral("WRITE PARAMETERS"));
    other->end();
}

TEST_F(ModemToolsOnClockTest, AesKeyIsSentTrimmedAndLeavesNoTrace)
{
    const QByteArray key = "00112233445566778899AABBCCDDEEFF";
    // Blanks, line ends and a tab surround the key, as copied text often has them. Just the 32
    // characters may go out.
    sim.dialogs.clipboard = QStringLiteral(" \r\n") + QString::fromLatin1(key) + QStringLiteral("\t \n");
    sim.dialogs.confirmAnswers = {true};
    ASSERT_EQ(test::detectModem(sim.modem, sim), true);
    const qsizetype before = sim.side.received.size();
    run(&ModemTools::initialAesKey);
    EXPECT_EQ(sim.simulated().aesKey(), key);
    // What follows the identification is the key job's own traffic. The search goes from the end
    // because a detection has already run above, and 12 is the length of the passkey query: ESC,
    // ten characters and CR.
    const QByteArray job = sim.side.received.mid(sim.side.received.lastIndexOf("\x1b" "BT PASSKEY\r") + 12);
    EXPECT_EQ(job, QByteArray("\x1b\r\x1b\r\x1b" "ST 0\r\x1b" "AESKEY ") + key + '\r');
    EXPECT_GT(sim.side.received.size(), before);
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("confirm")),
              QStringList{QStringLiteral("Please copy the AES key to the clipboard now!\n\rComplete the process?")});
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("info")).contains(QStringLiteral("AES Key initialised.")));
    // After the transfer the key must be gone from the clipboard, and it must not have reached the
    // log or the terminal. For the terminal the first eight characters are enough to fail, so a
    // part of the key counts too.
    EXPECT_FALSE(sim.dialogs.clipboard.has_value());
    EXPECT_FALSE(sim.log.lines().join(u'\n').contains(QString::fromLatin1(key)));
    EXPECT_FALSE(sim.terminal.contains(key.left(8)));
    EXPECT_FALSE(tools.aesKeyJob().isRunning());
}

// Three ways to send nothing: the operator says no, the clipboard holds blanks alone, or it holds
// no text at all. After a no the clipboard keeps its content, since the key was not used.
TEST_F(ModemToolsOnClockTest, DeclinedOrEmptyClipboardSendsNothing)
{
    sim.dialogs.clipboard = QStringLiteral("KEY");
    sim.dialogs.confirmAnswers = {false};
    run(&ModemTools::initialAesKey);
    EXPECT_FALSE(sim.side.received.contains("AESKEY"));
    EXPECT_EQ(sim.dialogs.clipboard, std::optional<QString>(QStringLiteral("KEY")));

    sim.dialogs.clipboard = QStringLiteral(" \r\n ");
    sim.dialogs.confirmAnswers = {true};
    run(&ModemTools::initialAesKey);
    sim.dialogs.clipboard.reset();
    sim.dialogs.confirmAnswers = {true};
    run(&ModemTools::initialAesKey);
    EXPECT_FALSE(sim.side.received.contains("AESKEY"));
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("info")).isEmpty());
    // Received text reaches the terminal again afterwards.
    emit sim.side.session.output("hello");   // the modem says it on its own
    EXPECT_TRUE(sim.runUntil([&] { return sim.terminal.endsWith("hello"); }, test::ClockMs{5000}));
}

TEST_F(ModemToolsOnClockTest, AesItemFollowsBit3OfTheIdentificationWord)
{
    ModemToolsMenu menu(tools, identifier);
    EXPECT_TRUE(menu.initialAesKeyAction()->isVisible());   // before the first identification
    // 0x07 has bit 3 clear and hides the item, 0x08 has it set and shows it again. The menu exists
    // throughout, so it has to follow each new identification.
    sim.simulated().identity.idWord = 0x07;
    test::detectModem(sim.modem, sim);
    EXPECT_FALSE(menu.initialAesKeyAction()->isVisible());
    sim.simulated().identity.idWord = 0x08;
    test::detectModem(sim.modem, sim);
    EXPECT_TRUE(menu.initialAesKeyAction()->isVisible());
    EXPECT_EQ(menu.getModemVersionAction()->text(), QStringLiteral("Get modem version..."));
    EXPECT_EQ(menu.downloadLogAction()->text(), QStringLiteral("Download modem log file..."));
    EXPECT_EQ(menu.openTraceFolderAction()->text(), QStringLiteral("Open trace folder"));
    // The menu does not open the folder itself but passes the request on by signal, once for each
    // trigger.
    QSignalSpy asked(&menu, &ModemToolsMenu::traceFolderRequested);
    menu.openTraceFolderAction()->trigger();
    EXPECT_EQ(asked.count(), 1);
}

// The AES key job on a scripted modem and a hand-driven clock.
class AesKeyTicksTest : public ::testing::Test
{
protected:
    AesKeyTicksTest()
    {
        net.dialogs.clipboard = QStringLiteral("00112233445566778899AABBCCDDEEFF");
        // Questions stay open until answerHeld() is called, which lets a test act while the
        // operator is still thinking.
        net.dialogs.holdQuestions = true;
    }

    // Starts the job and runs until the question is open.
    void startToTheQuestion()
    {
        // The gate runs first, so the question comes after the identification has been answered.
        // The scripted modem must therefore still be answering at this point.
        tools.initialAesKey();
        ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }, test::ClockMs{10000}));
    }
    // Everything written after the passkey query, the last line of the identification; 12 is that
    // query's length with ESC and CR. Call it after startToTheQuestion(), because without the
    // query in the output the cut would fall at an arbitrary place.
    QByteArray keyFrames() const
    {
        const QByteArray written = net.written();
        return written.mid(written.indexOf("\x1b" "BT PASSKEY\r") + 12);
    }

    test::ScriptedPeerLink net;
    ModemIdentifier &identifier = net.modem.identifier();
    ModemTools &tools = net.modem.tools();
};

TEST_F(AesKeyTicksTest, TheQuestionWaitsForTheOperatorAndTheAnswersAreForgotten)
{
    startToTheQuestion();
    // A whole minute passes without the job timing out or sending anything: the question has no
    // time limit of its own.
    net.advance(60000);   // the operator fetches the key meanwhile
    EXPECT_TRUE(tools.aesKeyJob().isRunning());
    EXPECT_TRUE(keyFrames().isEmpty());
    net.dialogs.answerHeld(true);
    ASSERT_TRUE(net.runUntil([this] { return !tools.aesKeyJob().isRunning(); }, test::ClockMs{2000}));
    EXPECT_EQ(keyFrames(), QByteArray("\x1b\r\x1b\r\x1bST 0\r\x1b" "AESKEY 00112233445566778899AABBCCDDEEFF\r"));
    EXPECT_TRUE(net.dialogs.texts(QStringLiteral("info")).contains(QStringLiteral("AES Key initialised.")));
    EXPECT_FALSE(net.dialogs.clipboard.has_value());
    EXPECT_TRUE(net.terminal.isEmpty());
    EXPECT_FALSE(net.link.conversation().isBusy());
}

TEST_F(AesKeyTicksTest, ASilentModemHoldsTheJobNoLongerThanASecond)
{
    startToTheQuestion();
    // The modem falls silent just now, since the identification before the question needed its
    // answers.
    net.scripted.answer = [](const QByteArray &) { return std::nullopt; };
    net.dialogs.answerHeld(true);
    // The job waits for answers no longer than aesAnswerWaitMs and then frees the link; 50 ms are
    // slack for the clock steps.
    ASSERT_TRUE(net.runUntil([this] { return !tools.aesKeyJob().isRunning(); }, test::ClockMs{AesKeyJob::aesAnswerWaitMs + 50}));
    EXPECT_FALSE(net.link.conversation().isBusy());
}

TEST_F(AesKeyTicksTest, ALinkLostWhileAskingEndsTheJobWithoutAByte)
{
    startToTheQuestion();
    net.peer->drop();
    // The job must end on the lost link while the question is still open, without waiting for the
    // operator.
    ASSERT_TRUE(net.runUntil([this] { return !tools.aesKeyJob().isRunning(); }, test::ClockMs{1000}));
    net.dialogs.answerHeld(true);   // too late: nothing happens
    EXPECT_TRUE(keyFrames().isEmpty());
    EXPECT_FALSE(net.dialogs.texts(QStringLiteral("info")).contains(QStringLiteral("AES Key initialised.")));
    // The key was never sent, so the clipboard still holds it for another attempt.
    EXPECT_EQ(net.dialogs.clipboard, std::optional<QString>(QStringLiteral("00112233445566778899AABBCCDDEEFF")));
}

TEST_F(AesKeyTicksTest, ASecondRequestIsRefusedWhileTheQuestionIsOpen)
{
    startToTheQuestion();
    const QByteArray before = net.written();
    // The first job holds the modem even while it only waits for the operator, so this request
    // gets the busy notice and leaves the open question alone.
    tools.initialAesKey();
    EXPECT_EQ(net.written(), before);
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")),
              QStringList{QStringLiteral("The modem is busy (AES KEY).\n\rPlease try again when it has finished.")});
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !tools.aesKeyJob().isRunning(); }, test::ClockMs{1000}));
    EXPECT_TRUE(keyFrames().isEmpty());
}

} // namespace
} // namespace z7
