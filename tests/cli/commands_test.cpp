// Every modem command of z7cli, run in-process against the simulated modem
// at 115200 baud with latency and status lines between the answers: on the
// hand-driven clock over both links, and the log download and the flash
// also over TCP and over the modem's pseudo-terminal in real time.
#include "clifixture.h"

#include "core/modemtext.h"
#include "params/description.h"
#include "params/setfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QRegularExpression>

#include <type_traits>

namespace z7 {
namespace {

using test::CliModemOnClock;
using test::CliRun;
using test::LinkKind;
using test::CliModemOnSocket;
using test::text;

// Checks the commands end to end: a run's exit code, output, error text and event log are held
// against the simulated modem's own state and the bytes it received. The test bodies are members
// of a fixture template, so one body can run on a socket side or on a clock side, and short TEST_P
// wrappers call them. Within a test, the modem and the program folder last from run to run, so a
// later command meets what an earlier one wrote. Output and error text start empty in each run,
// whereas the received bytes pile up until a test clears them.
const sim::SimLine cliLine{.latencyMs = 30, .jitterMs = 5, .chatterIntervalMs = 100};

// Joins the differing settings into one line, so that a failed comparison names them all in its
// message.
std::string rowsText(const QStringList &values)
{
    return values.join(QStringLiteral(" | ")).toStdString();
}

// The commands against the modem of `Side`: CliModemOnSocket (real time) or
// CliModemOnClock (the hand-driven clock).
template <class Side>
class CliCommandsOn : public ::testing::TestWithParam<LinkKind>
{
protected:
    // The line is set up before the first run. Only the clock side has serve(), so the call sits
    // in an if constexpr that drops it for the socket side; a plain if would not compile there.
    // After serve(), cli holds callbacks that point into side.
    CliCommandsOn()
    {
        test::putOnSimulatedLine(side, cliLine);
        if constexpr (std::is_same_v<Side, CliModemOnClock>)
            side.serve(cli);
    }

    int run(QStringList arguments, const std::function<void(cli::CliApp &)> &during = {})
    {
        return cli.run(side.link(GetParam()) + arguments, during);
    }
    QString file(const char *name) const { return cli.file(QLatin1String(name)); }

    // The settings whose value in the rows is not the modem's, with both
    // (the information rows, which change by themselves as a clock does, left out).
    QStringList valuesNotInTheModem(const QList<ParameterRow> &rows)
    {
        QStringList differing;
        for (const ParameterRow &row : rows) {
            // Submenu and command are joined into the full command, the key under which both the
            // description index and the simulated modem look a setting up.
            const QByteArray command = toModem(rowKey(row.submenu, row.command));
            const TParaType type = descriptions.index.getParameterData(command).ptype;
            if (type == ptInf || type == ptNil)
                continue;
            // The simulated modem keeps its pass key with its identity.
            const QByteArray value = command == "BT PASSKEY" ? side.modem().identity.passKey : side.modem().value(command);
            // The comparison is made on the modem's bytes; the values are turned into text only
            // for the message.
            if (toModem(row.value) != value)
                differing.append(QStringLiteral("%1: %2 / %3").arg(fromModem(command), row.value, fromModem(value)));
        }
        return differing;
    }

    // The frames (ESC ... CR) the modem received, without their ESC and CR
    // (the gate's raw "AT" lines before the first one left out).
    QStringList framesReceived() const
    {
        // Splitting at ESC and dropping the first piece removes whatever came before the first
        // frame. "AT\r", ESC "Q\r", ESC "SAP\r" gives "Q" and "SAP". A piece with no CR yet (-1)
        // or with nothing before it (0) is left out, and so is anything after the CR.
        QStringList frames;
        for (const QByteArray &part : side.received.split('\x1b').mid(1)) {
            const qsizetype cr = part.indexOf('\r');
            if (cr > 0)
                frames.append(QString::fromLatin1(part.left(cr)));
        }
        return frames;
    }

    QString saveModemSettings(const char *name, const QHash<QString, QString> &changes);

