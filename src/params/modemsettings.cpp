/*
 * Delivers the connected modem's settings, either from the copy kept since the last complete read
 * or by running a read batch as a job of its own. fetch() stores the caller's check and callback
 * and chooses between the two ways; on both the check is asked before any settings are handed
 * over. A complete batch is stored in LastRead, where the next fetch finds it until the link
 * closes or someone calls forget(). Either way the callback is called from the job's finished
 * signal.
 */
#include "params/modemsettings.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "link/modemlink.h"
#include "link/session.h"
#include "modemcmd/commandlist.h"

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
    : ModemJob(modem.jobs, parent)
    , m_descriptions(descriptions)
    , m_modem(modem)
    , m_lastRead(lastRead)
    , m_read(descriptions, modem.engine)
{
    // Both functions are emptied before the callback runs. The callback may therefore start
    // another fetch at once without its new check and callback being wiped afterwards.
    connect(this, &ModemJob::finished, this, [this](const JobResult &result) {
        m_check = nullptr;
        if (auto done = std::exchange(m_done, nullptr))
            done(result);
    });
}

void SettingsFetch::fetch(const QString &job, Check check, std::function<void(const JobResult &)> done)
{
    if (refuseWhileRunning())
        return;
    m_check = std::move(check);
    m_done = std::move(done);
    // A run that is refused or fails must not leave the rows of an earlier one behind.
    m_rows.clear();
    // An empty list that was remembered still counts as read; only a missing one leads to a new
    // batch.
    if (m_lastRead.rows() && m_modem.link.isModemOpen()) {
        // The modem known from this link session: no conversation is needed.
        JobResult result = JobResult::done(job);
        if (const Refusal refusal = m_check ? m_check() : Refusal(); refusal.refuses()) {
            result = JobResult::ended(job, JobOutcome::Refused, refusal.cause, refusal.text);
        } else {
            m_modem.eventLog.addEventInfo(job + QStringLiteral(": the settings as read in this link session"));
            m_rows = *m_lastRead.rows();
            result.valuesRead = static_cast<int>(m_rows.size());
        }
        // This run never went through enter(), so it ends with finishUnstarted() and not with
        // finish().
        finishUnstarted(result);
        return;
    }
    enter(job);
}

void SettingsFetch::begin()
{
    // The check waits until here because it may depend on the modem's type, which the conversation
    // has to find out first.
    if (const Refusal refusal = m_check ? m_check() : Refusal(); refusal.refuses()) {
        finish(ended(JobOutcome::Refused, refusal.cause, refusal.text));
        return;
    }
    read();
}

// The same batch as "read parameters", into a list of its own.
void SettingsFetch::read()
{
    const QStringList commands = ReadBatch::commands(m_descriptions, m_modem.record.bytKvtTyp);
    // No commands means a model without parameters. That is a success with empty rows, and nothing
    // is remembered.
    if (commands.isEmpty()) {
        finish(JobResult::done(name()));
        return;
    }
    m_modem.eventLog.addEventInfo(QStringLiteral("%1: reading %2 settings of the %3")
                                      .arg(name())
                                      .arg(commands.size())
                                      .arg(fromModem(m_modem.record.astrKvtTyp)));
    m_read.start(
        session(), commands, [this](const ParameterRow &row, const QByteArray &, const QByteArray &) { m_rows.append(row); },
        [this] {
            // Only a complete read is remembered. Rows of a broken one are dropped, so neither
            // rows() nor a later fetch can pass off a part as the whole. Both happen before
            // finish(), as the callback reads rows().
            JobResult result = m_read.result(name(), static_cast<int>(m_rows.size()));
            if (result.isDone())
                m_lastRead.remember(m_rows);
            else
                m_rows.clear();
            finish(result);
        });
}

// A refusal for the wrong model or bad input is logged and shown in a box. Other refusals and a
// busy modem add nothing here, and any other failure gets a log line only.
void SettingsFetch::report(const JobResult &result)
{
    ModemJob::report(result);
    if (result.outcome == JobOutcome::Refused
        && (result.cause == JobCause::WrongModel || result.cause == JobCause::BadInput)) {
        m_modem.eventLog.addEventError(result.job + QStringLiteral(": ") + result.reason);
        m_modem.dialogs.show(Dialogs::Box::Error, result.reason);
    } else if (!result.isDone() && result.cause != JobCause::Busy && result.outcome != JobOutcome::Refused) {
        m_modem.eventLog.addEventError(result.job + QStringLiteral(": the modem's settings could not be read"));
    }
}

} // namespace z7
