/*
 * Runs one firmware update as a state machine over the modem conversation. startUpdate() clears
 * what the last run left and enters the job; begin() then checks the image and starts the session
 * that drives act(). act() handles the current state and moves on, while the date questions and
 * the sector transfer hand back steps that follow() turns into states. A time-out, an interruption
 * or a refused image is noted in m_failure, m_cause and m_abortReason. endUpdate() builds the
 * job's result from these, and report() turns the end into the event line, the box and the page's
 * result.
 */
#include "firmware/firmwareupdate.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "firmware/flashinfo.h"
#include "firmware/loadertext.h"
#include "link/modemlink.h"

#include <algorithm>

namespace z7 {

namespace {
using loader::ack;
using loader::nak;
using loader::secondsText;
using Next = UpdateStep::Next;

const QString job = QStringLiteral("FIRMWARE UPDATE");
} // namespace

// m_dates and m_transfer are built from m_dialogs, m_eventLog and m_progress. Members are
// constructed in the order the class declares them, so those three have to stay declared above the
// two parts.
FirmwareUpdate::FirmwareUpdate(JobEntry &entry, QObject *parent)
    : ModemJob(entry, parent)
    , m_dialogs(entry.dialogs())
    , m_eventLog(entry.eventLog())
    , m_record(entry.record())
    , m_dates(m_dialogs, m_eventLog)
    , m_transfer(m_progress, tickMs)
{
}

FirmwareUpdate::~FirmwareUpdate() = default;

QString FirmwareUpdate::statusText(TStateFirmUpd state)
{
    switch (state) {
    case sufGo: return QStringLiteral("UPDATE: GO");
    case sufUpdCmd: return QStringLiteral("UPDATE: Update comand send...");
    case sufUpdAckTx: return QStringLiteral("UPDATE: Update ACK send...");
    case sufReadFlashInfo: return QStringLiteral("UPDATE: Read flach info...");
    case sufChkDate: return QStringLiteral("UPDATE: Check date info...");
    case sufIniFileTrans: return QStringLiteral("UPDATE: Initialize file transfer...");
    case sufAckFileTrans: return QStringLiteral("UPDATE: ACK file transfer...");
    case sufAbort: return QStringLiteral("UPDATE: ABORT");
    case sufEnd: break;
    }
    return QStringLiteral("UPDATE: END");
}

// Changing the state sends nothing by itself; the work of the new state is done when act() next
// runs.
void FirmwareUpdate::setFirmUpdState(TStateFirmUpd state)
{
    stateFirmUpd = state;
    m_progress.setStatus(statusText(state));
}

bool FirmwareUpdate::startUpdate(const QString &imageFile, Run run)
{
    // Also a second press while an update runs: nothing is sent, and what
    // the page shows of the running one stays.
    if (refuseWhileRunning())
        return false;
    // With the conversation taken, enter() is called before any field is cleared, so the result of
    // the last update stays on the page. report() leaves it alone too when the cause is Busy.
    if (entry().link().conversation().isBusy())
        return enter(job);
    m_imageFile = imageFile;
    m_run = run;
    m_abortReason.clear();
    m_failure = UpdateOutcome::None;
    m_cause = JobCause::None;
    // Waiting together with no failure is how report() recognises a run that ended before begin()
    // was reached.
    m_gate = Gate::Waiting;
    m_dates.reset();
    m_transfer.reset();
    intFirmFileSectors = 0;
    m_result = UpdateResult();
    m_imageInfo.clear();
    m_flashInfo.clear();
    // The signals follow the clearing, so a page that reads the getters in its slot finds outcome
    // None and empty texts.
    emit resultChanged();
    emit infoChanged();
    return enter(job);
}

// The gate has passed: the image is checked against the modem before the
// loader is started.
void FirmwareUpdate::begin()
{
    // The session is not running yet, so a refused image ends the job directly, with nothing sent
    // to the modem. checkFirmFile() has noted the failure by then.
    if (!checkFirmFile(m_imageFile)) {
        endUpdate();
        return;
    }
    m_gate = Gate::Passed;
    // The state has to leave sufEnd before the session runs: atEnd() is true for sufEnd, which is
    // both the initial value and what a finished update leaves behind.
    setFirmUpdState(sufGo);
    session().run(*this, tickMs);
}

// On success the image stays open for the transfer and report() closes it. On failure the box is
// shown here, and Gate::Refused keeps reportResult() from showing a second one.
bool FirmwareUpdate::checkFirmFile(const QString &fileName)
{
    const FirmwareImage::Check check = m_image.open(fileName, m_record.astrFlashFileExt);
    if (check != FirmwareImage::Check::Ok) {
        m_dialogs.show(Dialogs::Box::Error, FirmwareImage::errorText(check, fileName));
        m_gate = Gate::Refused;
        fail(UpdateOutcome::FileError, FirmwareImage::reasonText(check, fileName, m_record.astrFlashFileExt));
        return false;
    }
    intFirmFileSize = m_image.size();
    tdtFile = m_image.date();
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: %1 (%2 bytes, dated %3) into the %4")
                                .arg(fileName)
                                .arg(intFirmFileSize)
                                .arg(shortDateText(tdtFile), fromModem(m_record.astrKvtTyp)));
    m_imageInfo = QStringLiteral("Image: %1 bytes, dated %2").arg(intFirmFileSize).arg(shortDateText(tdtFile));
    emit infoChanged();
    return true;
}

