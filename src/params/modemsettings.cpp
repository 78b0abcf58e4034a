#include "params/modemsettings.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "link/modemlink.h"
#include "link/session.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "params/parameterexchange.h"

namespace z7 {

LastRead::LastRead(ModemLink &link, QObject *parent)
    : QObject(parent)
{
    connect(&link, &ModemLink::linkStateChanged, this, [this](bool open) {
        if (!open)
            forget();
    });
}

void LastRead::remember(const QList<ParameterRow> &rows)
{
    m_rows = rows;
}

SettingsFetch::SettingsFetch(const ParameterDescriptions &descriptions, const ModemServices &modem, LastRead &lastRead,
                             QObject *parent)
    : QObject(parent)
    , m_descriptions(descriptions)
    , m_modem(modem)
    , m_lastRead(lastRead)
{
}

void SettingsFetch::fetch(const QString &job, std::function<QString()> check, std::function<void(const Result &)> done)
{
    if (m_lastRead.rows() && m_modem.link.isModemOpen()) {
        if (const QString refusal = check ? check() : QString(); !refusal.isEmpty()) {
            m_modem.eventLog.addEventError(job + QStringLiteral(": ") + refusal);
            m_modem.dialogs.show(Dialogs::Box::Error, refusal);
            done({});
            return;
        }
        m_modem.eventLog.addEventInfo(job + QStringLiteral(": the settings as read in this link session"));
        done({true, *m_lastRead.rows()});
        return;
    }
    ModemSession *session = m_modem.link.beginSession(job);
    if (!session) {
        m_modem.dialogs.show(Dialogs::Box::Info, m_modem.link.conversation().busyMessage());
        done({});
        return;
    }
    m_session = session;
    m_job = job;
    m_check = std::move(check);
    m_done = std::move(done);
    m_modem.identifier.detect(*session, [this](bool yes) { detected(yes); });
}

void SettingsFetch::detected(bool yes)
{
    if (!yes) {
        m_modem.dialogs.show(Dialogs::Box::Error, QStringLiteral("Modem not detected!"));
        finish(false);
        return;
    }
    if (const QString refusal = m_check ? m_check() : QString(); !refusal.isEmpty()) {
        m_modem.eventLog.addEventError(m_job + QStringLiteral(": ") + refusal);
        m_modem.dialogs.show(Dialogs::Box::Error, refusal);
        finish(false);
        return;
    }
    read();
}

// The same batch as "read parameters", into a list of its own.
void SettingsFetch::read()
{
    QStringList commands;
    for (const QByteArray &command : commandsForModem(m_descriptions.table, m_modem.link.ModemData.bytKvtTyp))
        commands.append(fromModem(command));
    m_rows.clear();
    if (commands.isEmpty()) {
        finish(true);
        return;
    }
    m_session->clearAnswers();
    for (const QByteArray &command : ParameterExchange::preamble)
        m_session->sendCommand(command);
    m_modem.eventLog.addEventInfo(QStringLiteral("%1: reading %2 settings of the %3")
                                      .arg(m_job)
                                      .arg(commands.size())
                                      .arg(fromModem(m_modem.link.ModemData.astrKvtTyp)));
    m_modem.engine.start(*m_session, commands, [this] { answered(); }, [this] {
        const bool complete = !m_modem.engine.aborted();
        if (!complete)
            m_modem.eventLog.addEventError(m_job + QStringLiteral(": the modem's settings could not be read"));
        else
            m_lastRead.remember(m_rows);
        finish(complete);
    });
}

void SettingsFetch::answered()
{
    if (m_modem.engine.aborted())
        return;
    const QByteArray command = m_modem.engine.lastCommand();
    const QByteArray value = extractAnswerValue(m_descriptions.index, command, m_modem.engine.answer());
    const QString text = fromModem(command);
    m_rows.append({submenuText(text), commandText(text), QStringLiteral("opt"), fromModem(value)});
}

void SettingsFetch::finish(bool ok)
{
    if (ModemSession *session = std::exchange(m_session, nullptr))
        session->end();
    m_check = nullptr;
    const Result result{ok, ok ? std::exchange(m_rows, {}) : QList<ParameterRow>()};
    if (auto done = std::exchange(m_done, nullptr))
        done(result);
}

} // namespace z7
