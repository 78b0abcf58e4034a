// Every exit code of z7cli, the terminal, aes-key, convert and discover,
// in-process against simulated modems on TCP; aes-key and the terminal also
// on the pseudo-terminal at 115200 baud with latency and status lines, and a
// fleet with a serial modem among them, in real time and on the hand-driven
// clock.
#include "clifixture.h"

#include "cli/modemcommand.h"
#include "modemcmd/identmask.h"
#include "params/setfile.h"
#include "support/testmodem.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

#include <unistd.h>

namespace z7 {
namespace {

using test::CliRun;
using test::LinkKind;
using test::CliModemOnSocket;
using test::text;

// A TCP port on 127.0.0.1 where nobody listens.
quint16 closedPort()
{
    // With no port given, listen() takes any free one. The server is closed by its destructor on
    // return, so a later connect to that number is refused rather than left waiting.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// These are the link options alone, so a caller appends the command word behind them, as in
// lan(port) + {"identify"}.
QStringList lan(quint16 port)
{
    return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port)};
}

// One row of the failure table. setUp prepares the simulated modem and may be null. arguments is
// called after it and may also create files for the run, which is why it gets both objects.
// errorPart needs to be only a fragment of the error output.
struct ExitCodeCase
{
    const char *name;
    std::function<void(CliModemOnSocket &)> setUp;
    std::function<QStringList(CliModemOnSocket &, CliRun &)> arguments;
    int code;
    const char *errorPart;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExitCodeCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ExitCodeCase &c, std::ostream *out)
{
    *out << c.name;
}

// The link options are put in front for the caller. A case that wants no link, or a broken one,
// builds its list without this helper.
QStringList words(CliModemOnSocket &side, std::initializer_list<QString> list)
{
    return side.link(LinkKind::Lan) + QStringList(list);
}

// The codes group the failures by cause: 1 when the modem refuses or is not recognised, 2 for
// wrong usage, 3 when the link fails to open or drops, 4 when an answer does not come in time, 5
// for trouble with a file. A new case needs a name of letters and digits, since it becomes part of
// the test's name.
const ExitCodeCase exitCodeCases[] = {
    {"RefusedCommand", [](CliModemOnSocket &side) { side.modem().faults.refusedCommands = {"BKchr"}; },
     [](CliModemOnSocket &side, CliRun &) { return words(side, {QStringLiteral("read")}); }, 1, "ERROR message response"},
    {"UnknownModel", [](CliModemOnSocket &side) { side.modem().identity.modelLetter = 'Z'; },
     [](CliModemOnSocket &side, CliRun &) { return words(side, {QStringLiteral("identify")}); }, 1, "no known modem answered"},
    {"Usage", nullptr, [](CliModemOnSocket &side, CliRun &) { return words(side, {QStringLiteral("identify"), QStringLiteral("--store")}); },
     2, "--store does not go with identify"},
    {"NoLinkAnywhere", nullptr, [](CliModemOnSocket &, CliRun &) { return QStringList{QStringLiteral("identify")}; }, 2, "no link"},
    {"ClosedPort", nullptr, [](CliModemOnSocket &, CliRun &) { return lan(closedPort()) + QStringList{QStringLiteral("identify")}; }, 3,
     "the link could not be opened"},
    {"NoSerialDevice", nullptr,
     [](CliModemOnSocket &, CliRun &cli) {
         // Nothing creates this path, so opening the device fails. That gives the same code and
         // message as a refused TCP port.
         return QStringList{QStringLiteral("--serial"), cli.file(QStringLiteral("no-such-tty")), QStringLiteral("read")};
     },
     3, "the link could not be opened"},
    {"DroppedLink", [](CliModemOnSocket &side) { side.modem().faults.dropAfterCommands = 40; },
     [](CliModemOnSocket &side, CliRun &) { return words(side, {QStringLiteral("read")}); }, 3, "the link dropped"},
    {"SilentCommand", [](CliModemOnSocket &side) { side.modem().faults.silentCommands = {"BKchr"}; },
     [](CliModemOnSocket &side, CliRun &) { return words(side, {QStringLiteral("read")}); }, 4, "did not answer in time"},
    {"MissingSetFile", nullptr,
     [](CliModemOnSocket &side, CliRun &cli) { return words(side, {QStringLiteral("write"), cli.file(QStringLiteral("none.setk330"))}); },
     5, "none.setk330: Input Datei nicht gefunden"},
    {"UnwritableOutput", nullptr,
     [](CliModemOnSocket &side, CliRun &cli) {
         // The folders in between do not exist, so the output file cannot be created. The link
         // itself works, which keeps this apart from code 3.
         return words(side, {QStringLiteral("read"), QStringLiteral("--out"), cli.file(QStringLiteral("no/such/folder/x.csv"))});
     },
     5, "x.csv"},
    {"ImageOfAnotherModel", nullptr,
     [](CliModemOnSocket &side, CliRun &cli) {
         // The image is written here because its path is known only once the CliRun exists. The
         // file is present and readable, so code 5 also covers a file that is refused for what it
         // holds.
         test::writeFile(cli.file(QStringLiteral("image.km1")), test::firmwareImage(512, QDate(2025, 6, 1)));
         return words(side, {QStringLiteral("flash"), cli.file(QStringLiteral("image.km1"))});
     },
     5, "flash refused: the file"},
    {"MissingKeyFile", nullptr,
     [](CliModemOnSocket &side, CliRun &cli) {
         return words(side, {QStringLiteral("aes-key"), QStringLiteral("--from-file"), cli.file(QStringLiteral("none.key"))});
     },
     5, "cannot be read"},
};

class CliExitCodes : public ::testing::TestWithParam<ExitCodeCase>
{
};

TEST_P(CliExitCodes, EachFailureHasItsCode)
{
    CliModemOnSocket side;
    CliRun cli;
    // Calling an empty std::function throws std::bad_function_call, so the rows with a null setUp
    // have to be skipped. The faults must be set before the run, because the command meets them
    // while it talks to the modem.
    if (GetParam().setUp)
        GetParam().setUp(side);
    EXPECT_EQ(cli.run(GetParam().arguments(side, cli)), GetParam().code) << text(cli.errors());
    EXPECT_TRUE(cli.errors().contains(QLatin1String(GetParam().errorPart))) << text(cli.errors());
    // A failure may write to the error stream only. Whoever pipes the output onward then gets
    // nothing instead of a partial result.
    EXPECT_TRUE(cli.output().isEmpty()) << text(cli.output());
}

INSTANTIATE_TEST_SUITE_P(Cases, CliExitCodes, ::testing::ValuesIn(exitCodeCases),
                         [](const ::testing::TestParamInfo<ExitCodeCase> &p) { return std::string(p.param.name); });

// A modem that takes the connection and never says a word.
TEST(CliExitCode, ASilentModemIsATimeOut)
{
    // The port does listen, so the connection succeeds and the result is 4 for a missing answer.
    // With closedPort() the same command would end with 3.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    CliRun cli;
    EXPECT_EQ(cli.run(lan(mute.serverPort()) + QStringList{QStringLiteral("identify")}), 4) << text(cli.errors());
    EXPECT_TRUE(cli.events().contains(QStringLiteral("had not come"))) << text(cli.events());
}

// Another job holds the modem: the command is refused before it sends anything.
TEST(CliExitCode, ABusyModemRefusesTheCommand)
{
    // The station, console and command line are put together by hand here instead of through
    // CliRun, because a second job has to be started on the same station before the command is.
    CliModemOnSocket side;
    cli::LinkTarget target;
    target.kind = clLan;
    target.host = QStringLiteral("127.0.0.1");
    target.port = side.simulator.telnetPort();
    cli::ModemStation station(target, test::testModemSetup(), test::testDescriptions(), {});
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::ReadWrite);
    err.open(QIODevice::ReadWrite);
    cli::Console console(out, err, {}, true);
    cli::CommandLine line;
    line.command = cli::Command::Identify;
    bool detected = false;
    GateJob &other = station.modem.tools().versionJob();
    QObject::connect(&other, &GateJob::finished, [&detected](const JobResult &result) { detected = result.isDone(); });
    // This has to come before command->start(), so that the gate is already taken when the command
    // asks for it. The name passed here is the one the refusal must show to the user.
    ASSERT_TRUE(other.check(QStringLiteral("OTHER JOB")));
    const auto command = cli::createModemCommand(station, line, console);
    command->start();
    // waitFor lets the event loop run until the condition holds. The command reports its end
    // through isFinished(), so exitCode() is read only after that.
    ASSERT_TRUE(test::waitFor([&] { return command->isFinished(); }));
    EXPECT_EQ(command->exitCode(), cli::ExitCode::Interrupted);
    EXPECT_TRUE(QString::fromUtf8(err.data()).contains(QStringLiteral("OTHER JOB"))) << text(QString::fromUtf8(err.data()));
    // The job that held the modem must still reach its end, which shows that the refused command
    // did not disturb it.
    ASSERT_TRUE(test::waitFor([&] { return detected; }, 15000));
}