void FirmwareUpdate::fail(UpdateOutcome outcome, const QString &reason, JobCause cause)
{
    m_failure = outcome;
    m_cause = cause;
    m_abortReason = reason;
}

// The failure is noted first, then act() sends the NAK for sufAbort and goes on to sufEnd.
void FirmwareUpdate::abortWith(UpdateOutcome outcome, const QString &reason, JobCause cause)
{
    fail(outcome, reason, cause);
    setFirmUpdState(sufAbort);
}

void FirmwareUpdate::interrupted(Interruption why, const QString &reason)
{
    switch (why) {
    case Interruption::LinkLost: fail(UpdateOutcome::LinkError, reason); break;
    case Interruption::Overflow: fail(UpdateOutcome::Failed, reason, JobCause::TooMuchData); break;
    case Interruption::Stop: fail(UpdateOutcome::Stopped, reason); break;
    }
    m_dates.reset();
    m_transfer.halt();
    // After a lost link nothing can be asked of the modem any more: straight
    // to the end path. Otherwise the loader is told with a NAK.
    const bool loaderListens = stateFirmUpd != sufGo && stateFirmUpd != sufUpdCmd && stateFirmUpd != sufEnd;
    // sufGo and sufUpdCmd end without a NAK because UPDATE goes out only when act() handles
    // sufUpdCmd. A stop in sufUpdAckTx, with UPDATE already sent, goes through sufAbort instead.
    setFirmUpdState(why != Interruption::LinkLost && loaderListens ? sufAbort : sufEnd);
}

void FirmwareUpdate::timedOut()
{
    QString reason;
    // act() sets the next state right after sending, so the state names the answer being waited
    // for. A time-out in sufUpdAckTx therefore means that UPDATE was not answered, not that the
    // ACK was.
    switch (stateFirmUpd) {
    case sufUpdAckTx: reason = QStringLiteral("no answer to the update command"); break;
    case sufReadFlashInfo: reason = QStringLiteral("no flash information from the modem"); break;
    case sufChkDate: reason = QStringLiteral("no prompt from the modem after its loader was ended"); break;
    default:
        reason = m_transfer.sectorsDone() == 0 ? QStringLiteral("no ACK to the sector count")
                                               : QStringLiteral("no ACK to sector %1").arg(m_transfer.sectorsDone());
    }
    m_dates.reset();
    m_transfer.halt();
    abortWith(UpdateOutcome::TimedOut, reason);
    // The box does not hold the tick up: NAK goes out and the update ends while it is open.
    m_dialogs.show(Dialogs::Box::Info, QStringLiteral("TimeOut"));
}

// A case that talks to the loader sends its message, sets the wait and then enters the state that
// deals with the answer. A new case has to set its wait before it changes the state.
void FirmwareUpdate::act()
{
    ModemSession &session = ModemJob::session();
    switch (stateFirmUpd) {
    case sufGo:
        session.clearAnswers();
        setFirmUpdState(sufUpdCmd);
        return;
    case sufUpdCmd:
        session.clearAnswer();
        session.send("UPDATE\r");
        session.wait().waitForText(" exit.");
        setFirmUpdState(sufUpdAckTx);
        return;
    case sufUpdAckTx:
        session.clearAnswer();
        session.send(QByteArray(1, ack));
        m_loaderSilenceStart = session.nowMs();
        // Reset here and not in startUpdate(), because a StartLoader step leads through this state
        // again within the same update.
        m_flashRead = FlashRead::Awaited;
        session.wait().waitForLength(6);
        setFirmUpdState(sufReadFlashInfo);
        return;
    case sufReadFlashInfo:
        readFlashInfo();
        return;
    case sufChkDate:
        follow(m_dates.act(session, dateFacts()));
        return;
    case sufIniFileTrans:
        // The sector size and the sector count are handed over here, so both must be settled
        // before a step asks for StartTransfer.
        follow(m_transfer.start(session, m_image, m_record.intFlashSectSize, intFirmFileSectors));
        return;
    case sufAckFileTrans:
        follow(m_transfer.sendNextSector());
        return;
    case sufAbort:
        // No answer to the NAK is awaited; sufEnd follows directly.
        session.send(QByteArray(1, nak));
        setFirmUpdState(sufEnd);
        return;
    case sufEnd:
        break;
    }
    endUpdate();
}

