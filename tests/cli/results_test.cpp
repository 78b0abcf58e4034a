// How z7cli says a job ended: from the job's own result, read from the
// modem's answer to the command that decides it (SAP, AESKEY, each setting,
// the log's last block); with the window's policies (the backup before a
// change, the set file's model); and every result it writes checked.
#include "clifixture.h"

#include "cli/rowfiles.h"
#include "core/modeltable.h"
#include "core/modemtext.h"
#include "params/description.h"
#include "params/setfile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace z7 {
namespace {

using test::CliModemOnClock;
using test::CliRun;
using test::LinkKind;
using test::text;

const QByteArray aesKey = "00112233445566778899AABBCCDDEEFF";

class CliResults : public ::testing::TestWithParam<LinkKind>
{
protected:
    CliResults()
    {
        test::putOnSimulatedLine(side, {.latencyMs = 20, .jitterMs = 5});
        side.serve(cli);
    }

    int run(QStringList arguments) { return cli.run(side.link(GetParam()) + arguments); }
    QString file(const char *name) const { return cli.file(QLatin1String(name)); }

    // The modem's own settings for `modelType` as a set file named `name`,
    // with BKchr changed so that a write has something to send.
    QString setFile(const char *name, quint8 modelType)
    {
        QList<ParameterRow> rows;
        for (const QByteArray &command : commandsForModem(test::testDescriptions().table, modelType)) {
            const QString key = fromModem(command);
            QString value = fromModem(command == "BT PASSKEY" ? side.modem().identity.passKey : side.modem().value(command));
            if (command == "BKchr")
                value = QStringLiteral("9");
            rows.append({submenuText(key), commandText(key), QStringLiteral("opt"), value});
        }
        EXPECT_EQ(saveSetFile(rows, file(name), defaultSetFileSeed), QString());
        return file(name);
    }

    // The frames the modem received that set a value (ESC, a command with
    // its value, CR): none of the gate, the preamble or a read.
    QStringList settingsSent() const
    {
        static const QStringList modeFrames = {QStringLiteral("TERM 0"), QStringLiteral("ST 0"), QStringLiteral("VER ##"),
                                               QStringLiteral("SYS SERN"), QStringLiteral("BT PASSKEY"), QStringLiteral("T 0"),
                                               QStringLiteral("KVTC 0"), QStringLiteral("PAC S 0")};
        QStringList reads;
        for (const quint8 model : {quint8{8}, quint8{9}, quint8{10}}) {
            for (const QByteArray &command : commandsForModem(test::testDescriptions().table, model))
                reads.append(QString::fromLatin1(command));
        }
        QStringList sent;
        for (const QByteArray &part : side.received.split('\x1b').mid(1)) {
            const QString frame = QString::fromLatin1(part.left(part.indexOf('\r')));
            if (frame.contains(u' ') && !modeFrames.contains(frame) && !reads.contains(frame))
                sent.append(frame);
        }
        return sent;
    }

