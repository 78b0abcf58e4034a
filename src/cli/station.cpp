#include "cli/station.h"

#include "link/comport.h"
#include "link/serialtransport.h"
#include "link/telnettransport.h"

#include <memory>

namespace z7::cli {

namespace {
// What a job may leave behind: its first lines are what tells what happened.
constexpr qsizetype maxEvidenceLines = 1000;

void keep(QStringList &lines, const QString &line)
{
    if (lines.size() < maxEvidenceLines)
        lines.append(line);
}

// The time-out boxes of the jobs: the box that each shows when the modem
// did not answer in time.
bool isTimeOutBox(const QString &message)
{
    return message == QStringLiteral("TimeOut") || message == QStringLiteral("DoCmdList-TimeOut");
}

// Error lines of the event log that mean answers never came.
bool isMissingAnswersLine(const QString &message)
{
    return (message.startsWith(QStringLiteral("IDENTIFY: ")) && message.contains(QStringLiteral(" had not come ")))
           || message.contains(QStringLiteral(" still owed "));
}

ModemLink::TransportFactory transportsFor(const LinkTarget &target)
{
    return [target](TComLan kind, const ModemLink &link) -> std::unique_ptr<Transport> {
        if (kind == clCom) {
            auto serial = std::make_unique<SerialTransport>(link.serialPort());
            serial->comPort().setBaud(static_cast<quint32>(target.baud));
            return serial;
        }
        return std::make_unique<TelnetTransport>(link.lanHost(), link.lanPort());
    };
}
} // namespace

ModemStation::ModemStation(const LinkTarget &target, const StationSettings &settings,
                           const ParameterDescriptions &descriptions, AnswerPolicy policy, QObject *parent)
    : QObject(parent)
    , dialogs(policy)
    , link(eventLog, dialogs)
    , engine(eventLog, dialogs, batchProgress)
    , identifier(link, eventLog, dialogs, settings.idMask)
    , tools(link, identifier, dialogs)
    , logDownload(link, identifier, dialogs, eventLog, settings.logFolder)
    , firmware(link, identifier, dialogs, eventLog)
    , exchange(table, descriptions, ModemServices{link, identifier, engine, dialogs, eventLog})
    , m_target(target)
    , m_settings(settings)
    , m_descriptions(descriptions)
{
    link.setTransportFactory(transportsFor(target));
    link.setComLan(target.kind);
    link.setSerialPort(target.device);
    link.setLanHost(target.host);
    link.setLanPort(target.port);
    connect(&dialogs, &PolicyDialogs::boxShown, this, &ModemStation::boxShown);
    connect(&eventLog, &EventLog::lineAdded, this, &ModemStation::eventLine);
    connect(&link, &ModemLink::linkStateChanged, this, &ModemStation::linkStateChanged);
}

ModemStation::~ModemStation()
{
    closeLink();
}

void ModemStation::resetEvidence()
{
    m_evidence = JobEvidence{};
    m_evidence.linkOpened = link.isModemOpen();
    dialogs.clearRecord();
}

void ModemStation::closeLink()
{
    if (!link.isModemOpen() && !link.isConnecting())
        return;
    m_closing = true;
    link.closeModem();
    m_closing = false;
}

void ModemStation::closeWhenSettled(std::function<void()> closed)
{
    // On the link's clock, as the jobs' waits for the modem.
    Clock &clock = link.clock();
    const qint64 started = clock.nowMs();
    m_settlePoll = clock.createTimer();
    m_settlePoll->onTimeout = [this, &clock, started, closed = std::move(closed)] {
        // A few turns for what was written to leave, then until nothing is due.
        constexpr qint64 leaveMs = 50;
        const qint64 elapsed = clock.nowMs() - started;
        const bool settled = elapsed >= leaveMs && link.answersDue() == 0;
        if (!settled && elapsed < settleLimitMs)
            return;
        m_settlePoll->stop();
        closeLink();
        closed();
    };
    m_settlePoll->start(10);
}

void ModemStation::boxShown(Dialogs::Box box, const QString &text)
{
    if (box == Dialogs::Box::Error) {
        if (text == QStringLiteral("Modem not detected!"))
            m_evidence.notDetected = true;
        keep(m_evidence.errors, text);
    } else {
        if (isTimeOutBox(text))
            m_evidence.timedOut = true;
        keep(m_evidence.infos, text);
    }
    emit message(boxLines(text));
}

void ModemStation::eventLine(const QString &line)
{
    // The kind digit, the time "hh:nn:ss:zzz " and the message.
    const QString text = line.mid(14);
    if (!line.startsWith(QLatin1Char('0' + static_cast<int>(EventLog::Kind::Error)))) {
        keep(m_evidence.events, text);
        return;
    }
    if (isMissingAnswersLine(text))
        m_evidence.timedOut = true;
    keep(m_evidence.errors, text);
    emit message(boxLines(text));
}

void ModemStation::linkStateChanged(bool open)
{
    if (open) {
        m_evidence.linkOpened = true;
        return;
    }
    if (m_closing)
        return;
    if (m_evidence.linkOpened)
        m_evidence.linkDropped = true;
    else
        m_evidence.linkFailed = true;
    m_evidence.linkOpened = false;
}

} // namespace z7::cli