    // The bodies use the ASSERT macros, which return from the body at once; a wrapper that did
    // more after the call would still go on.
    void identifyVersionAndReadInEveryFormat();
    void aSetFileTheWindowSavedWritesByteForByteAndStoresOnlyWithTheFlag();
    void diffTellsEqualFromDifferent();
    void writeOnlyChangedSendsExactlyTheRowsThatDiffer();
    void logAndFlash();
    void flashDryRunTellsTheDatesAndSendsNoneOfTheImage();
    void interruptedReadAndFlashLeaveTheModemUsable();

    // Declared before cli, so it is destroyed after it: on the clock, cli's callbacks point into
    // this object.
    Side side;
    CliRun cli;
    ParameterDescriptions descriptions;
};

// Identifies the modem in JSON and in plain text, then reads all settings twice, once into a set
// file and once as CSV. The set file is checked by loading it again and comparing each setting
// with the modem, not by its text.
template <class Side>
void CliCommandsOn<Side>::identifyVersionAndReadInEveryFormat()
{
    ASSERT_EQ(run({QStringLiteral("identify"), QStringLiteral("--json")}), 0) << text(cli.errors());
    // Output that is not valid JSON parses to an empty object, so anything else printed on
    // standard output makes the checks below fail.
    const QJsonObject identity = QJsonDocument::fromJson(cli.out.data()).object();
    EXPECT_EQ(identity.value(QStringLiteral("model")).toString(), QStringLiteral("KR-330"));
    EXPECT_EQ(identity.value(QStringLiteral("serial")).toString(), QStringLiteral("KR33012345"));
    EXPECT_EQ(identity.value(QStringLiteral("firmware")).toString(), QStringLiteral("2.16"));

    ASSERT_EQ(run({QStringLiteral("version")}), 0) << text(cli.errors());
    // Only the first two lines are fixed; the command may print more after them.
    EXPECT_TRUE(cli.output().startsWith(QStringLiteral("KR-330 found (bios:1.07 / firmware:2.16)\nSerial number: KR33012345\n")))
        << text(cli.output());

    const QString set = file("modem.setk330");
    ASSERT_EQ(run({QStringLiteral("read"), QStringLiteral("--out"), set}), 0) << text(cli.errors());
    // With --out the values go to the file alone, and standard output stays empty.
    EXPECT_TRUE(cli.output().isEmpty());
    // What read wrote loads in the window's set-file loader, with the modem's values.
    const SetFileLoad loaded = loadSetFile(set, defaultSetFileSeed);
    ASSERT_EQ(loaded.error, QString());
    ASSERT_EQ(loaded.rows.size(), 99);
    EXPECT_EQ(valuesNotInTheModem(loaded.rows), QStringList()) << rowsText(valuesNotInTheModem(loaded.rows));
    EXPECT_TRUE(cli.events().contains(QStringLiteral("IDENTIFY: KR-330 (bios 1.07 / firmware 2.16)"))) << text(cli.events());
    EXPECT_TRUE(cli.events().contains(QStringLiteral("READ PARAMETERS: 99 values read"))) << text(cli.events());
    EXPECT_TRUE(cli.eventFile.startsWith(cli.file(QStringLiteral("log/z7cli-")))) << text(cli.eventFile);

    ASSERT_EQ(run({QStringLiteral("read"), QStringLiteral("--format"), QStringLiteral("csv")}), 0) << text(cli.errors());
    const QStringList csv = cli.output().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The heading line and the 99 rows. The empty piece after the last line end is skipped and
    // does not count.
    ASSERT_EQ(csv.size(), 100);
    EXPECT_EQ(csv.front(), QStringLiteral("submenu,command,option,value"));
    EXPECT_TRUE(csv.contains(QStringLiteral(">,BKchr,opt,") + QString::fromLatin1(side.modem().value("BKchr"))));
}

// Takes a set file through its whole round: read as JSON, change two values, save, write. The
// modem keeps the value in use apart from the stored one, and the two writes, with and without
// --store, tell them apart.
template <class Side>
void CliCommandsOn<Side>::aSetFileTheWindowSavedWritesByteForByteAndStoresOnlyWithTheFlag()
{
    ASSERT_EQ(run({QStringLiteral("read"), QStringLiteral("--format"), QStringLiteral("json")}), 0) << text(cli.errors());
    QList<ParameterRow> rows;
    const QJsonArray parameters = QJsonDocument::fromJson(cli.out.data()).object().value(QStringLiteral("parameters")).toArray();
    for (const QJsonValue &value : parameters) {
        const QJsonObject o = value.toObject();
        rows.append({o.value(QStringLiteral("submenu")).toString(), o.value(QStringLiteral("command")).toString(),
                     o.value(QStringLiteral("option")).toString(), o.value(QStringLiteral("value")).toString()});
    }
    // With no rows the loops below would check nothing and the test would pass, so the count has
    // to hold first.
    ASSERT_EQ(rows.size(), 99);
    for (ParameterRow &row : rows) {
        if (row.command == QStringLiteral("BKchr"))
            row.value = QStringLiteral("9");
        // The submenu is compared too, so a MYcall row in any other submenu would keep the modem's
        // value.
        if (row.command == QStringLiteral("MYcall") && row.submenu == QStringLiteral(">"))
            row.value = QStringLiteral("DL1ABC");
    }
    // Saved by the window's own code.
    const QString set = file("window.setk330");
    ASSERT_EQ(saveSetFile(rows, set, defaultSetFileSeed), QString());

    ASSERT_EQ(run({QStringLiteral("write"), set, QStringLiteral("--store")}), 0) << text(cli.errors());
    for (const ParameterRow &row : rows) {
        const QByteArray command = toModem(rowKey(row.submenu, row.command));
        const TParaType type = descriptions.index.getParameterData(command).ptype;
        if (type == ptInf || type == ptNil)
            continue;
        EXPECT_EQ(side.modem().value(command), toModem(row.value)) << command.toStdString();
        EXPECT_EQ(side.modem().storedValue(command), toModem(row.value)) << command.toStdString();
    }
    EXPECT_TRUE(cli.events().contains(QStringLiteral("SAP: the modem stores its parameters"))) << text(cli.events());

    // Without --store the values are written, and the store is refused.
    for (ParameterRow &row : rows) {
        // 11 differs from the 9 stored by the first write, so the value in use and the stored one
        // can no longer be mistaken for each other.
        if (row.command == QStringLiteral("BKchr"))
            row.value = QStringLiteral("11");
    }
    ASSERT_EQ(saveSetFile(rows, set, defaultSetFileSeed), QString());
    side.received.clear();
    ASSERT_EQ(run({QStringLiteral("write"), set}), 0) << text(cli.errors());
    EXPECT_EQ(side.modem().value("BKchr"), QByteArray("11"));
    // Still the 9 of the first write: the second one changed only the value in use.
    EXPECT_EQ(side.modem().storedValue("BKchr"), QByteArray("9"));
    // The list is searched for a whole frame, not for part of one. The bytes were cleared before
    // this run, as the first write's SAP would be found otherwise.
    EXPECT_FALSE(framesReceived().contains(QStringLiteral("SAP")));
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("--store stores them"))) << text(cli.errors());
}