    QStringList backups() const
    {
        return QDir(cli.file(QStringLiteral("settings/backup"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    CliModemOnClock side;
    CliRun cli;
};

struct StoreCase
{
    const char *name;
    bool silent;   // SAP gets no answer at all; otherwise an error
    int code;
    const char *says;
};

// The settings are written either way; whether they are stored is the
// modem's answer to SAP.
TEST_P(CliResults, AWriteIsStoredOnlyWhenTheModemAnswersSapWithoutAnError)
{
    for (const StoreCase &c : {StoreCase{"Refused", false, 1, "the modem did not store the settings"},
                               StoreCase{"Silent", true, 4, "did not answer SAP"}}) {
        SCOPED_TRACE(c.name);
        side.modem().faults = {};
        if (c.silent)
            side.modem().faults.silentCommands = {"SAP"};
        else
            side.modem().faults.refusedCommands = {"SAP"};
        const QString set = setFile("club.setk330", 8);
        EXPECT_EQ(run({QStringLiteral("write"), set, QStringLiteral("--store")}), c.code) << text(cli.errors());
        EXPECT_TRUE(cli.errors().contains(QLatin1String(c.says))) << text(cli.errors());
        EXPECT_EQ(side.modem().value("BKchr"), QByteArray("9"));
        EXPECT_NE(side.modem().storedValue("BKchr"), QByteArray("9"));
    }
    side.modem().faults = {};
    ASSERT_EQ(run({QStringLiteral("write"), file("club.setk330"), QStringLiteral("--store"), QStringLiteral("--json")}), 0)
        << text(cli.errors());
    EXPECT_EQ(side.modem().storedValue("BKchr"), QByteArray("9"));
    const QJsonObject result = QJsonDocument::fromJson(cli.out.data()).object();
    EXPECT_EQ(result.value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    EXPECT_TRUE(result.value(QStringLiteral("stored")).toBool());
    EXPECT_GT(result.value(QStringLiteral("values_written")).toInt(), 90);
}

// A value the modem refuses is named; the rest are written.
TEST_P(CliResults, ASettingTheModemRefusesIsNamedAndTheWriteFails)
{
    side.modem().faults.refusedCommands = {"BKchr 9"};
    EXPECT_EQ(run({QStringLiteral("write"), setFile("club.setk330", 8), QStringLiteral("--json")}), 1) << text(cli.errors());
    const QJsonObject result = QJsonDocument::fromJson(cli.out.data()).object();
    EXPECT_EQ(result.value(QStringLiteral("cause")).toString(), QStringLiteral("modem refused"));
    EXPECT_EQ(result.value(QStringLiteral("values_refused")).toVariant().toStringList(), QStringList{QStringLiteral("BKchr")});
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("the modem refused 1 of the settings: BKchr"))) << text(cli.errors());
    EXPECT_FALSE(cli.errors().contains(QStringLiteral("--store"))) << text(cli.errors());
}

TEST_P(CliResults, ASetFileOfAnotherModelIsRefusedAndNothingIsSent)
{
    const QString kr310 = setFile("club.setk310", 10);
    EXPECT_EQ(run({QStringLiteral("write"), kr310, QStringLiteral("--store")}), 1) << text(cli.errors());
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("These parameters are for a KR-310, but the connected modem is a KR-330")))
        << text(cli.errors());
    EXPECT_EQ(settingsSent(), QStringList());
    EXPECT_NE(side.modem().value("BKchr"), QByteArray("9"));
}

// A file with one hostile row among good ones, in each format z7cli reads:
// refused whole before the first setting, the row named. A set file cannot
// hold some of the rows at all (a line break, a character above 0xFF);
// those cases go through JSON and CSV only. (A set file drops control
// characters at a value's ends when it is saved, so the ones here sit inside.)
TEST_P(CliResults, AFileWithAHostileRowIsRefusedWholeInEveryFormat)
{
    struct Hostile
    {
        const char *name;
        QString key;
        QString value;
    };
    const Hostile rows[] = {
        {"Esc", QStringLiteral("MYcall"), QStringLiteral("DL1\x1bSAP")},
        {"Cr", QStringLiteral("MYcall"), QStringLiteral("DL1ABC\rUPDATE")},
        {"Lf", QStringLiteral("PACket APRS COmment"), QStringLiteral("one\nAESKEY 00")},
        {"Backspace", QStringLiteral("MYcall"), QStringLiteral("DL1\b\bABC")},
        {"Nul", QStringLiteral("PACket APRS STatus"), QString(QStringLiteral("QRV")).append(QChar(0)).append(u'x')},
        {"CWithCaron", QStringLiteral("PACket APRS COmment"), QStringLiteral("Dob\u010D")},
        {"EWithCaron", QStringLiteral("MYcall"), QStringLiteral("\u011BDL1")},
        {"QuoteInAQuotedValue", QStringLiteral("OFFMessage"), QStringLiteral("bye\" SAP \"")},
        {"OutOfRange", QStringLiteral("ADECoder Delay"), QStringLiteral("301")},
        {"NoSuchChoice", QStringLiteral("PACket APRS"), QStringLiteral("3")},
        {"TooLong", QStringLiteral("OFFMessage"), QString(21, u'x')},
        {"PrefixOfACommand", QStringLiteral("PACket APR"), QStringLiteral("1")},
        {"UnknownCommand", QStringLiteral("NOSUCH"), QStringLiteral("1")},
    };
    const auto row = [](const QString &key, const QString &value) {
        return ParameterRow{submenuText(key), commandText(key), QStringLiteral("opt"), value};
    };
    int setFilesWritten = 0;
    for (const char *format : {"setk330", "json", "csv"}) {
        for (const Hostile &hostile : rows) {
            SCOPED_TRACE(std::string(format) + " " + hostile.name);
            const QString name = file("hostile.") + QLatin1String(format);
            const QString notWritten = cli::writeRowsFile(
                name, {row(QStringLiteral("BKchr"), QStringLiteral("9")), row(hostile.key, hostile.value), row(QStringLiteral("Listen"), QStringLiteral("1"))},
                &kr330Model(), defaultSetFileSeed);
            if (!notWritten.isEmpty()) {
                EXPECT_EQ(QLatin1String(format), QLatin1String("setk330")) << notWritten.toStdString();
                continue;
            }
            setFilesWritten += QLatin1String(format) == QLatin1String("setk330");
            side.received.clear();
            EXPECT_EQ(run({QStringLiteral("write"), name, QStringLiteral("--store")}), 1) << text(cli.errors());
            EXPECT_TRUE(cli.errors().contains(QStringLiteral("1 row cannot be written, so none of the parameters was sent")))
                << text(cli.errors());
            EXPECT_EQ(settingsSent(), QStringList());
            EXPECT_FALSE(side.received.contains("SAP\r"));
        }
    }
    EXPECT_GE(setFilesWritten, 6);   // the rows a set file can hold went that way too
    EXPECT_NE(side.modem().value("BKchr"), QByteArray("9"));
}

TEST_P(CliResults, AWriteAndAFlashLeaveABackupFirst)
{
    const QByteArray before = side.modem().value("BKchr");
    ASSERT_EQ(run({QStringLiteral("write"), setFile("club.setk330", 8)}), 0) << text(cli.errors());
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(backups().front().startsWith(QStringLiteral("KR-330_KR33012345_2.16_"))) << text(backups().front());
    // The backup holds the settings before the write.
    const SetFileLoad saved = loadSetFile(cli.file(QStringLiteral("settings/backup/")) + backups().front(), defaultSetFileSeed);
    ASSERT_EQ(saved.error, QString());
    for (const ParameterRow &row : saved.rows) {
        if (row.command == QStringLiteral("BKchr")) {
            EXPECT_EQ(toModem(row.value), before);
        }
    }
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("backup: ") + cli.file(QStringLiteral("settings/backup/")))) << text(cli.errors());