// aes-key and the terminal on both links of a modem on a line like a real one.
class CliOnSimulatedLine : public ::testing::TestWithParam<LinkKind>
{
protected:
    // Members are built before the constructor's body runs, although they are declared below it,
    // so the simulator exists when the latency and the status lines are set. It happens before any
    // test body opens a link.
    CliOnSimulatedLine() { test::putOnSimulatedLine(side.simulator, {.latencyMs = 30, .jitterMs = 5, .chatterIntervalMs = 100}); }
    CliModemOnSocket side;
    CliRun cli;
};

TEST_P(CliOnSimulatedLine, TheAesKeyGoesToTheModemAndNowhereElse)
{
    const QByteArray key = "00112233445566778899AABBCCDDEEFF";
    // The file ends with a line break, as a text editor would leave it, and the modem must hold
    // the 32 hex digits without it. The break therefore has to be stripped on the way.
    test::writeFile(cli.file(QStringLiteral("aes.key")), key + "\n");
    // This is a fatal check because the searches below would also pass after a failed run, where
    // the key might never have been read at all.
    ASSERT_EQ(cli.run(side.link(GetParam())
                      + QStringList{QStringLiteral("aes-key"), QStringLiteral("--from-file"), cli.file(QStringLiteral("aes.key"))}),
              0)
        << text(cli.errors());
    EXPECT_EQ(side.modem().aesKey(), key);
    // Output, errors and events are each searched for the key's text. A new message or log line
    // that echoes the command would fail here.
    for (const QString &where : {cli.output(), cli.errors(), cli.events()})
        EXPECT_FALSE(where.contains(QLatin1String(key))) << text(where);
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("AES Key initialised."))) << text(cli.errors());
}