// The modem's settings as a set file holds them (the pass key is kept with
// the simulated modem's identity), saved by the window's code; `changes`
// replaces values first.
template <class Side>
QString CliCommandsOn<Side>::saveModemSettings(const char *name, const QHash<QString, QString> &changes)
{
    QList<ParameterRow> rows;
    // One row per command of this model, in the table's order, which is also the order of the rows
    // in the file.
    for (const QByteArray &command : commandsForModem(descriptions.table, kr330Model().type)) {
        const QString key = fromModem(command);
        const QByteArray value = command == "BT PASSKEY" ? side.modem().identity.passKey : side.modem().value(command);
        // The keys of `changes` are full commands. A key that matches no command changes nothing,
        // and the file then equals the modem's settings.
        rows.append({submenuText(key), commandText(key), QStringLiteral("opt"), changes.value(key, fromModem(value))});
    }
    const QString fileName = file(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(saveSetFile(rows, fileName, defaultSetFileSeed), QString());
    return fileName;
}

// The exit code carries the answer, 0 for equal and 1 for different, so a script can use it
// without reading the output.
template <class Side>
void CliCommandsOn<Side>::diffTellsEqualFromDifferent()
{
    const QString same = saveModemSettings("same.setk330", {});
    ASSERT_EQ(run({QStringLiteral("diff"), same}), 0) << text(cli.errors());
    EXPECT_EQ(cli.output(), QStringLiteral("The modem holds the file's settings.\n"));

    // The opposite of what the modem holds now, so this row differs whichever value the simulator
    // starts with.
    const QString notch = side.modem().value("ANotch") == "1" ? QStringLiteral("0") : QStringLiteral("1");
    const QString changed = saveModemSettings("changed.setk330", {{QStringLiteral("BKchr"), QStringLiteral("9")},
                                                                  {QStringLiteral("ANotch"), notch}});
    ASSERT_EQ(run({QStringLiteral("diff"), changed, QStringLiteral("--json")}), 1) << text(cli.errors());
    const QJsonObject diff = QJsonDocument::fromJson(cli.out.data()).object();
    EXPECT_FALSE(diff.value(QStringLiteral("equal")).toBool());
    QStringList differing;
    for (const QJsonValue &value : diff.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = value.toObject();
        const QString state = row.value(QStringLiteral("state")).toString();
        // Every state but these two counts as a difference, so an unexpected one also lands in the
        // list and fails the comparison.
        if (state != QStringLiteral("same") && state != QStringLiteral("read-only"))
            differing.append(QStringLiteral("%1: %2 -> %3 (%4)")
                                 .arg(row.value(QStringLiteral("command")).toString(), row.value(QStringLiteral("modem")).toString(),
                                      row.value(QStringLiteral("file")).toString(), state));
    }
    // The order counts as well: ANotch comes before BKchr. The old values are taken from the modem
    // after the diff, which must not have changed them.
    EXPECT_EQ(differing, (QStringList{QStringLiteral("ANotch: %1 -> %2 (differs)").arg(fromModem(side.modem().value("ANotch")), notch),
                                      QStringLiteral("BKchr: %1 -> 9 (differs)").arg(fromModem(side.modem().value("BKchr")))}));
}

// Goes from a dry run to a real write and then to a write with nothing left to do, all with the
// same file. Each step relies on the state the one before it left in the modem.
template <class Side>
void CliCommandsOn<Side>::writeOnlyChangedSendsExactlyTheRowsThatDiffer()
{
    const QString notch = side.modem().value("ANotch") == "1" ? QStringLiteral("0") : QStringLiteral("1");
    const QString changed = saveModemSettings("changed.setk330", {{QStringLiteral("BKchr"), QStringLiteral("9")},
                                                                  {QStringLiteral("ANotch"), notch}});

    // A dry run prints the two commands and sends none of them.
    ASSERT_EQ(run({QStringLiteral("write"), changed, QStringLiteral("--only-changed"), QStringLiteral("--dry-run")}), 0)
        << text(cli.errors());
    EXPECT_EQ(cli.output(), QStringLiteral("ANotch %1\nBKchr 9\n").arg(notch));
    // Shows that the dry run wrote nothing, and also that the modem did not hold 9 from the start,
    // without which the checks after the real write would prove little.
    EXPECT_NE(side.modem().value("BKchr"), QByteArray("9"));

    // The write reads first and then sends exactly the rows that differ.
    side.received.clear();
    ASSERT_EQ(run({QStringLiteral("write"), changed, QStringLiteral("--only-changed")}), 0) << text(cli.errors());
    // The frames that a run sends besides its writes: those of the connection and its preparation
    // here, and the reads added below.
    QStringList gateAndPreamble = {QStringLiteral("Q"), QStringLiteral("PT"), QStringLiteral("TERM 0"), QStringLiteral("ST 0"),
                                   QStringLiteral("VER ##"), QStringLiteral("SYS SERN"), QStringLiteral("BT PASSKEY"),
                                   QStringLiteral("T 0"), QStringLiteral("KVTC 0"), QStringLiteral("PAC S 0")};
    // A read is the bare command and a write has a value after it. "BKchr" is therefore filtered
    // out below, while "BKchr 9" stays.
    for (const QByteArray &command : commandsForModem(descriptions.table, kr330Model().type))
        gateAndPreamble.append(QString::fromLatin1(command));
    QStringList sent;
    for (const QString &frame : framesReceived()) {
        if (!gateAndPreamble.contains(frame))
            sent.append(frame);
    }
    // The whole list is compared, so a third row, a value sent twice or another order fails too.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("ANotch ") + notch, QStringLiteral("BKchr 9")}));
    EXPECT_EQ(side.modem().value("BKchr"), QByteArray("9"));

    // Nothing differs any more: nothing is written, nothing stored.
    side.received.clear();
    // Having nothing to write is a success, not an error: the exit code is 0 and the notice goes
    // to the error text.
    ASSERT_EQ(run({QStringLiteral("write"), changed, QStringLiteral("--only-changed"), QStringLiteral("--store")}), 0);
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("nothing to write"))) << text(cli.errors());
    EXPECT_FALSE(framesReceived().contains(QStringLiteral("BKchr 9")));
    EXPECT_FALSE(framesReceived().contains(QStringLiteral("SAP")));
}