// A part's word on what comes next.
void FirmwareUpdate::follow(const UpdateStep &step)
{
    // StartLoader goes back to sufUpdCmd, so UPDATE is sent afresh and the flash information is
    // read again before the update goes on.
    switch (step.next) {
    case Next::Stay: return;
    case Next::AskAboutDates: setFirmUpdState(sufChkDate); return;
    case Next::StartLoader: setFirmUpdState(sufUpdCmd); return;
    case Next::StartTransfer: setFirmUpdState(sufIniFileTrans); return;
    case Next::AwaitAck: setFirmUpdState(sufAckFileTrans); return;
    case Next::End: setFirmUpdState(sufEnd); return;
    // Only the operator's answer to a date question stops an update from a part.
    case Next::Abort:
        abortWith(step.outcome, step.reason, step.outcome == UpdateOutcome::Stopped ? JobCause::Declined : JobCause::None);
        return;
    }
}

QString FirmwareUpdate::howFar() const
{
    // Before the transfer starts there is no start time to measure from. Later, halt() has usually
    // been called before this text is made, so the sector transfer has to keep its counts and
    // start time across halt().
    if (m_transfer.state() == SectorTransfer::State::NotStarted)
        return QStringLiteral("before the first sector");
    const qint64 ms = entry().link().clock().nowMs() - m_transfer.startMs();
    return QStringLiteral("after %1 of %2 bytes, sector %3 of %4, in %5 s")
        .arg(m_transfer.bytesDone())
        .arg(intFirmFileSize)
        .arg(m_transfer.sectorsDone())
        .arg(intFirmFileSectors)
        .arg(secondsText(ms));
}

void FirmwareUpdate::endUpdate()
{
    // The result is worked out before finish() is entered, while the parts still stand as the run
    // left them.
    finish(jobResult());
}

// The result, in the event log and in a box (a refusal before the loader
// started has had its box already).
void FirmwareUpdate::reportResult()
{
    UpdateResult result;
    result.bytes = intFirmFileSize;
    result.bytesDone = m_transfer.bytesDone();
    result.sectors = intFirmFileSectors;
    result.sectorsDone = m_transfer.sectorsDone();
    // A run that only compares dates ends with an event line and the page's result, but no box.
    if (m_failure == UpdateOutcome::None && m_run == Run::CheckDates) {
        result.outcome = UpdateOutcome::Done;
        result.details = QStringLiteral("The image is dated %1, the flash %2; none of the image was sent.")
                             .arg(shortDateText(tdtFile),
                                  knownFlashDate() ? shortDateText(tdtFlash) : QStringLiteral("at no known date"));
        m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: dates compared: ") + result.details);
        m_result = result;
        return;
    }
    if (m_failure == UpdateOutcome::None) {
        // At least 1 ms is taken, as the rate below divides by it. For example, 1000 bytes in 250
        // ms give 1000 * 1000 / 250 = 4000 bytes/s.
        const qint64 ms = std::max<qint64>(1, entry().link().clock().nowMs() - m_transfer.startMs());
        result.outcome = UpdateOutcome::Done;
        result.details = QStringLiteral("%1 bytes in %2 sectors of %3 bytes written in %4 s (%5 bytes/s)")
                             .arg(m_transfer.bytesDone())
                             .arg(m_transfer.sectorsDone())
                             .arg(m_transfer.sectorSize())
                             .arg(secondsText(ms))
                             .arg(m_transfer.bytesDone() * 1000 / ms);
        m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: done: ") + result.details);
    } else {
        result.outcome = m_failure;
        const QString where = m_gate == Gate::Passed ? howFar() : QString();
        QString reason = m_abortReason;
        // An empty reason has no first character to raise. Only this copy is capitalised; the
        // event line uses m_abortReason as it was noted.
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        result.details = where.isEmpty() ? reason + u'.' : QStringLiteral("%1 (%2).").arg(reason, where);
        // One finished sector is enough to call the flash incomplete; at 0 it is reported as
        // unchanged.
        result.meaning = QLatin1String(m_transfer.sectorsDone() > 0 ? UpdateResult::incompleteFlash
                                                                     : UpdateResult::flashUnchanged);
        const QString verb = m_failure == UpdateOutcome::Stopped ? QStringLiteral("stopped") : QStringLiteral("failed");
        m_eventLog.addEventError(QStringLiteral("FIRMWARE UPDATE: %1 %2: %3. %4")
                                     .arg(verb, where.isEmpty() ? QStringLiteral("before the loader started") : where,
                                          m_abortReason, result.meaning));
    }
    // Stored ahead of the return below, so a refused run reaches the page as well, just without a
    // box.
    m_result = result;
    if (m_gate == Gate::Refused)
        return;
    m_dialogs.show(result.kind() == UpdateResult::Kind::Failed ? Dialogs::Box::Error : Dialogs::Box::Info,
                   result.text(QStringLiteral("\n\r")));
}

