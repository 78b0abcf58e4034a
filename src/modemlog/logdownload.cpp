#include "modemlog/logdownload.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/fileutil.h"
#include "core/textutil.h"

#include <QFileInfo>

namespace z7 {

namespace {
constexpr char syn = 0x16;
constexpr char ack = 0x06;
constexpr char esc = 0x1B;
const QString job = QStringLiteral("LOG DOWNLOAD");
} // namespace

ModemLogDownload::ModemLogDownload(JobEntry &entry, QString logFolder, QObject *parent)
    : ModemJob(entry, parent)
    , m_dialogs(entry.dialogs())
    , m_eventLog(entry.eventLog())
    , m_logFolder(std::move(logFolder))
{
}

QString ModemLogDownload::statusText(TStateReadLog state)
{
    switch (state) {
    case srlGo: return QStringLiteral("GO!");
    case srlGet: return QStringLiteral("Send GET command...");
    case srlSendHsGo: return QStringLiteral("Send HS sequence...");
    case srlReadGo: return QStringLiteral("Read log begin...");
    case srlReadNextBlock: return QStringLiteral("Read log next block...");
    case srlReadWait: return QStringLiteral("Read log...");
    case srlSave: return QStringLiteral("Save log to file...");
    case srlAbort: return QStringLiteral("ABORT!");
    case srlEnd: break;
    }
    return QStringLiteral("END!");
}

QString ModemLogDownload::proposedFileName(const QDateTime &when, bool partial)
{
    return nowStampText(when) + (partial ? QStringLiteral(" - Modem Logfile (partial).txt") : QStringLiteral(" - Modem Logfile.txt"));
}

void ModemLogDownload::setReadLogState(TStateReadLog state)
{
    stateReadLog = state;
    m_progress.setStatus(statusText(state));
}

bool ModemLogDownload::start()
{
    if (refuseWhileRunning())
        return false;
    m_answerSeen = -1;
    m_quietWaits = 0;
    m_logBytes = 0;
    m_asking = false;
    m_partial = false;
    m_saveError.clear();
    m_log.clear();
    m_ending = JobResult();
    intBlocksPos = intBlocksMax = 0;
    setReadLogState(srlGo);
    // The gate connects a closed link and identifies the modem first.
    if (!enter(job)) {
        setReadLogState(srlEnd);
        return false;
    }
    return true;
}

void ModemLogDownload::begin()
{
    m_ending = JobResult::done(name());
    session().run(*this, tickMs);
}

void ModemLogDownload::endWith(JobOutcome outcome, JobCause cause, const QString &reason)
{
    m_ending.outcome = outcome;
    m_ending.cause = cause;
    m_ending.reason = reason;
}

void ModemLogDownload::interrupted(Interruption why, const QString &reason)
{
    if (stateReadLog == srlEnd)
        return;
    if (stateReadLog == srlSave) {
        // What came is being saved; the link is not needed for that. Only a
        // stop (the program closes) ends the questions.
        if (why == Interruption::Stop) {
            m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes received, not saved").arg(m_log.size()));
            endWith(JobOutcome::Stopped, JobCause::Interrupted, reason);
            savingDone();
        }
        return;
    }
    if (why == Interruption::LinkLost) {
        // A dropped link ends the download at once; nothing can be asked of the modem any more.
        const QString text = QStringLiteral("the link closed after %1 of %2 blocks; nothing was saved")
                                 .arg(blocksReceived())
                                 .arg(intBlocksMax + 1);
        m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: ") + text);
        endWith(JobOutcome::Failed, JobCause::LinkLost, text);
        setReadLogState(srlEnd);
        return;
    }
    m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: ") + reason);
    if (why == Interruption::Stop)
        endWith(JobOutcome::Stopped, JobCause::Interrupted, reason);
    else
        endWith(JobOutcome::Failed, JobCause::TooMuchData, reason);
    m_blocksBeforeAbort = blocksReceived();
    setReadLogState(stateReadLog == srlGo ? srlEnd : srlAbort);
}

// Before the first block a silent modem aborts the download. A block after
// the first that does not come means the modem has sent all it has: the
// blocks received are offered for saving.
void ModemLogDownload::timedOut()
{
    if (stateReadLog == srlReadWait && intBlocksPos > 0) {
        const QString text = QStringLiteral("the modem sent %1 of %2 blocks").arg(intBlocksPos).arg(intBlocksMax + 1);
        if (intBlocksPos == intBlocksMax) {
            m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: ") + text);
        } else {
            m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: ") + text);
            // What came is still offered, named as partial.
            m_partial = true;
            endWith(JobOutcome::Failed, JobCause::TimeOut, text + QStringLiteral(" before it fell silent"));
        }
        m_logBytes = session().answer().size();   // the modem has fallen silent: all it sent is the log
        setReadLogState(srlSave);
        return;
    }
    m_blocksBeforeAbort = blocksReceived();
    endWith(JobOutcome::Failed, JobCause::TimeOut,
            stateReadLog == srlReadWait ? QStringLiteral("no first block from the modem")
                                        : QStringLiteral("no answer from the modem (%1)").arg(statusText(stateReadLog)));
    setReadLogState(srlAbort);
    // The box does not hold the tick up: ESC goes out and the panel hides while it is open.
    m_dialogs.show(Dialogs::Box::Info, QStringLiteral("TimeOut"));
}

void ModemLogDownload::act()
{
    ModemSession &session = ModemJob::session();
    switch (stateReadLog) {
    case srlGo:
        m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: started"));
        m_progress.setCaption(QStringLiteral("Transfer modem log file..."));
        m_progress.setAction(QString());
        m_progress.setPosition(0);
        m_progress.setShown(true);
        session.clearAnswers();
        setReadLogState(srlGet);
        return;
    case srlGet:
        session.clearAnswer();
        session.send("sys log get\r");
        session.wait().waitForText(" exit.");
        setReadLogState(srlSendHsGo);
        return;
    case srlSendHsGo:
        // The rest of the " exit." line may still be on its way, and must not
        // be taken for the block count: SYN goes out once the line has been
        // quiet for a tick.
        if (session.answer().size() != m_answerSeen && ++m_quietWaits < AnswerWait::waitTicks) {
            m_answerSeen = session.answer().size();
            return;
        }
        session.clearAnswer();
        session.send(QByteArray(1, syn));
        session.wait().waitForLength(2);
        setReadLogState(srlReadGo);
        return;
    case srlReadGo: {
        const QByteArray &count = session.answer();
        intBlocksPos = 0;
        intBlocksMax = static_cast<quint8>(count[0]) * 256 + static_cast<quint8>(count[1]);
        m_progress.setMaximum(intBlocksMax);
        session.clearAnswer();
        // A log is as long as the modem announces, beyond the usual limit.
        session.setAnswerLimit(std::max(session.answerLimit(), static_cast<qsizetype>(intBlocksMax + 2) * blockSize));
        setReadLogState(srlReadNextBlock);
        session.setReactOnArrival(true);
        return;
    }
    case srlReadNextBlock:
        // The next ACK goes out only when the block before it is complete, so
        // the log holds exactly the blocks the modem sent.
        session.send(QByteArray(1, ack));
        session.wait().waitForLength(static_cast<qsizetype>(intBlocksPos + 1) * blockSize);
        setReadLogState(srlReadWait);
        return;
    case srlReadWait:
        m_progress.setPosition(intBlocksPos);
        m_progress.setAction(QStringLiteral("%1 / %2").arg(intBlocksMax * blockSize).arg(intBlocksPos * blockSize));
        if (intBlocksPos < intBlocksMax) {
            ++intBlocksPos;
            setReadLogState(srlReadNextBlock);
            act();
        } else {
            m_logBytes = static_cast<qsizetype>(intBlocksPos + 1) * blockSize;   // what comes after the last block is not the log
            setReadLogState(srlSave);
        }
        return;
    case srlSave:
        if (!m_asking)
            askToSave();
        return;
    case srlAbort:
        session.send(QByteArray(1, esc));
        m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: stopped after %1 blocks").arg(m_blocksBeforeAbort));
        setReadLogState(srlEnd);
        return;
    case srlEnd:
        break;
    }
    m_log.clear();
    m_progress.setShown(false);
    finish(m_ending);
}

// The questions are open while the session ticks on: their answers come
// whenever the operator gives them.
void ModemLogDownload::askToSave()
{
    m_asking = true;
    ModemSession &modem = session();
    m_log = modem.answer().left(m_logBytes);
    modem.setReactOnArrival(false);
    modem.clearAnswers();
    m_dialogs.ask(Question::SaveLog, QStringLiteral("Do you want save log file now?"), [this, running = &modem](bool yes) {
        if (!isRunning() || &session() != running)
            return;
        if (!yes) {
            m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes received, not saved").arg(m_log.size()));
            if (m_ending.isDone())
                endWith(JobOutcome::Stopped, JobCause::Declined, QStringLiteral("the log was not saved"));
            savingDone();
            return;
        }
        askForFile({m_logFolder, QStringLiteral("Log File|*.txt"), QStringLiteral(".txt"),
                    proposedFileName(QDateTime::currentDateTime(), m_partial)});
    });
}

void ModemLogDownload::askForFile(const FileDialogRequest &request)
{
    m_dialogs.askSaveFileName(request, [this, request, running = &session()](const QString &name) {
        if (!isRunning() || &session() != running)
            return;
        if (name.isEmpty()) {
            m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes received, not saved").arg(m_log.size()));
            if (!m_saveError.isEmpty())
                endWith(JobOutcome::Failed, JobCause::File, m_saveError);
            else if (m_ending.isDone())
                endWith(JobOutcome::Stopped, JobCause::Declined, QStringLiteral("the log was not saved"));
            savingDone();
            return;
        }
        saveTo(name, request);
    });
}

// A failed write loses nothing: the dialog comes again until the log is
// saved or the operator cancels.
void ModemLogDownload::saveTo(const QString &name, FileDialogRequest request)
{
    try {
        savePrivateBytes(m_log, name);
        m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes saved to %2%3")
                                    .arg(m_log.size())
                                    .arg(name, m_partial ? QStringLiteral(" (partial)") : QString()));
        m_ending.bytesSaved = m_log.size();
        m_ending.file = name;
        m_ending.partial = m_partial;
        savingDone();
    } catch (const FileError &error) {
        m_saveError = error.message();
        m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: ") + error.message());
        m_dialogs.show(Dialogs::Box::Error, error.message());
        const QFileInfo tried(name);
        request.folder = tried.absolutePath();
        request.proposedName = tried.fileName();
        askForFile(request);
    }
}

void ModemLogDownload::savingDone()
{
    m_asking = false;
    setReadLogState(srlEnd);
}

int ModemLogDownload::blocksReceived() const
{
    if (stateReadLog != srlReadNextBlock && stateReadLog != srlReadWait && stateReadLog != srlSave)
        return 0;
    return static_cast<int>(session().answer().size() / blockSize);
}

void ModemLogDownload::report(const JobResult &result)
{
    ModemJob::report(result);
    if (result.noModemFound())
        m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: no modem detected"));
}

} // namespace z7