// Downloads a log to standard output and to a file, then flashes a new image and an older one.
// This body also runs in real time, so its data is kept small.
template <class Side>
void CliCommandsOn<Side>::logAndFlash()
{
    QByteArray log;
    // 3172 bytes, which is 12 times 256 and 100 over, so the log does not end on a multiple of
    // 256. As 13 is odd, each 256 bytes in a row hold every byte value once, ESC, CR and zero
    // among them, and a download that treated any of them as text would show.
    for (int i = 0; i < 12 * 256 + 100; ++i)
        log.append(static_cast<char>(i * 13));
    side.modem().log = log;
    ASSERT_EQ(run({QStringLiteral("log")}), 0) << text(cli.errors());
    const QByteArray whole = cli.out.data();
    // The output may go on after the log's own bytes, so only its start is compared here. The file
    // below must match the whole output.
    EXPECT_EQ(whole.left(log.size()), log);
    EXPECT_TRUE(cli.events().contains(QStringLiteral("LOG DOWNLOAD: started"))) << text(cli.events());
    ASSERT_EQ(run({QStringLiteral("log"), QStringLiteral("--out"), file("modem.log")}), 0) << text(cli.errors());
    EXPECT_EQ(test::readFile(file("modem.log")), whole);

    const QByteArray image = test::firmwareImage(4096, QDate(2025, 6, 1));
    test::writeFile(file("new.kr3"), image);
    // No --yes-older is given, so the simulator's flash must not start with a date of 1 June 2025
    // or later.
    ASSERT_EQ(run({QStringLiteral("flash"), file("new.kr3")}), 0) << text(cli.errors());
    EXPECT_EQ(side.modem().flashedImage(), image);

    // An image that is not newer needs the flag; without it nothing is sent.
    side.modem().flash.date = QDate(2025, 6, 1);
    const QByteArray older = test::firmwareImage(4096, QDate(2024, 3, 1));
    test::writeFile(file("old.kr3"), older);
    // Exit code 2 is the refusal. The image flashed before must still be in the modem afterwards.
    ASSERT_EQ(run({QStringLiteral("flash"), file("old.kr3")}), 2) << text(cli.errors());
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("--yes-older"))) << text(cli.errors());
    EXPECT_EQ(side.modem().flashedImage(), image);
    ASSERT_EQ(run({QStringLiteral("flash"), file("old.kr3"), QStringLiteral("--yes-older")}), 0) << text(cli.errors());
    EXPECT_EQ(side.modem().flashedImage(), older);
}

