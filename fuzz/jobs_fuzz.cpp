// The modem object's jobs on the scripted transport and a hand-driven clock: one job
// (the identification, a read or a write batch, the log download, the
// firmware update or the AES key) runs while the input speaks for the modem:
// any bytes in any order, time passing between them, the link dropping, a
// stop request, questions answered late, a second job asking. Whatever it
// says, the job ends through its end path within bounded time and memory,
// the conversation free, and the AES key reaches no log and no terminal.
#include "fuzzing.h"

#include "modem/modem.h"
#include "support/scriptedpeerlink.h"

#include <QFile>

namespace {

using namespace z7;

constexpr char aesKey[] = "00112233445566778899AABBCCDDEEFF";
// What one input may make the modem say in all.
constexpr qsizetype sayBudget = 6 * 1024 * 1024;
// How long a job may go on after the modem fell silent.
constexpr qint64 endLimitMs = 30 * 60 * 1000;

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

// The modem object on one scripted link: every job of the window and z7cli.
struct Jobs
{
    test::ScriptedPeerLink net{test::testModemSetup(z7::fuzz::scratchFolder())};
    Modem &modem = net.modem;

    bool anyRunning() { return modem.jobs().running() != nullptr; }

    bool start(quint8 job)
    {
        switch (job % 6) {
        case 0: return modem.gate().check(QStringLiteral("IDENTIFY"));
        case 1:
            modem.exchange().readParameters();
            return modem.exchange().isRunning();
        case 2:
            modem.exchange().writeParameters();
            return modem.exchange().isRunning();
        case 3: return modem.logDownload().start();
        case 4: return modem.firmware().startUpdate(imageFile());
        default: return modem.tools().aesKeyJob().start();
        }
    }

    void stop() { modem.stopJob(QStringLiteral("stopped by the operator")); }
};

QList<ParameterRow> someRows()
{
    QList<ParameterRow> rows;
    for (const QByteArray &command : commandsForModem(test::testDescriptions().table, 8).mid(0, 4)) {
        const QString text = QString::fromLatin1(command);
        rows.append({submenuText(text), commandText(text), QStringLiteral("opt"), QStringLiteral("1")});
    }
    return rows;
}

// What a job holds of the modem's answers stays within the session's limits.
void checkBounded(Jobs &jobs)
{
    for (const ModemSession *session : jobs.net.link.findChildren<ModemSession *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (session->isEnded())
            continue;
        Z7_CHECK(session->answer().size() <= session->answerLimit());
        Z7_CHECK(session->transcript().size() <= ModemSession::transcriptLimit + 64);
    }
    Z7_CHECK(jobs.modem.exchange().rawData().size() <= ModemSession::transcriptLimit + 64);
    Z7_CHECK(jobs.net.log.lines().size() <= 10001);
}

void checkNoKey(Jobs &jobs)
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
    test::ScriptedPeerLink &net = jobs->net;
    if (mode & 1) {
        // The modem answers command lines, and its loaders greet; what they
        // send then is the input's.
        net.scripted.takeBytes = [&net](const QByteArray &bytes) {
            const QByteArray &greeting = bytes.endsWith("sys log get\r") ? tokens()[10]
                                         : bytes.endsWith("UPDATE\r")    ? tokens()[9]
                                                                         : QByteArray();
            if (!greeting.isEmpty())
                net.scripted.say(greeting, 5);
            return !greeting.isEmpty();
        };
    } else {
        net.scripted.answer = [](const QByteArray &) -> std::optional<QByteArray> { return std::nullopt; };   // only the input speaks
    }
    net.scripted.latencyMs = mode & 2 ? 30 : 0;
    net.dialogs.holdQuestions = mode & 4;
    net.dialogs.confirmAnswers = {bool(mode & 8), bool(mode & 8), bool(mode & 8)};
    net.dialogs.fileAnswers = {z7::fuzz::scratchFolder() + QStringLiteral("modem.txt")};
    net.dialogs.clipboard = QString::fromLatin1(aesKey);
    jobs->modem.table().setRows(someRows());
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
            Modem &modem = jobs->modem;
            switch (input.byte() % 4) {
            case 0: modem.exchange().readParameters(); break;
            case 1: modem.logDownload().start(); break;
            case 2: modem.firmware().startUpdate(imageFile()); break;
            default: modem.tools().initialAesKey(); break;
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
    }, test::ClockMs{endLimitMs});
    Z7_CHECK(ended);
    Z7_CHECK(!jobs->modem.logDownload().progress().isShown() && !jobs->modem.firmware().progress().isShown());
    Z7_CHECK(!jobs->modem.logDownload().isRunning() && !jobs->modem.firmware().isRunning());
    Z7_CHECK(!jobs->modem.firmware().imageOpen());
    checkBounded(*jobs);
    checkNoKey(*jobs);
    if (qEnvironmentVariableIsSet("Z7_FUZZ_SHOW"))
        std::fprintf(stderr, "%s\n", qPrintable(jobs->net.log.lines().join(u'\n')));
    jobs.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