// Piped input goes to the modem as it is; once it ends, the modem's answers
// come, then the command ends.
TEST_P(CliOnSimulatedLine, PipedInputReachesTheModemAndItsAnswersComeOut)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    cli.inFd = fds[0];
    // The bytes are ESC, the command text and a carriage return, 8 in all. The hex escape ends at
    // the V, which is no hex digit; a command starting with A to F would be swallowed into the
    // escape.
    const QByteArray typed = "\x1bVER ##\r";
    // Writing before anyone reads does not block, since 8 bytes fit in the pipe's buffer. The
    // write end is then closed before the run: a reader sees the end of input only when no write
    // end is open, and the terminal would otherwise wait on.
    ASSERT_EQ(::write(fds[1], typed.constData(), static_cast<size_t>(typed.size())), typed.size());
    ::close(fds[1]);
    EXPECT_EQ(cli.run(side.link(GetParam()) + QStringList{QStringLiteral("terminal")}), 0) << text(cli.errors());
    ::close(fds[0]);
    EXPECT_TRUE(cli.output().contains(QStringLiteral("#0:H#1:2.16"))) << text(cli.output());
}

INSTANTIATE_TEST_SUITE_P(Links, CliOnSimulatedLine, ::testing::Values(LinkKind::Lan, LinkKind::Serial), test::linkTestName);