// A dry run reads the flash's date and leaves the loader: whatever the
// dates, none of the image reaches the modem. After a real flash the flash
// carries the image's date.
template <class Side>
void CliCommandsOn<Side>::flashDryRunTellsTheDatesAndSendsNoneOfTheImage()
{
    side.modem().flash.date = QDate(2025, 6, 1);
    struct Case
    {
        const char *name;
        QDate date;
    };
    // A later, an equal and an earlier date than the flash's. Only the first could be flashed
    // without --yes-older, yet the dry run must end with 0 for all three.
    for (const Case &c : {Case{"newer.kr3", QDate(2025, 7, 1)}, Case{"same.kr3", QDate(2025, 6, 1)},
                          Case{"older.kr3", QDate(2024, 3, 1)}}) {
        SCOPED_TRACE(c.name);
        const QByteArray image = test::firmwareImage(4096, c.date);
        test::writeFile(file(c.name), image);
        side.received.clear();
        ASSERT_EQ(run({QStringLiteral("flash"), file(c.name), QStringLiteral("--dry-run"), QStringLiteral("--json")}), 0)
            << text(cli.errors());
        const QJsonObject result = QJsonDocument::fromJson(cli.out.data()).object();
        EXPECT_EQ(result.value(QStringLiteral("image_date")).toString(), c.date.toString(Qt::ISODate));
        EXPECT_EQ(result.value(QStringLiteral("flash_date")).toString(), QStringLiteral("2025-06-01"));
        // A missing key gives an undefined value, which is not equal to false, so this also checks
        // that the key is there.
        EXPECT_EQ(result.value(QStringLiteral("flashed")), QJsonValue(false));
        EXPECT_TRUE(side.modem().flashedImage().isEmpty());
        // A sample of 64 bytes from just behind the date in bytes 14-15. The received bytes are
        // cleared in each pass, so a match could come only from this run.
        EXPECT_FALSE(side.received.contains(image.mid(16, 64)));
        // An ordinary command works again, which shows that the dry run did not leave the modem in
        // its loader.
        ASSERT_EQ(run({QStringLiteral("identify")}), 0) << text(cli.errors());
    }

    ASSERT_EQ(run({QStringLiteral("flash"), file("newer.kr3"), QStringLiteral("--json")}), 0) << text(cli.errors());
    const QJsonObject flashed = QJsonDocument::fromJson(cli.out.data()).object();
    // The date found before the flash, not the image's: the result still says 1 June. The dry run
    // that follows reads 1 July from the modem.
    EXPECT_EQ(flashed.value(QStringLiteral("flash_date")).toString(), QStringLiteral("2025-06-01"));
    EXPECT_EQ(flashed.value(QStringLiteral("flashed")), QJsonValue(true));
    ASSERT_EQ(run({QStringLiteral("flash"), file("newer.kr3"), QStringLiteral("--dry-run")}), 0) << text(cli.errors());
    // The number of spaces between name and value is left open, so the column width can change
    // without breaking this.
    EXPECT_TRUE(cli.output().contains(QRegularExpression(QStringLiteral("flash_date +2025-07-01\n"))))
        << text(cli.output());
    EXPECT_TRUE(cli.output().contains(QRegularExpression(QStringLiteral("flashed +no\n")))) << text(cli.output());
}