std::optional<QDate> FirmwareUpdate::knownFlashDate() const
{
    if (tdtFlash == zeroDate() || m_record.astrFlashTimeStamp.contains(flashUnknown))
        return std::nullopt;
    return tdtFlash;
}

// The same end as the job's result: what the command line's exit code and
// the modem object's views are made from.
JobResult FirmwareUpdate::jobResult() const
{
    JobResult result = JobResult::done(name());
    result.sectors = intFirmFileSectors;
    result.sectorsFlashed = m_transfer.sectorsDone();
    if (m_failure == UpdateOutcome::None)
        return result;
    const bool passed = m_gate == Gate::Passed;
    JobCause cause = m_cause;
    // Refused, Stopped and Failed keep a cause that was noted earlier and fill in a general one
    // otherwise. FileError, LinkError and TimedOut set their own cause whatever was noted.
    switch (m_failure) {
    case UpdateOutcome::Refused:
        result.outcome = JobOutcome::Refused;
        if (cause == JobCause::None)
            cause = JobCause::BadInput;
        break;
    case UpdateOutcome::FileError:
        // An image refused at the check, with 0 sectors done, counts as Refused. A file error
        // after 5 sectors counts as Failed, since the flash has been touched.
        result.outcome = m_transfer.sectorsDone() > 0 ? JobOutcome::Failed : JobOutcome::Refused;
        cause = JobCause::File;
        break;
    case UpdateOutcome::Stopped:
        result.outcome = JobOutcome::Stopped;
        if (cause == JobCause::None)
            cause = JobCause::Interrupted;
        break;
    case UpdateOutcome::LinkError:
        // A link lost before the image check passed means the update did not start, hence Refused.
        result.outcome = passed ? JobOutcome::Failed : JobOutcome::Refused;
        cause = JobCause::LinkLost;
        break;
    case UpdateOutcome::TimedOut:
        result.outcome = JobOutcome::Failed;
        cause = JobCause::TimeOut;
        break;
    case UpdateOutcome::Failed:
    case UpdateOutcome::Done:
    case UpdateOutcome::None:
        result.outcome = JobOutcome::Failed;
        if (cause == JobCause::None)
            cause = JobCause::BadAnswer;
        break;
    }
    result.cause = cause;
    const QString where = passed ? howFar() : QString();
    result.reason = where.isEmpty() ? m_abortReason : QStringLiteral("%1 (%2)").arg(m_abortReason, where);
    return result;
}

// The views of the end: the event line, the box and the page's result. A
// run whose gate did not pass ends here too.
void FirmwareUpdate::report(const JobResult &result)
{
    if (result.cause == JobCause::Busy) {
        ModemJob::report(result);
        return;
    }
    if (m_gate == Gate::Waiting && m_failure == UpdateOutcome::None && !result.isDone()) {
        // The gate did not pass: its box says so.
        ModemJob::report(result);
        // ModemJob::report() has dealt with the operator, so Refused suppresses the box in
        // reportResult(). The event line is still written, with "before the loader started" as the
        // place.
        m_gate = Gate::Refused;
        fail(result.cause == JobCause::Interrupted ? UpdateOutcome::Stopped
             : result.cause == JobCause::LinkLost  ? UpdateOutcome::LinkError
                                                   : UpdateOutcome::Refused,
             QStringLiteral("the modem was not detected"), result.cause);
    }
    // Cleaned up here because the ends that get past the Busy check meet at this point, whether
    // the run succeeded, failed or did not pass the gate.
    m_image.close();
    m_transfer.halt();
    m_dates.reset();
    reportResult();
    // Emitted last, once m_result holds the finished outcome that the page will read.
    emit resultChanged();
}

} // namespace z7