TEST(CliConvert, SetFileToJsonToCsvAndBackIsTheSameFile)
{
    CliRun cli;
    // The second value holds a comma and quotes, the characters that CSV has to quote and JSON has
    // to escape. A format that loses one of them makes the last file differ from the first.
    const QList<ParameterRow> rows = {{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("9")},
                                      {QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"),
                                       QStringLiteral("N0CALL, \"x\"")}};
    const QString set = cli.file(QStringLiteral("a.setk330"));
    ASSERT_EQ(saveSetFile(rows, set, defaultSetFileSeed), QString());
    const QString json = cli.file(QStringLiteral("a.json"));
    const QString csv = cli.file(QStringLiteral("a.csv"));
    const QString back = cli.file(QStringLiteral("b.setk330"));
    ASSERT_EQ(cli.run({QStringLiteral("convert"), set, json}), 0) << text(cli.errors());
    // Nobody named a model: it comes from the extension .setk330 and is stored in the JSON. The
    // CSV step has no such field to check, and the last file states the model by its extension
    // again.
    EXPECT_EQ(QJsonDocument::fromJson(test::readFile(json)).object().value(QStringLiteral("model")).toString(), QStringLiteral("KR-330"));
    ASSERT_EQ(cli.run({QStringLiteral("convert"), json, csv}), 0) << text(cli.errors());
    ASSERT_EQ(cli.run({QStringLiteral("convert"), csv, back}), 0) << text(cli.errors());
    // The comparison is byte by byte, so the order of the rows and the encoding have to survive
    // all three conversions, not only the values.
    EXPECT_EQ(test::readFile(back), test::readFile(set));

    // A target named for another model than the source is wrong usage, as is a --model that
    // contradicts the JSON. A missing input file counts as a file error, so the last of these runs
    // gives 5 instead of 2.
    EXPECT_EQ(cli.run({QStringLiteral("convert"), set, cli.file(QStringLiteral("c.setk320"))}), 2);
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("named for the KR-320"))) << text(cli.errors());
    EXPECT_EQ(cli.run({QStringLiteral("convert"), json, csv, QStringLiteral("--model"), QStringLiteral("KR-320")}), 2);
    EXPECT_EQ(cli.run({QStringLiteral("convert"), cli.file(QStringLiteral("none.csv")), json}), 5);
}

// What a whole file would send needs no modem: no link, nothing sent.
TEST(CliWrite, ADryRunOfAWholeFilePrintsItsCommands)
{
    CliRun cli;
    const QList<ParameterRow> rows = {{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("9")},
                                      {QStringLiteral("BT"), QStringLiteral("MAC"), QStringLiteral("opt"), QStringLiteral("00:11")},
                                      {QStringLiteral(">"), QStringLiteral("OFFMessage"), QStringLiteral("opt"), QStringLiteral("gone")}};
    const QString set = cli.file(QStringLiteral("a.setk330"));
    ASSERT_EQ(saveSetFile(rows, set, defaultSetFileSeed), QString());
    // No link options are given. An identify without them ends with code 2, so the 0 here shows
    // that a dry run does not ask for a link.
    ASSERT_EQ(cli.run({QStringLiteral("write"), set, QStringLiteral("--dry-run")}), 0) << text(cli.errors());
    // Information is never written; a message goes in quotes, as the window sends it.
    EXPECT_EQ(cli.output(), QStringLiteral("BKchr 9\nOFFMessage \"gone\"\n"));
    EXPECT_TRUE(cli.eventFile.isEmpty());
}

