// The modem jobs on the scripted transport and a hand-driven clock: one job
// (the identification, a read or a write batch, the log download, the
// firmware update or the AES key) runs while the input speaks for the modem:
// any bytes in any order, time passing between them, the link dropping, a
// stop request, questions answered late, a second job asking. Whatever it
// says, the job ends through its end path within bounded time and memory,
// the conversation free, and the AES key reaches no log and no terminal.
#include "fuzzing.h"

#include "firmware/firmwareupdate.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemcmd/modemtools.h"
#include "modemlog/logdownload.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "support/scriptedlink.h"

#include <QFile>

namespace {

using namespace z7;

constexpr char aesKey[] = "00112233445566778899AABBCCDDEEFF";
// What one input may make the modem say in all.
constexpr qsizetype sayBudget = 6 * 1024 * 1024;
// How long a job may go on after the modem fell silent.
constexpr qint64 endLimitMs = 30 * 60 * 1000;

const ParameterDescriptions &descriptions()
{
    static const ParameterDescriptions built;
    return built;
}

QString imageFile()
{
    return z7::fuzz::scratchFolder() + QStringLiteral("KR330_217.kr3");
}

// Pieces of what a modem says, so short inputs reach every state.
const QList<QByteArray> &tokens()
{
    static const QList<QByteArray> all = {
        "cmd: ", "\r\n", "\r\ncmd: ", QByteArray(1, 0x06), QByteArray(1, 0x15), QByteArray(1, 0x16), QByteArray(2, '\0'),
        QByteArray::fromHex("1FDA00002F58"), QByteArray::fromHex("01A4FFFFFFFF"),
        "\r\nFirmware loader ready: ACK starts the update, NAK to exit.\r\n",
        "\r\nLog transfer ready: SYN starts it, ESC to exit.\r\n", "#0:H#1:2.16#2:1.07#3:std#4:0#7:5A3C96EE\r\ncmd: ",
        "*** ERROR: unknown command\r\ncmd: ", "Serial number: KR33012345\r\ncmd: ", QByteArray(256, 'L')};
    return all;
}

// The program's jobs on one scripted link, as the window's core puts them together.
struct Jobs
{
    test::ScriptedLink net;
    ModemIdentifier identifier{net.link, net.log, net.dialogs, defaultIdentificationMask};
    JobProgress progress;
    CommandListEngine engine{net.log, net.dialogs, progress};
    ParameterTable table;
    ParameterExchange exchange{table, descriptions(), {net.link, identifier, engine, net.dialogs, net.log}};
    ModemLogDownload logDownload{net.link, identifier, net.dialogs, net.log, z7::fuzz::scratchFolder()};
    FirmwareUpdate update{net.link, identifier, net.dialogs, net.log};
    ModemTools tools{net.link, identifier, net.dialogs};
    bool gateRunning = false;

    bool anyRunning() const
    {
        return gateRunning || exchange.isRunning() || logDownload.isRunning() || update.isRunning() || tools.isSendingAesKey();
    }

    bool start(quint8 job)
    {
        switch (job % 6) {
        case 0:
            gateRunning = identifier.checkModem(QStringLiteral("IDENTIFY"), [this](bool) { gateRunning = false; });
            return gateRunning;
        case 1:
            exchange.readParameters();
            return exchange.isRunning();
        case 2:
            exchange.writeParameters();
            return exchange.isRunning();
        case 3:
            return logDownload.start();
        case 4:
            return update.startUpdate(imageFile());
        default:
            tools.initialAesKey();
            return tools.isSendingAesKey();
        }
    }

