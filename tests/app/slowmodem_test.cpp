// The window's way with a slow modem, one that handles a command line after
// the other, each taking its time: "con modem", the PARAMETERS page button
// (which identifies the modem and reads its parameters), "save parameters"
// to a set file and "write parameters". No value may move to another row, to
// another line of the set file or to another command.
#include "simulatedmodem.h"

#include "app/appcore.h"
#include "app/frmmain.h"
#include "controls/mybutton.h"
#include "core/modemtext.h"
#include "core/settingsfile.h"
#include "params/setfile.h"
#include "support/eventlines.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/simmodemonsocket.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::LinkKind;
using Page = TfrmMain::PageButton;

// How far a case goes: the identification after "con modem", then the read
// of the PARAMETERS page, then "save parameters" and "write parameters".
enum class Round { Identify, Read, SaveAndWrite };

struct SlowModemCase
{
    LinkKind link;
    int answerTimeMs;
    bool onSimulatedLine;   // 60 ms latency and answers in pieces besides
    Round round;

    std::string name() const
    {
        static const char *const rounds[] = {"Identify", "Read", "SaveAndWrite"};
        return std::string(rounds[static_cast<int>(round)]) + "_" + test::linkName(link) + "_AnswerTime"
               + std::to_string(answerTimeMs) + (onSimulatedLine ? "_Latency60Pieces" : "");
    }
};

void PrintTo(const SlowModemCase &c, std::ostream *out)
{
    *out << c.name();
}

// The modem's own values, different from row to row, so that a value taken
// from the answer before shows.
void giveDistinctValues(sim::SimModem &modem)
{
    int i = 0;
    for (const sim::SimParameter &parameter : modem.parameters().parameters()) {
        ++i;
        QByteArray value;
        switch (parameter.kind) {
        case sim::SimKind::Switch:
            value = QByteArray::number(i % 2);
            break;
        case sim::SimKind::Range:
        case sim::SimKind::Choice:
            value = QByteArray::number(parameter.min + i % (parameter.max - parameter.min + 1));
            break;
        case sim::SimKind::Text:
            value = "T" + QByteArray::number(i).rightJustified(2, '0');
            if (value.size() < parameter.min || value.size() > parameter.max || parameter.command == "PACket Baud"
                || parameter.command == "PACket APRS SYmbol" || parameter.command == "BT PASSKEY")
                continue;
            break;
        case sim::SimKind::Info:
        case sim::SimKind::Unknown:
            continue;
        }
        modem.setValue(parameter.command, value);
    }
    modem.setValue("PACket Baud", "r600");
    modem.identity.passKey = "24681357";
    modem.identity.serialNumber = "KR33054321";
}

// The command lines that reached the modem.
QStringList commandLines(const QByteArray &received)
{
    QStringList lines;
    for (const QByteArray &line : received.split('\r')) {
        QByteArray text = line.mid(line.lastIndexOf('\x1b') + 1);
        text.replace('\n', "").replace('\0', "");
        if (!text.trimmed().isEmpty())
            lines.append(fromModem(text.trimmed()));
    }
    return lines;
}

template <class Modem>
class SlowModem : public ::testing::TestWithParam<SlowModemCase>
{
protected:
    using Ms = typename Modem::Ms;

    void SetUp() override
    {
        const SlowModemCase &c = GetParam();
        ASSERT_TRUE(simulated.start(c.link));
        sim::SimLine line{.answerTimeMs = c.answerTimeMs};
        if (c.onSimulatedLine) {
            line.latencyMs = 60;
            line.chunkBytes = 8;
            line.chunkPauseMs = 4;
        }
        modem().setLine(line);
        giveDistinctValues(modem());

        AppSettings settings;
        settings.comLan = c.link == LinkKind::Lan ? 1 : 0;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = simulated.lanPort();
        settings.comDevice = simulated.serialPort();
        saveSettings(dir.filePath(QStringLiteral("settings.ini")), settings);
        const QList<SerialDeviceInfo> ports{{simulated.serialPort(), QStringLiteral("SER"), QString(), QString()}};
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>(ports));
        simulated.attach(core->modem().link());
        window = std::make_unique<TfrmMain>(*core);
        QObject::connect(&core->modem().exchange(), &ParameterExchange::finished, [this] { ++batchesEnded; });
    }

    sim::SimModem &modem() { return simulated.modem(); }
    QStringList messages() const { return test::eventMessages(core->eventLog()); }
    std::string log() const { return messages().join(u'|').toStdString(); }
    TMyButton *button(const char *name) { return window->findChild<TMyButton *>(QLatin1String(name)); }
    bool waitForBatches(int count)
    {
        return simulated.runUntil([&] { return batchesEnded == count && !core->busyLock().isLocked(); }, Ms{110000});
    }

    // What the modem holds for a row of the table: its setting, or what it
    // reports about itself.
    void expectModemValue(const QString &key, const QString &value, const char *where)
    {
        static const QHash<QString, QString> reports = {
            {QStringLiteral("DAte"), QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}")},
            {QStringLiteral("TIme"), QStringLiteral("\\d\\d:\\d\\d:\\d\\d")},
            {QStringLiteral("DISPlay Bandwidth"), QStringLiteral("3000 Hz")},
        };
        if (const auto report = reports.constFind(key); report != reports.constEnd()) {
            EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(*report)).match(value).hasMatch())
                << where << ' ' << key.toStdString() << " = " << value.toStdString();
            return;
        }
        QByteArray expected = modem().value(toModem(key));
        if (key == QStringLiteral("BT PASSKEY"))
            expected = modem().identity.passKey;
        else if (key == QStringLiteral("BT MAC"))
            expected = modem().identity.mac.toHex(':').toUpper();
        EXPECT_EQ(value, fromModem(expected)) << where << ' ' << key.toStdString();
    }

    void everyValueStaysWithItsCommand();

    QTemporaryDir dir;
    Modem simulated;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
    int batchesEnded = 0;
};