TEST(CliDiscover, FindsTheModemThatAnswersAndTimesOutWithoutOne)
{
    CliModemOnSocket side;
    // Port 0 lets the system choose, so tests running side by side do not collide. The chosen port
    // is read back for --to, and --listen-port 0 does the same for the command's own socket.
    ASSERT_TRUE(side.simulator.startDiscovery(0));
    CliRun cli;
    const QString to = QStringLiteral("127.0.0.1:%1").arg(side.simulator.discovery().port());
    ASSERT_EQ(cli.run({QStringLiteral("discover"), QStringLiteral("--to"), to, QStringLiteral("--listen-port"), QStringLiteral("0"),
                       QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("--json")}),
              0)
        << text(cli.errors());
    const QJsonArray modems = QJsonDocument::fromJson(cli.out.data()).object().value(QStringLiteral("modems")).toArray();
    ASSERT_EQ(modems.size(), 1) << text(cli.output());
    // The port in the answer is the one to connect to later, the telnet port, and not the
    // discovery port the question was sent to.
    EXPECT_EQ(modems[0].toObject().value(QStringLiteral("port")).toInt(), side.simulator.telnetPort());
    EXPECT_EQ(modems[0].toObject().value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));

    // Nobody answers there, so the whole timeout passes and the code is 4. The value 0.3 also
    // shows that fractions are accepted.
    EXPECT_EQ(cli.run({QStringLiteral("discover"), QStringLiteral("--to"), QStringLiteral("127.0.0.1:%1").arg(closedPort()),
                       QStringLiteral("--listen-port"), QStringLiteral("0"), QStringLiteral("--timeout"), QStringLiteral("0.3")}),
              4);
    // The leading zero makes the address ambiguous, since C-style parsing reads 010 as octal 8. It
    // ends as a usage error, not as a search that times out.
    EXPECT_EQ(cli.run({QStringLiteral("discover"), QStringLiteral("--to"), QStringLiteral("010.0.0.1"), QStringLiteral("--listen-port"),
                       QStringLiteral("0")}),
              2);
}

TEST(CliTerminal, AClosedPortIsALinkError)
{
    CliRun cli;
    EXPECT_EQ(cli.run(lan(closedPort()) + QStringList{QStringLiteral("terminal")}), 3) << text(cli.errors());
}

TEST(CliTerminal, CtrlRightBracketEnds)
{
    CliModemOnSocket side;
    CliRun cli;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    cli.inFd = fds[0];
    bool typed = false;
    // The callback is called again and again during the run, so typed keeps the command from being
    // sent twice. Typing waits until the modem has its client. The write end stays open until the
    // run is over, so it is the key that ends the terminal and not the end of input.
    const int code = cli.run(side.link(LinkKind::Lan) + QStringList{QStringLiteral("terminal")}, [&](cli::CliApp &) {
        if (!typed && side.simulator.telnet().hasClient()) {
            typed = true;
            ASSERT_EQ(::write(fds[1], "\x1bSYS SERN\r", 10), 10);
        }
        if (typed && cli.output().contains(QStringLiteral("Serial number: KR33012345"))) {
            // Ctrl-] is 0x5D with the upper bits cleared, 0x1D. It is sent only once the answer is
            // in the output, because ending earlier could cut the answer off.
            ASSERT_EQ(::write(fds[1], "\x1d", 1), 1);
        }
    });
    ::close(fds[1]);
    ::close(fds[0]);
    EXPECT_EQ(code, 0) << text(cli.errors());
    EXPECT_TRUE(cli.output().contains(QStringLiteral("Serial number: KR33012345"))) << text(cli.output());
}