// Ctrl-C ends a read and a flash through their end paths; the modem answers
// the next command.
template <class Side>
void CliCommandsOn<Side>::interruptedReadAndFlashLeaveTheModemUsable()
{
    // Shared with the lambda by reference. The lambda is called again and again while a run lasts,
    // and the error text keeps the 10% once it is there, so without the flag it would interrupt
    // over and over.
    bool interrupted = false;
    const auto interruptAtTenPercent = [this, &interrupted](cli::CliApp &app) {
        if (!interrupted && cli.errors().contains(QStringLiteral(" 10% ("))) {
            interrupted = true;
            app.interrupt();
        }
    };
    // Exit code 6 stands for an interrupted run. Nothing of the part already read may reach
    // standard output.
    ASSERT_EQ(run({QStringLiteral("read")}, interruptAtTenPercent), 6) << text(cli.errors());
    EXPECT_TRUE(cli.output().isEmpty());
    EXPECT_TRUE(cli.events().contains(QStringLiteral("READ PARAMETERS: stopped after"))) << text(cli.events());
    ASSERT_EQ(run({QStringLiteral("identify")}), 0) << text(cli.errors());

    // 48 KiB, so about 4900 bytes have gone at 10% and most of the image is still to come when the
    // interrupt arrives.
    const QByteArray image = test::firmwareImage(48 * 1024, QDate(2025, 6, 1));
    test::writeFile(file("big.kr3"), image);
    // Arms the interrupt again for the flash. The 10% of the read cannot set it off, as each run
    // starts with an empty error text.
    interrupted = false;
    ASSERT_EQ(run({QStringLiteral("flash"), file("big.kr3")}, interruptAtTenPercent), 6) << text(cli.errors());
    EXPECT_TRUE(cli.events().contains(QStringLiteral("FIRMWARE UPDATE: stopped after"))) << text(cli.events());
    EXPECT_NE(side.modem().flashedImage(), image);
    ASSERT_EQ(run({QStringLiteral("identify")}), 0) << text(cli.errors());
    // The same image goes through without --yes-older, so the flash that was broken off must not
    // have left the image's date in the modem.
    ASSERT_EQ(run({QStringLiteral("flash"), file("big.kr3")}), 0) << text(cli.errors());
    EXPECT_EQ(side.modem().flashedImage(), image);
}

