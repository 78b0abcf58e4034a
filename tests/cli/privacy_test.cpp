// What z7cli leaves on the disk and on standard error: its log folder and
// files are the owner's only, no pass key reaches an event line, an error
// line or standard error, and text from the modem reaches the event file
// with its control bytes made visible.
#include "clifixture.h"

#include "cli/eventfile.h"
#include "cli/rowfiles.h"
#include "params/setfile.h"

#include <QDir>

namespace z7 {
namespace {

using test::CliRun;
using test::CliModemOnClock;
using test::LinkKind;
using test::text;

class CliPrivacy : public ::testing::Test
{
protected:
    CliPrivacy() { side.serve(cli); }

    int run(const QStringList &arguments) { return cli.run(side.link(LinkKind::Lan) + arguments); }

    // The control characters of a text other than its line ends.
    static QString controlsIn(const QString &text)
    {
        QString found;
        for (const QChar c : text) {
            if ((c.unicode() < 0x20 && c != u'\n') || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                found += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
        return found;
    }

    CliModemOnClock side;
    CliRun cli;
};

TEST_F(CliPrivacy, TheLogFolderAndTheEventFileAreTheOwnersOnly)
{
    ASSERT_EQ(run({QStringLiteral("identify")}), 0) << text(cli.errors());
    ASSERT_FALSE(cli.eventFile.isEmpty());
    EXPECT_EQ(test::fileMode(cli.file(QStringLiteral("log"))), 0700U);
    EXPECT_EQ(test::fileMode(cli.eventFile), 0600U);

    // What read writes holds the pass key: only its owner may read it.
    for (const char *name : {"modem.setk330", "modem.json", "modem.csv"}) {
        const QString out = cli.file(QLatin1String(name));
        ASSERT_EQ(run({QStringLiteral("read"), QStringLiteral("--out"), out}), 0) << text(cli.errors());
        EXPECT_EQ(test::fileMode(out), 0600U) << name;
    }
}

// The modem refuses a pass key: the error line names the command, and no
// line shows the key.
TEST_F(CliPrivacy, APassKeyTheModemRefusesIsMaskedInEveryLine)
{
    side.modem().faults.refusedCommands = {"BT PASSKEY 73914682"};
    const QString rows = cli.file(QStringLiteral("key.json"));
    ASSERT_EQ(cli::writeRowsFile(rows, {{QStringLiteral("BT"), QStringLiteral("PASSKEY"), QStringLiteral("opt"), QStringLiteral("73914682")}},
                                 &kr330Model(), defaultSetFileSeed),
              QString());
    EXPECT_NE(run({QStringLiteral("write"), rows}), 0);
    ASSERT_TRUE(side.received.contains("BT PASSKEY 73914682"));   // it was sent: the modem refused it
    const QString errors = cli.errors();
    const QString events = cli.events();
    EXPECT_TRUE(errors.contains(QStringLiteral("BT PASSKEY <masked>"))) << text(errors);
    EXPECT_TRUE(events.contains(QStringLiteral("BT PASSKEY <masked>"))) << text(events);
    EXPECT_FALSE(errors.contains(QStringLiteral("73914682"))) << text(errors);
    EXPECT_FALSE(events.contains(QStringLiteral("73914682"))) << text(events);
}

// Firmware and BIOS texts come from the modem: in the event file a terminal
// shows their control bytes, it does not obey them.
TEST_F(CliPrivacy, TheModemsTextsReachTheEventFileWithTheirControlBytesVisible)
{
    side.modem().identity.firmware = "2.16\x1b[2J\x1b]0;owned\x07";
    side.modem().identity.bios = "1.07\x08\x08\x08" "9.99";
    ASSERT_EQ(run({QStringLiteral("identify")}), 0) << text(cli.errors());
    const QString events = cli.events();
    EXPECT_TRUE(events.contains(QStringLiteral("IDENTIFY: KR-330 (bios 1.07\\x08\\x08\\x089.99 / firmware 2.16\\x1b[2J\\x1b]0;owned\\x07)")))
        << text(events);
    EXPECT_EQ(controlsIn(events), QString()) << text(events);
}

TEST(EventFile, MakesEveryControlCharacterVisibleAndKeepsMessagesOfSeveralLinesTogether)
{
    QTemporaryDir dir;
    cli::EventFile file(dir.filePath(QStringLiteral("log")), nullptr);
    file.add(QStringLiteral("114:02:09:005 ERROR message response from modem!\r\rCMD send:'X\x1b[31m'"), QStringLiteral("north"));
    file.add(QStringLiteral("014:02:09:006 text\x9b" "2J\u202Eafter"));
    const QStringList lines = QString::fromUtf8(test::readFile(file.fileName())).split(u'\n');
    EXPECT_EQ(lines, (QStringList{QStringLiteral("114:02:09:005 [north] ERROR message response from modem!"),
                                  QStringLiteral("    CMD send:'X\\x1b[31m'"),
                                  QStringLiteral("014:02:09:006 text\\x9b2J\\u202eafter"), QString()}));
    EXPECT_EQ(test::fileMode(dir.filePath(QStringLiteral("log"))), 0700U);
    EXPECT_EQ(test::fileMode(file.fileName()), 0600U);
}

} // namespace
} // namespace z7