    test::writeFile(file("new.kr3"), test::firmwareImage(2048, QDate(2025, 6, 1)));
    ASSERT_EQ(run({QStringLiteral("flash"), file("new.kr3")}), 0) << text(cli.errors());
    EXPECT_EQ(backups().size(), 2);

    // Asked not to, it makes none and says so.
    ASSERT_EQ(run({QStringLiteral("write"), file("club.setk330"), QStringLiteral("--no-backup")}), 0) << text(cli.errors());
    EXPECT_EQ(backups().size(), 2);
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("no backup"))) << text(cli.errors());
}

struct AesCase
{
    const char *name;
    std::function<void(sim::SimFaults &)> fault;
    int code;
    const char *says;
};

// The key counts as initialised only when the modem answered it without an
// error; a link lost after it went out is a failure, not a success.
TEST_P(CliResults, TheAesKeyIsDoneOnlyWhenTheModemTookIt)
{
    const AesCase cases[] = {
        {"Refused", [](sim::SimFaults &f) { f.refusedCommands = {"AESKEY " + aesKey}; }, 1, "the modem refused the key"},
        {"Silent", [](sim::SimFaults &f) { f.silentCommands = {"AESKEY " + aesKey}; }, 4, "did not answer the key"},
        {"LinkLostAfterTheKey", [](sim::SimFaults &f) { f.droppingCommands = {"AESKEY " + aesKey}; }, 3,
         "the link closed after the key went out"},
    };
    test::writeFile(file("aes.key"), aesKey + "\n");
    for (const AesCase &c : cases) {
        SCOPED_TRACE(c.name);
        side.modem().faults = {};
        c.fault(side.modem().faults);
        EXPECT_EQ(run({QStringLiteral("aes-key"), QStringLiteral("--from-file"), file("aes.key")}), c.code) << text(cli.errors());
        EXPECT_TRUE(cli.errors().contains(QLatin1String(c.says))) << text(cli.errors());
        EXPECT_FALSE(cli.errors().contains(QStringLiteral("initialised."))) << text(cli.errors());
        for (const QString &where : {cli.output(), cli.errors(), cli.events()})
            EXPECT_FALSE(where.contains(QLatin1String(aesKey))) << text(where);
    }
}

// A modem that falls silent before the last block it announced: what came
// is saved and named as partial, and the command does not end done.
TEST_P(CliResults, ALogCutShortIsSavedAsPartialAndFails)
{
    QByteArray log;
    for (int i = 0; i < 6 * 256; ++i)
        log.append(static_cast<char>('A' + i % 26));
    side.modem().log = log;
    side.modem().faults.logSilentAfterBlocks = 4;
    EXPECT_EQ(run({QStringLiteral("log"), QStringLiteral("--out"), file("modem.log"), QStringLiteral("--json")}), 4)
        << text(cli.errors());
    EXPECT_EQ(test::readFile(file("modem.log")), log.left(4 * 256));
    EXPECT_TRUE(cli.errors().contains(QStringLiteral("log: partial: the modem sent 4 of 6 blocks"))) << text(cli.errors());
    const QJsonObject result = QJsonDocument::fromJson(cli.out.data()).object();
    EXPECT_TRUE(result.value(QStringLiteral("partial")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("bytes_saved")).toInt(), 4 * 256);
    EXPECT_EQ(result.value(QStringLiteral("file")).toString(), file("modem.log"));
}

