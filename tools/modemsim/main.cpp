// z7modemsim: a simulated Z7korvel modem on Telnet, a pseudo-terminal, UDP
// discovery and a firmware web server, for trying Z7config without a modem.
#include "modemsim/modemsimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("z7modemsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated Z7korvel modem."));
    parser.addHelpOption();
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Model letter (H KR-330, I KR-320, K KR-310, ...)."),
                                   QStringLiteral("letter"), QStringLiteral("H"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("address"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Telnet port; 0 picks a free one."),
                                  QStringLiteral("port"), QStringLiteral("3000"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Also offer a serial side on a pseudo-terminal."));
    const QCommandLineOption udp(QStringLiteral("udp-port"), QStringLiteral("Discovery port; -1 switches it off."),
                                 QStringLiteral("port"), QStringLiteral("1101"));
    const QCommandLineOption http(QStringLiteral("http-port"),
                                  QStringLiteral("Firmware web server port; 0 picks a free one, -1 (default) none."),
                                  QStringLiteral("port"), QStringLiteral("-1"));
    const QCommandLineOption webRoot(QStringLiteral("web-root"),
                                     QStringLiteral("Folder to serve; a demo catalogue when not given."), QStringLiteral("dir"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial number."), QStringLiteral("text"));
    const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("Firmware version."), QStringLiteral("text"));
    const QCommandLineOption idWord(QStringLiteral("id-word"), QStringLiteral("Identification word (hex)."),
                                    QStringLiteral("hex"));
    parser.addOptions({model, host, port, pty, udp, http, webRoot, serial, firmware, idWord});
    parser.process(app);

    z7::sim::ModemSimulator simulator;
    z7::sim::SimModem &modem = simulator.modem();
    modem.identity.modelLetter = parser.value(model).isEmpty() ? z7::kr330Model().letter : parser.value(model).at(0).toLatin1();
    if (parser.isSet(serial))
        modem.identity.serialNumber = parser.value(serial).toLatin1();
    if (parser.isSet(firmware))
        modem.identity.firmware = parser.value(firmware).toLatin1();
    if (parser.isSet(idWord))
        modem.identity.idWord = parser.value(idWord).toUInt(nullptr, 16);

    const QHostAddress address(parser.value(host));
    if (!simulator.startTelnet(address, static_cast<quint16>(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "z7modemsim: cannot listen on %s:%s\n", qPrintable(parser.value(host)),
                     qPrintable(parser.value(port)));
        return 1;
    }
    say(QStringLiteral("telnet %1 %2").arg(address.toString()).arg(simulator.telnetPort()));
    if (parser.isSet(pty)) {
        if (simulator.startPty())
            say(QStringLiteral("pty %1").arg(simulator.ptyPath()));
        else
            std::fprintf(stderr, "z7modemsim: no pseudo-terminal\n");
    }
    const int udpPort = parser.value(udp).toInt();
    if (udpPort >= 0) {
        if (simulator.startDiscovery(static_cast<quint16>(udpPort)))
            say(QStringLiteral("udp %1").arg(simulator.discovery().port()));
        else
            std::fprintf(stderr, "z7modemsim: discovery port %d is busy\n", udpPort);
    }
    const int httpPort = parser.value(http).toInt();
    if (httpPort >= 0) {
        if (simulator.startWeb(parser.value(host), httpPort, parser.value(webRoot)))
            say(QStringLiteral("http %1").arg(simulator.web()->baseUrl()));
        else
            std::fprintf(stderr, "z7modemsim: no web server on port %d\n", httpPort);
    }

    // Stop cleanly on SIGINT/SIGTERM so the web server thread ends too.
    if (::pipe(signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    return QCoreApplication::exec();
}