// Five modems, one of them dead: the others are read into files of their
// own, the summary names the dead one, the run ends with its code. `links`
// are the fleet file's addresses of site-0..2, the dead one and the bench.
void runFleetWithADeadModem(CliRun &cli, const QStringList &links)
{
    QString list = QStringLiteral("# the station\n");
    for (int i = 0; i < 3; ++i)
        list += QStringLiteral("%1 site-%2\n").arg(links[i]).arg(i);
    list += QStringLiteral("%1 dead\n").arg(links[3]);
    list += QStringLiteral("%1 bench\n").arg(links[4]);
    test::writeFile(cli.file(QStringLiteral("station.txt")), list.toUtf8());
    const QString outDir = cli.file(QStringLiteral("out"));
    QDir().mkpath(outDir);

    // Three jobs for five modems means that two have to wait for a free place, so the dead modem
    // must also give its place back.
    ASSERT_EQ(cli.run({QStringLiteral("fleet"), cli.file(QStringLiteral("station.txt")), QStringLiteral("read"),
                       QStringLiteral("--out-dir"), outDir, QStringLiteral("--jobs"), QStringLiteral("3")}),
              3)
        << text(cli.errors());
    const QStringList summary = cli.output().split(u'\n', Qt::SkipEmptyParts);
    // Six lines are the heading and one for each of the five modems, the dead one included.
    ASSERT_EQ(summary.size(), 6) << text(cli.output());
    EXPECT_TRUE(summary[0].startsWith(QStringLiteral("MODEM")));
    for (const char *name : {"site-0", "site-1", "site-2", "bench"}) {
        // The blank after the name is part of the pattern, so that a name matches only as a whole
        // word: site-1 would not find a site-10.
        const QStringList line = summary.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(name))));
        ASSERT_EQ(line.size(), 1) << name;
        EXPECT_TRUE(line[0].contains(QStringLiteral(" 0 done: "))) << text(line[0]);
    }
    const QStringList dead = summary.filter(QRegularExpression(QStringLiteral("^dead ")));
    ASSERT_EQ(dead.size(), 1);
    EXPECT_TRUE(dead[0].contains(QStringLiteral(" 3 link error"))) << text(dead[0]);

    // Sorting by name puts bench before site-0, which the indexes below rely on. There are four
    // files for five modems, because a modem that was not reached leaves none.
    const QStringList files = QDir(outDir).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 4) << text(files.join(u' '));
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("bench_KR33010003_2.16_"))) << text(files[0]);
    EXPECT_TRUE(files[1].startsWith(QStringLiteral("site-0_KR33010000_2.16_"))) << text(files[1]);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral(".txt")));
    EXPECT_TRUE(QString::fromUtf8(test::readFile(QDir(outDir).filePath(files[1]))).contains(QStringLiteral("BKchr")));
    for (const char *name : {"[site-0] IDENTIFY: KR-330", "[bench] READ PARAMETERS: 99 values read", "[dead] "})
        EXPECT_TRUE(cli.events().contains(QLatin1String(name))) << name;
}

// Over TCP and the pseudo-terminal in real time: several real links on one
// event loop.
TEST(CliFleet, AModemThatFailsNeverStopsTheOthers)
{
    // Each side is held by pointer, so that a growing vector moves only pointers while the
    // simulators, their sockets and their signal connections stay where they are.
    std::vector<std::unique_ptr<CliModemOnSocket>> sides;
    for (int i = 0; i < 4; ++i) {
        sides.push_back(std::make_unique<CliModemOnSocket>());
        sides.back()->modem().identity.serialNumber = "KR3301000" + QByteArray::number(i);
        test::putOnSimulatedLine(sides.back()->simulator, {.latencyMs = 5, .chatterIntervalMs = 200});
    }
    QStringList links;
    for (int i = 0; i < 3; ++i)
        links << QStringLiteral("127.0.0.1:%1").arg(sides[static_cast<size_t>(i)]->simulator.telnetPort());
    // The dead address comes fourth and the serial modem fifth, as the helper expects. That modem
    // is sides[3], so its file carries the serial number KR33010003.
    links << QStringLiteral("127.0.0.1:%1").arg(closedPort()) << QStringLiteral("serial:%1").arg(sides[3]->simulator.ptyPath());
    CliRun cli;
    runFleetWithADeadModem(cli, links);
}