using CliCommands = CliCommandsOn<CliModemOnSocket>;
using CliCommandsOnClock = CliCommandsOn<CliModemOnClock>;

// In real time: the log download and the flash, data both ways over TCP and
// over the pseudo-terminal.
Z7_TEST_P_REAL_AND_ON_CLOCK(CliCommands, CliCommandsOnClock, LogAndFlash, logAndFlash)

TEST_P(CliCommandsOnClock, IdentifyVersionAndReadInEveryFormat)
{
    // The wrapper only names the test for googletest. This suite runs on the hand-driven clock,
    // where the long reads need not be waited for.
    identifyVersionAndReadInEveryFormat();
}

TEST_P(CliCommandsOnClock, ASetFileTheWindowSavedWritesByteForByteAndStoresOnlyWithTheFlag)
{
    aSetFileTheWindowSavedWritesByteForByteAndStoresOnlyWithTheFlag();
}

TEST_P(CliCommandsOnClock, DiffTellsEqualFromDifferent)
{
    diffTellsEqualFromDifferent();
}

TEST_P(CliCommandsOnClock, WriteOnlyChangedSendsExactlyTheRowsThatDiffer)
{
    writeOnlyChangedSendsExactlyTheRowsThatDiffer();
}

TEST_P(CliCommandsOnClock, FlashDryRunTellsTheDatesAndSendsNoneOfTheImage)
{
    flashDryRunTellsTheDatesAndSendsNoneOfTheImage();
}

TEST_P(CliCommandsOnClock, InterruptedReadAndFlashLeaveTheModemUsable)
{
    interruptedReadAndFlashLeaveTheModemUsable();
}

// A TEST_P suite runs nothing until it is instantiated, so each of the two needs its own line;
// every test then runs once per kind of link.
INSTANTIATE_TEST_SUITE_P(Links, CliCommands, ::testing::Values(LinkKind::Lan, LinkKind::Serial), test::linkTestName);
INSTANTIATE_TEST_SUITE_P(Links, CliCommandsOnClock, ::testing::Values(LinkKind::Lan, LinkKind::Serial),
                         test::linkTestName);

} // namespace
} // namespace z7