INSTANTIATE_TEST_SUITE_P(Links, CliResults, ::testing::Values(LinkKind::Lan, LinkKind::Serial), test::linkTestName);

// A fleet leaves a backup per modem before it writes.
TEST(CliFleetResults, AFleetWriteAndFlashLeaveABackupPerModem)
{
    test::CliFleetOnClock fleet;
    CliRun cli;
    const QStringList modems = {QStringLiteral("127.0.0.1:7001"), QStringLiteral("127.0.0.1:7002")};
    QString list;
    for (int i = 0; i < modems.size(); ++i) {
        fleet.add(modems[i], {.latencyMs = 5}).modem.identity.serialNumber = QByteArray("KR3300000") + QByteArray::number(i);
        list += modems[i] + QStringLiteral(" site-%1\n").arg(i);
    }
    fleet.serve(cli);
    test::writeFile(cli.file(QStringLiteral("station.txt")), list.toUtf8());
    QList<ParameterRow> rows = {{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("9")}};
    ASSERT_EQ(saveSetFile(rows, cli.file(QStringLiteral("one.setk330")), defaultSetFileSeed), QString());
    ASSERT_EQ(cli.run({QStringLiteral("fleet"), cli.file(QStringLiteral("station.txt")), QStringLiteral("write"),
                       cli.file(QStringLiteral("one.setk330"))}),
              0)
        << text(cli.errors());
    QStringList backups = QDir(cli.file(QStringLiteral("settings/backup"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 2) << text(backups.join(u' '));
    EXPECT_TRUE(backups[0].startsWith(QStringLiteral("KR-330_KR33000000_"))) << text(backups[0]);
    EXPECT_TRUE(backups[1].startsWith(QStringLiteral("KR-330_KR33000001_"))) << text(backups[1]);
    for (const auto &[address, modem] : fleet.modems)
        EXPECT_EQ(modem->modem.value("BKchr"), QByteArray("9")) << text(address);

    // Both flashed at once from one image file, each with its backup first.
    const QByteArray image = test::firmwareImage(2048, QDate(2025, 6, 1));
    test::writeFile(cli.file(QStringLiteral("new.kr3")), image);
    ASSERT_EQ(cli.run({QStringLiteral("fleet"), cli.file(QStringLiteral("station.txt")), QStringLiteral("flash"),
                       cli.file(QStringLiteral("new.kr3")), QStringLiteral("--jobs"), QStringLiteral("2")}),
              0)
        << text(cli.errors());
    for (const auto &[address, modem] : fleet.modems)
        EXPECT_TRUE(modem->modem.flashedImage() == image) << text(address);
    backups = QDir(cli.file(QStringLiteral("settings/backup"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(backups.size(), 4) << text(backups.join(u' '));
}

// Every result z7cli writes is checked: standard output on a full disk is
// a file error (5), also for the fleet's summary, discover and --help.
TEST(CliResultsWritten, AFullDiskIsAFileError)
{
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QBuffer err;
    err.open(QIODevice::ReadWrite);
    const QTemporaryDir appDir;
    const auto runToFull = [&](QStringList arguments, const std::function<void(cli::CliApp &)> &prepare = {}) {
        err.buffer().clear();
        arguments << QStringLiteral("--app-dir") << appDir.path();
        cli::CliApp app(arguments, {full, err, {}, 0, QString(), QString(), {}});
        if (prepare)
            prepare(app);
        app.start();
        test::waitFor([&app] { return app.isFinished(); }, 60000);
        return app.isFinished() ? app.exitCode() : -1;
    };
    EXPECT_EQ(runToFull({QStringLiteral("--help")}), 5) << text(QString::fromUtf8(err.data()));
    // Nobody answers on this port: an empty list, which must still be written.
    EXPECT_EQ(runToFull({QStringLiteral("discover"), QStringLiteral("--json"), QStringLiteral("--to"),
                         QStringLiteral("127.0.0.1:9"), QStringLiteral("--timeout"), QStringLiteral("0.2"),
                         QStringLiteral("--listen-port"), QStringLiteral("0")}),
              5)
        << text(QString::fromUtf8(err.data()));

    test::CliModemOnSocket side;
    test::writeFile(appDir.path() + QStringLiteral("/station.txt"),
                    QStringLiteral("127.0.0.1:%1 site\n").arg(side.simulator.telnetPort()).toUtf8());
    EXPECT_EQ(runToFull({QStringLiteral("fleet"), appDir.path() + QStringLiteral("/station.txt"), QStringLiteral("identify"),
                         QStringLiteral("--json")}),
              5)
        << text(QString::fromUtf8(err.data()));
    EXPECT_TRUE(QString::fromUtf8(err.data()).contains(QStringLiteral("could not"))) << text(QString::fromUtf8(err.data()));
}

} // namespace
} // namespace z7
