// z7modemsim: a simulated Z7korvel modem on Telnet, a pseudo-terminal, UDP
// discovery and a firmware web server, for trying Z7config without a modem.
#include "core/signalwatch.h"
#include "modemsim/modemsimulator.h"
#include "modemsim/transcript.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

namespace {
// Prints one line and flushes it at once. Output to a pipe is buffered in blocks, so without the
// flush a program waiting to read a port number would see nothing until much later.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A null valueName makes a plain flag, to be queried with isSet(); otherwise the option takes a
// value, and `value` is its default.
QCommandLineOption option(const char *name, const char *help, const char *valueName = nullptr, const char *value = nullptr)
{
    if (valueName == nullptr)
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(valueName),
                              QString::fromLatin1(value == nullptr ? "" : value));
}

// The knobs of the device: who it is, how it behaves in time, what fails.
void applyModemOptions(const QCommandLineParser &parser, z7::sim::SimModem &modem)
{
    // toInt() gives 0 for text that is not a number, so such input acts like an explicit 0.
    const auto number = [&parser](const QString &name) { return parser.value(name).toInt(); };
    const QString model = parser.value(QStringLiteral("model"));
    // Only the first character counts, so "KR" selects the same model as "K". An empty value falls
    // back to the letter of the KR-330, which keeps at(0) from reading an empty string.
    modem.identity.modelLetter = model.isEmpty() ? z7::kr330Model().letter : model.at(0).toLatin1();
    // The identity options have no default in the table, so isSet() decides: an option that was
    // not given leaves the value the modem already has.
    if (parser.isSet(QStringLiteral("serial")))
        modem.identity.serialNumber = parser.value(QStringLiteral("serial")).toLatin1();
    if (parser.isSet(QStringLiteral("firmware")))
        modem.identity.firmware = parser.value(QStringLiteral("firmware")).toLatin1();
    // Read in base 16, so "1F" becomes 31.
    if (parser.isSet(QStringLiteral("id-word")))
        modem.identity.idWord = parser.value(QStringLiteral("id-word")).toUInt(nullptr, 16);

    // The timing values are collected in a local object and handed over in one setLine() call,
    // whereas the faults below are edited in place through a reference.
    z7::sim::SimLine line;
    line.answerTimeMs = number(QStringLiteral("answer-time"));
    line.latencyMs = number(QStringLiteral("latency"));
    line.jitterMs = number(QStringLiteral("jitter"));
    line.chunkBytes = number(QStringLiteral("chunk"));
    line.chunkPauseMs = number(QStringLiteral("chunk-pause"));
    line.chatterIntervalMs = number(QStringLiteral("chatter"));
    line.transferTimeoutMs = number(QStringLiteral("transfer-timeout"));
    line.seed = parser.value(QStringLiteral("seed")).toUInt();
    modem.setLine(line);

    z7::sim::SimFaults &faults = modem.faults;
    // values() returns each occurrence of a repeated option, so giving --silent twice with
    // different commands inserts both.
    for (const QString &command : parser.values(QStringLiteral("silent")))
        faults.silentCommands.insert(command.toLatin1());
    for (const QString &command : parser.values(QStringLiteral("refuse")))
        faults.refusedCommands.insert(command.toLatin1());
    faults.singlePrompt = parser.isSet(QStringLiteral("single-prompt"));
    faults.dropAfterCommands = number(QStringLiteral("drop-after"));
    faults.dropAtTransferStep = number(QStringLiteral("drop-at-step"));
    faults.nakAtSector = number(QStringLiteral("nak-at-sector"));
    faults.doubleAck = parser.isSet(QStringLiteral("double-ack"));
}
} // namespace

