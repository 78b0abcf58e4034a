/*
 * Builds the working set for one modem around a single link, record and job entry, and adds the
 * decisions that span several jobs. A successful connect starts an identification, which works on
 * the shared record; the parameters gate runs its own check and then reads the model type from
 * that record. A firmware update is chained behind a backup and goes ahead once that reports done.
 */
#include "modem/modem.h"

#include "core/modeltable.h"
#include "params/description.h"

namespace z7 {

// Members are constructed in the order the header declares them, and later ones take references to
// earlier ones. logFolder() is already called in this list, so m_setup must stay declared before
// m_logDownload.
Modem::Modem(const Setup &setup, const ParameterDescriptions &descriptions, EventLog &eventLog, Dialogs &dialogs,
             QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_descriptions(descriptions)
    , m_eventLog(eventLog)
    , m_dialogs(dialogs)
    , m_link(eventLog, dialogs)
    , m_identifier(m_link, m_record, eventLog, setup.idMask)
    , m_jobs(m_link, m_record, m_identifier, dialogs, eventLog)
    , m_engine(eventLog, dialogs, m_batchProgress)
    , m_gate(m_jobs)
    , m_identify(m_jobs)
    , m_tools(m_jobs)
    , m_logDownload(m_jobs, logFolder())
    , m_firmware(m_jobs)
    , m_exchange(m_table, descriptions, ModemServices(m_jobs, m_engine))
    , m_setFiles(m_table, m_link, m_record, dialogs, eventLog, setup.appDir + QStringLiteral("settings/"), setup.setSeed)
    , m_parameters(m_table, m_exchange, m_setFiles, descriptions, ModemServices(m_jobs, m_engine))
{
    if (setup.trace)
        m_trace = std::make_unique<ConversationTrace>(m_link, logFolder(), eventLog);
    m_parameters.backup().setEnabled(setup.backup);
    m_identify.setQuiet(true);
    // After "con modem" connected the modem is identified, as a job of its own.
    connect(&m_link, &ModemLink::connectAttempted, this, [this] {
        if (m_link.isModemOpen())
            m_identify.check(QStringLiteral("IDENTIFY"));
    });
    connect(&m_tools, &ModemTools::logDownloadRequested, this, [this] { m_logDownload.start(); });
    connect(&m_gate, &GateJob::finished, this, [this](const JobResult &result) {
        // Taken out before it is called, so the callback may ask for access again. Without a
        // pending request the result is dropped.
        const auto done = std::exchange(m_accessDone, nullptr);
        if (!done)
            return;
        if (result.cause == JobCause::Busy) {
            done(ParametersAccess::Busy);
        } else if (!result.isDone()) {
            done(ParametersAccess::NotDetected);
        } else {
            const ModelInfo *model = modelOfType(m_record.bytKvtTyp);
            done(model && model->hasParametersPage ? ParametersAccess::Allowed : ParametersAccess::Unsupported);
        }
    });
}

void Modem::parametersAccess(std::function<void(ParametersAccess)> done)
{
    // Stored before the check, since a busy modem can end the run before check() returns.
    m_accessDone = std::move(done);
    m_gate.check(QStringLiteral("PARAMETERS"));
}

Modem::~Modem()
{
    m_trace.reset();
}

void Modem::updateFirmware(const QString &imageFile)
{
    m_parameters.backUpBeforeFirmwareUpdate([this, imageFile](const JobResult &backup) {
        if (!backup.isDone()) {
            JobResult refused = backup;
            refused.job = QStringLiteral("FIRMWARE UPDATE");
            // A stopped backup stays reported as stopped; another failure becomes a refusal, with
            // the backup's cause kept.
            if (refused.outcome != JobOutcome::Stopped)
                refused.outcome = JobOutcome::Refused;
            refused.reason = QStringLiteral("no backup could be made (%1), so nothing was flashed").arg(backup.reason);
            emit firmwareRefused(refused);
            return;
        }
        m_firmware.startUpdate(imageFile);
    });
}

} // namespace z7