template <class Modem>
void SlowModem<Modem>::everyValueStaysWithItsCommand()
{
    const SlowModemCase &c = GetParam();
    const TModemData &data = core->modem().record();

    // "con modem" connects and identifies.
    button("mbtnConModem")->click();
    ASSERT_TRUE(simulated.runUntil(
        [&] { return !messages().filter(QStringLiteral("IDENTIFY: ")).isEmpty() && !core->modem().link().conversation().isBusy(); },
        Ms{30000}))
        << log();
    EXPECT_TRUE(core->modem().link().isModemOpen());
    EXPECT_EQ(data.astrKvtTyp, QByteArray("KR-330"));
    EXPECT_EQ(data.astrKvtSerNr, QByteArray("KR33054321"));
    EXPECT_EQ(data.astrBtKey, QByteArray("24681357"));
    EXPECT_TRUE(messages().contains(QStringLiteral("0IDENTIFY: KR-330 (bios 1.07 / firmware 2.16)"))) << log();
    EXPECT_EQ(core->modem().link().answersDue(), 0);
    if (c.round == Round::Identify)
        return;

    // The page's gate identifies again, and the page reads.
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(waitForBatches(1)) << log();
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabPara"));
    EXPECT_TRUE(messages().contains(QStringLiteral("0READ PARAMETERS: 99 values read"))) << log();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.front().text.toStdString();
    const QList<ParameterRow> rows = core->modem().table().rows();
    ASSERT_EQ(rows.size(), 99);
    for (const ParameterRow &row : rows)
        expectModemValue(rowKey(row.submenu, row.command), row.value, "read");
    if (c.round == Round::Read)
        return;

    const QString setFile = dir.filePath(QStringLiteral("settings/slow.setk330"));
    dialogs.fileAnswers = {setFile};
    button("mbtnSavePara")->click();
    const SetFileLoad saved = loadSetFile(setFile, core->modem().setFiles().seed());
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    ASSERT_EQ(saved.rows.size(), 99);
    QList<std::pair<QString, QString>> settings;   // key and value of each settable row
    QStringList sentBack;
    for (const ParameterRow &row : saved.rows) {
        const QString key = rowKey(row.submenu, row.command);
        expectModemValue(key, row.value, "saved");
        const TParaType kind = core->descriptions().index.getParameterData(toModem(key)).ptype;
        if (kind != ptBol && kind != ptRad && kind != ptInt && kind != ptStr)
            continue;
        settings.append({key, row.value});
        sentBack.append(key + u' ' + (key == QStringLiteral("OFFMessage") ? u'"' + row.value + u'"' : row.value));
    }
    EXPECT_EQ(sentBack.size(), 95);

    // A modem that has forgotten everything gets the set back.
    modem().factoryReset();
    modem().identity.passKey = "48151623";
    simulated.received().clear();
    button("mbtnWritePara")->click();
    ASSERT_TRUE(waitForBatches(2)) << log();
    EXPECT_EQ(messages().filter(QStringLiteral("WRITE PARAMETERS")).last(), QStringLiteral("0WRITE PARAMETERS: done"));
    EXPECT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 1);   // the store question, answered No
    const QStringList lines = commandLines(simulated.received());
    const qsizetype first = lines.indexOf(sentBack.front());
    ASSERT_GE(first, 0) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.mid(first), sentBack);
    for (const auto &[key, value] : settings)
        expectModemValue(key, value, "written");
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

using SlowModemTest = SlowModem<test::AppModemOnSocket>;
using SlowModemOnClockTest = SlowModem<test::AppModemOnClock>;

Z7_TEST_P_REAL_AND_ON_CLOCK(SlowModemTest, SlowModemOnClockTest, EveryValueStaysWithItsCommand,
                            everyValueStaysWithItsCommand)

// The whole round for each answer time on one link; on the other, through a
// line with latency and pieces, the identification and the read.
const SlowModemCase slowModemCases[] = {
    {LinkKind::Lan, 100, false, Round::SaveAndWrite},
    {LinkKind::Lan, 150, false, Round::SaveAndWrite},
    {LinkKind::Lan, 250, false, Round::SaveAndWrite},
    {LinkKind::Serial, 100, true, Round::Read},
    {LinkKind::Serial, 150, true, Round::Read},
    {LinkKind::Serial, 250, true, Round::Read},
    {LinkKind::Lan, 250, true, Round::Identify},
    {LinkKind::Serial, 250, false, Round::Identify},
};

// In real time, over the pseudo-terminal and over TCP: the read through the
// line with latency and pieces, and the identification through it.
const SlowModemCase realTimeCases[] = {
    {LinkKind::Serial, 100, true, Round::Read},
    {LinkKind::Lan, 250, true, Round::Identify},
};

std::string slowModemCaseName(const ::testing::TestParamInfo<SlowModemCase> &p)
{
    return p.param.name();
}

INSTANTIATE_TEST_SUITE_P(Modems, SlowModemOnClockTest, ::testing::ValuesIn(slowModemCases), slowModemCaseName);
INSTANTIATE_TEST_SUITE_P(Modems, SlowModemTest, ::testing::ValuesIn(realTimeCases), slowModemCaseName);

} // namespace
} // namespace z7