// The same with the modems on the hand-driven clock, all at 115200 baud;
// nobody is at the dead one's address, so its connect is refused.
TEST(CliFleetOnClock, AModemThatFailsNeverStopsTheOthers)
{
    const QStringList modems = {QStringLiteral("127.0.0.1:7000"), QStringLiteral("127.0.0.1:7001"),
                                QStringLiteral("127.0.0.1:7002"), QStringLiteral("serial:/dev/ttySIM3")};
    test::CliFleetOnClock fleet;
    for (int i = 0; i < 4; ++i)
        fleet.add(modems[i], {.latencyMs = 5, .chatterIntervalMs = 200}).modem.identity.serialNumber =
            "KR3301000" + QByteArray::number(i);
    CliRun cli;
    // The simulated modems must be handed to the run before it starts, since their addresses are
    // reachable only through it.
    fleet.serve(cli);
    runFleetWithADeadModem(cli, modems.mid(0, 3) << QStringLiteral("127.0.0.1:7099") << modems[3]);
}

// Two lines that reach one modem, or names that give the same files, end
// the run before any link opens: a usage error.
TEST(CliFleetOnClock, ALineThatRepeatsAModemOrAnOutputNameIsRefusedBeforeAnythingRuns)
{
    test::CliFleetOnClock fleet;
    fleet.add(QStringLiteral("127.0.0.1:7000"), {});
    fleet.add(QStringLiteral("127.0.0.1:7001"), {});
    for (const char *list : {"127.0.0.1:7000 a\n127.0.0.1:7001 b\n127.0.0.1 c\n127.0.0.1:7000 d\n",
                             "127.0.0.1:7000 hf#1\n127.0.0.1:7001 hf_1\n"}) {
        SCOPED_TRACE(list);
        CliRun cli;
        fleet.serve(cli);
        test::writeFile(cli.file(QStringLiteral("station.txt")), list);
        EXPECT_EQ(cli.run({QStringLiteral("fleet"), cli.file(QStringLiteral("station.txt")), QStringLiteral("read"),
                           QStringLiteral("--out-dir"), cli.file(QString())}),
                  2);
        EXPECT_TRUE(cli.errors().contains(QStringLiteral("line "))) << text(cli.errors());
        EXPECT_TRUE(cli.output().isEmpty()) << text(cli.output());
        // The modems serve both lists, so bytes left by either run would show here. Empty buffers
        // prove that the check comes before the first connection.
        for (const auto &[address, modem] : fleet.modems)
            EXPECT_TRUE(modem->received.isEmpty()) << text(address);
    }
}

// A modem that reports a serial number of 300 characters still gets its file.
TEST(CliFleetOnClock, AVeryLongSerialNumberStillGivesAFile)
{
    test::CliFleetOnClock fleet;
    fleet.add(QStringLiteral("127.0.0.1:7000"), {}).modem.identity.serialNumber = QByteArray(300, 'S');
    CliRun cli;
    fleet.serve(cli);
    test::writeFile(cli.file(QStringLiteral("station.txt")), "127.0.0.1:7000 north\n");
    const QString outDir = cli.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outDir));
    ASSERT_EQ(cli.run({QStringLiteral("fleet"), cli.file(QStringLiteral("station.txt")), QStringLiteral("read"),
                       QStringLiteral("--out-dir"), outDir}),
              0)
        << text(cli.errors());
    const QStringList files = QDir(outDir).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // Only the first 64 of the 300 characters go into the name. Many file systems allow 255 bytes
    // for a name, so the full number could not be used.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("north_") + QString(64, u'S') + QStringLiteral("_2.16_"))) << text(files[0]);
    EXPECT_TRUE(QString::fromUtf8(test::readFile(QDir(outDir).filePath(files[0]))).contains(QStringLiteral("BKchr")));
}

} // namespace
} // namespace z7