    void stop()
    {
        const QString reason = QStringLiteral("stopped by the operator");
        exchange.stop(reason);
        logDownload.stop(reason);
        update.stop(reason);
    }
};

QList<ParameterRow> someRows()
{
    QList<ParameterRow> rows;
    for (const QByteArray &command : commandsForModem(descriptions().table, 8).mid(0, 4)) {
        const QString text = QString::fromLatin1(command);
        rows.append({submenuText(text), commandText(text), QStringLiteral("opt"), QStringLiteral("1")});
    }
    return rows;
}

// What a job holds of the modem's answers stays within the session's limits.
void checkBounded(const Jobs &jobs)
{
    for (const ModemSession *session : {jobs.logDownload.session(), jobs.update.session()}) {
        if (session) {
            Z7_CHECK(session->answer().size() <= session->answerLimit());
            Z7_CHECK(session->transcript().size() <= ModemSession::transcriptLimit + 64);
        }
    }
    Z7_CHECK(jobs.exchange.rawData().size() <= ModemSession::transcriptLimit + 64);
    Z7_CHECK(jobs.net.log.lines().size() <= 10001);
}

void checkNoKey(const Jobs &jobs)
{
    Z7_CHECK(!jobs.net.log.lines().join(u'\n').contains(QLatin1String(aesKey)));
    Z7_CHECK(!jobs.net.terminal.contains(aesKey));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    QByteArray image;
    for (int i = 0; i < 2048; ++i)
        image.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    image[14] = static_cast<char>(0xC1);   // dated 1 June 2025
    image[15] = static_cast<char>(0x5A);
    QFile file(imageFile());
    Z7_CHECK(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    const quint8 job = input.byte();
    const quint8 mode = input.byte();
    auto jobs = std::make_unique<Jobs>();
    test::ScriptedLink &net = jobs->net;
    if (mode & 1) {
        // The modem answers command lines, and its loaders greet; what they
        // send then is the input's.
        net.modem.takeBytes = [&net](const QByteArray &bytes) {
            const QByteArray &greeting = bytes.endsWith("sys log get\r") ? tokens()[10]
                                         : bytes.endsWith("UPDATE\r")    ? tokens()[9]
                                                                         : QByteArray();
            if (!greeting.isEmpty())
                net.modem.say(greeting, 5);
            return !greeting.isEmpty();
        };
    } else {
        net.modem.answer = [](const QByteArray &) -> std::optional<QByteArray> { return std::nullopt; };   // only the input speaks
    }
    net.modem.latencyMs = mode & 2 ? 30 : 0;
    net.dialogs.holdQuestions = mode & 4;
    net.dialogs.confirmAnswers = {bool(mode & 8), bool(mode & 8), bool(mode & 8)};
    net.dialogs.fileAnswers = {z7::fuzz::scratchFolder() + QStringLiteral("modem.txt")};
    net.dialogs.clipboard = QString::fromLatin1(aesKey);
    jobs->table.setRows(someRows());
    if (mode & 16)
        net.connect();
    if (!jobs->start(job))
        return 0;
    Z7_CHECK(net.link.conversation().isBusy());

    qsizetype budget = sayBudget;
    while (!input.atEnd()) {
        const quint8 op = input.byte();
        const int kind = op & 0x0F;
        if (kind <= 3 || kind >= 14) {   // what the modem says
            const QByteArray bytes = input.bytes(input.byte() % 64 + 1);
            budget -= bytes.size();
            if (net.peer && budget >= 0)
                net.peer->deliver(bytes);
        } else if (kind <= 6) {   // a piece it often says
            const QByteArray &token = tokens()[input.byte() % tokens().size()];
            budget -= token.size();
            if (net.peer && budget >= 0)
                net.peer->deliver(token);
        } else if (kind == 7) {   // a flood without a line end
            const qsizetype flood = qsizetype(64 * 1024) * (input.byte() % 8);
            budget -= flood;
            if (net.peer && budget >= 0)
                net.peer->deliver(QByteArray(flood, 'x'));
        } else if (kind <= 9) {
            net.advance(input.byte() * 5);
        } else if (kind <= 11) {
            net.advance(input.byte() * 100);
        } else if (kind == 12) {   // the operator answers, stops, or the link drops
            if (op & 0x10)
                net.dialogs.answerHeld(op & 0x20);
            else if (op & 0x20)
                jobs->stop();
            else if (net.peer && (op & 0x40))
                net.peer->drop();
        } else {   // another job asks while this one runs: it is refused, this one goes on
            const QString holder = net.link.conversation().job();
            const bool running = jobs->anyRunning();
            Jobs &j = *jobs;
            switch (input.byte() % 4) {
            case 0: j.exchange.readParameters(); break;
            case 1: j.logDownload.start(); break;
            case 2: j.update.startUpdate(imageFile()); break;
            default: j.tools.initialAesKey(); break;
            }
            if (running)
                Z7_CHECK(net.link.conversation().job() == holder);
        }
        Z7_CHECK(jobs->anyRunning() == net.link.conversation().isBusy());
        checkBounded(*jobs);
    }

    // The modem falls silent; held questions are answered No.
    const bool ended = net.runUntil([&] {
        net.dialogs.answerHeld(false);
        return !jobs->anyRunning() && !net.link.conversation().isBusy();
    }, endLimitMs);
    Z7_CHECK(ended);
    Z7_CHECK(!jobs->logDownload.progress().isShown() && !jobs->update.progress().isShown());
    Z7_CHECK(jobs->logDownload.session() == nullptr && jobs->update.session() == nullptr);
    Z7_CHECK(!jobs->update.imageOpen());
    checkBounded(*jobs);
    checkNoKey(*jobs);
    if (qEnvironmentVariableIsSet("Z7_FUZZ_SHOW"))
        std::fprintf(stderr, "%s\n", qPrintable(jobs->net.log.lines().join(u'\n')));
    jobs.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