int main(int argc, char *argv[])
{
    // The application object has to exist before the event loop, and the parser takes its
    // arguments from it. The name set next appears in the help text.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("z7modemsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated Z7korvel modem. By default it answers at once over Telnet; the serial side runs at 115200 baud.\n"
        "A modem on a real line: --telnet-baud 115200 --latency 30 --chatter 2000 (see ./run.sh --real-line);\n"
        "a slow modem besides: --answer-time 150 (see ./run.sh --slow-modem)."));
    parser.addHelpOption();
    // Defaults are stored as text and converted only where they are read, so a numeric default
    // must be written in a form that toInt() or toUInt() accepts.
    parser.addOptions({
        option("model", "Model letter (H KR-330, I KR-320, K KR-310, F KVT-M6, ...).", "letter", "H"),
        option("host", "Address to listen on.", "address", "127.0.0.1"),
        option("port", "Telnet port (default 3000); 0 picks a free one.", "port", "3000"),
        option("pty", "Also offer a serial side on a pseudo-terminal."),
        option("udp-port", "Discovery port (default 1101); -1 switches it off.", "port", "1101"),
        option("http-port", "Firmware web server port; 0 picks a free one, -1 (default) none.", "port", "-1"),
        option("web-root", "Folder to serve; a demo catalogue when not given.", "dir"),
        option("serial", "Serial number.", "text"),
        option("firmware", "Firmware version.", "text"),
        option("id-word", "Identification word (hex).", "hex"),
        option("transcript", "Append every command line the modem receives to this file, one a line, as it comes "
                             "(other bytes than printable ASCII as \\xNN, AES and pass keys masked).", "file"),
        // The line.
        option("baud", "Rate of the serial side in baud (8N1: baud/10 bytes per second each way; default 115200); "
                        "0: unpaced.", "baud",
               "115200"),
        option("telnet-baud", "Rate of the Telnet side in baud, as behind a serial bridge; 0 (default): unpaced.", "baud",
               "0"),
        option("answer-time", "A slow modem: it handles one command line after the other, each taking this many "
                              "milliseconds (an empty line only waits its turn); answers queue up behind. The latency "
                              "comes on top.", "ms", "0"),
        option("latency", "Milliseconds from a command's last byte to its answer.", "ms", "0"),
        option("jitter", "Up to this many milliseconds more, drawn per answer.", "ms", "0"),
        option("seed", "Seed of the jitter.", "number", "1"),
        option("chunk", "Answers leave in pieces of this many bytes, as from a USB adapter; 0: whole.", "bytes", "0"),
        option("chunk-pause", "Milliseconds between those pieces.", "ms", "0"),
        option("chatter", "Print a status or monitor line every so many milliseconds while idle, until \"ST 0\" or "
                          "\"T 0\"; 0: never.", "ms", "0"),
        option("flashed-image", "Write the image of each firmware update into this file once the flash holds it.",
               "file"),
        option("transfer-timeout", "The firmware loader and the log transfer give up after this many milliseconds of "
                                   "silence (default 5000); 0: never.", "ms", "5000"),
        // Faults.
        option("silent", "Answer this command with nothing at all (repeatable).", "command"),
        option("refuse", "Answer this command with \"*** ERROR: \" (repeatable).", "command"),
        option("single-prompt", "Give an empty line no prompt."),
        option("drop-after", "Drop the link after this many command lines; -1: never.", "count", "-1"),
        option("drop-at-step", "Drop the link at this step of a firmware or log transfer; -1: never.", "step", "-1"),
        option("nak-at-sector", "Answer NAK to this firmware sector (1 = the first); -1: never.", "sector", "-1"),
        option("double-ack", "Answer two ACKs to each firmware sector."),
    });
    // Ends the program itself on --help, an unknown option or a missing value, so the code below
    // runs only with a command line that parsed. It does not check that numbers are numbers.
    parser.process(app);

    z7::sim::ModemSimulator simulator;
    // The identity, line and faults are set before any side starts, so the first client already
    // meets the configured device.
    applyModemOptions(parser, simulator.modem());
    // The pseudo-terminal does not exist yet; the simulator remembers this rate and applies it
    // when startPty() opens one.
    simulator.setSerialBaud(parser.value(QStringLiteral("baud")).toInt());
    simulator.setTelnetBaud(parser.value(QStringLiteral("telnet-baud")).toInt());
    if (const QString file = parser.value(QStringLiteral("flashed-image")); !file.isEmpty()) {
        z7::sim::SimModem &modem = simulator.modem();
        // The file name is captured by value because it goes out of scope after this block. The
        // modem may be captured by reference because it is also the connection's context, so the
        // connection ends with it.
        QObject::connect(&modem, &z7::sim::SimModem::flashed, &modem, [&modem, file] {
            QSaveFile out(file);
            // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
            // reader finds the old image or the whole new one. A failed open or a short write
            // skips commit() and leaves the target as it was. A failure is only reported; the
            // simulator keeps running.
            if (!out.open(QIODevice::WriteOnly) || out.write(modem.flashedImage()) != modem.flashedImage().size()
                || !out.commit())
                std::fprintf(stderr, "z7modemsim: cannot write %s\n", qPrintable(file));
        });
    }

    z7::sim::Transcript transcript;
    if (parser.isSet(QStringLiteral("transcript"))) {
        // Opened before anything listens, so a failure here ends the program with status 1 while
        // no port has been taken. The connection below is likewise in place before the first
        // client can send a command.
        if (!transcript.open(parser.value(QStringLiteral("transcript")))) {
            std::fprintf(stderr, "z7modemsim: cannot write the transcript %s: %s\n",
                         qPrintable(parser.value(QStringLiteral("transcript"))), qPrintable(transcript.errorString()));
            return 1;
        }
        QObject::connect(&simulator.modem(), &z7::sim::SimModem::commandReceived, &app,
                         [&transcript](const QByteArray &line) { transcript.add(line); });
    }

    const QString host = parser.value(QStringLiteral("host"));
    const QString port = parser.value(QStringLiteral("port"));
    // This parses a numeric address and looks nothing up, so a host name gives a null address.
    const QHostAddress address(host);
    // Telnet is the one side that must start: its failure ends the program with status 1. The
    // other sides only print a message to stderr, and the program goes on without them.
    if (!simulator.startTelnet(address, static_cast<quint16>(port.toUInt()))) {
        std::fprintf(stderr, "z7modemsim: cannot listen on %s:%s\n", qPrintable(host), qPrintable(port));
        return 1;
    }
    // Prints the port the server reports rather than the option, because with --port 0 the number
    // is known only after listening. The lines on stdout share one form, a keyword followed by
    // where to connect, while errors go to stderr.
    say(QStringLiteral("telnet %1 %2").arg(address.toString()).arg(simulator.telnetPort()));
    if (parser.isSet(QStringLiteral("pty"))) {
        if (simulator.startPty())
            say(QStringLiteral("pty %1").arg(simulator.ptyPath()));
        else
            std::fprintf(stderr, "z7modemsim: no pseudo-terminal\n");
    }
    const int udpPort = parser.value(QStringLiteral("udp-port")).toInt();
    // Any negative number switches discovery off, not only -1. A 0 passes the test, and the port
    // printed is again the one asked back from the responder.
    if (udpPort >= 0) {
        if (simulator.startDiscovery(static_cast<quint16>(udpPort)))
            say(QStringLiteral("udp %1").arg(simulator.discovery().port()));
        else
            std::fprintf(stderr, "z7modemsim: discovery port %d is busy\n", udpPort);
    }
    const int httpPort = parser.value(QStringLiteral("http-port")).toInt();
    // The same rule as for discovery, but the default is -1, so the web server runs only on
    // request.
    if (httpPort >= 0) {
        if (simulator.startWeb(host, httpPort, parser.value(QStringLiteral("web-root"))))
            say(QStringLiteral("http %1").arg(simulator.web()->baseUrl()));
        else
            std::fprintf(stderr, "z7modemsim: no web server on port %d\n", httpPort);
    }

    // Stop cleanly on SIGINT, SIGTERM and SIGHUP so the web server thread ends too.
    z7::SignalWatch signalWatch;
    QObject::connect(&signalWatch, &z7::SignalWatch::caught, &app, &QCoreApplication::quit);
    // quit() makes exec() return, and main's locals are then destroyed in reverse order. The
    // simulator with its servers therefore goes before the application object it depends on.
    return QCoreApplication::exec();
}
