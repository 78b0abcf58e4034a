/*
 * Sends an AES key from the clipboard to the modem, and puts the modem's version report on the
 * clipboard and in a box. The key job moves from the open question to waiting for answers to its
 * end. Whatever decides the ending, be it an answer, a time-out or an interruption, only stores
 * the result and sets the last step; act() then cleans up and calls finish(). The version report
 * is made when the version job's finished signal arrives with a done result.
 */
#include "modemcmd/modemtools.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "core/secrets.h"
#include "core/textutil.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"

namespace z7 {

namespace {
const QString aesJob = QStringLiteral("AES KEY");
} // namespace

AesKeyJob::AesKeyJob(JobEntry &entry, QObject *parent)
    : ModemJob(entry, parent)
{
}

bool AesKeyJob::start()
{
    // Checked before the fields are reset, since they still belong to the run that is going on.
    if (refuseWhileRunning())
        return false;
    m_keySent = false;
    m_ending = JobResult();
    return enter(aesJob);
}

// The question is open while the session ticks on: the answer comes
// whenever the operator gives it.
void AesKeyJob::begin()
{
    // Between runs the step rests at Done, where atEnd() is true, so it has to change before the
    // session starts to run this machine.
    m_step = AesStep::Asking;
    session().run(*this, tickMs);
    entry().dialogs().ask(Question::AesKeyReady,
                          QStringLiteral("Please copy the AES key to the clipboard now!\n\rComplete the process?"),
                          [this, running = &session()](bool yes) {
                              // The answer may come after this run has ended or been interrupted,
                              // or while a later one is open. isRunning() has to come first,
                              // because session() dereferences a pointer that is null between
                              // runs.
                              if (isRunning() && &session() == running && m_step == AesStep::Asking)
                                  keyQuestionAnswered(yes);
                          });
}

void AesKeyJob::keyQuestionAnswered(bool yes)
{
    Dialogs &dialogs = entry().dialogs();
    // The clipboard is read only after a yes. A no, a clipboard without text and a key that is
    // empty after trimming all end as Declined, which report() passes over without a box.
    const std::optional<QString> clipboard = yes ? dialogs.clipboardText() : std::nullopt;
    const QString key = clipboard ? trimControls(*clipboard) : QString();
    if (key.isEmpty()) {
        m_ending = ended(JobOutcome::Stopped, JobCause::Declined,
                         yes ? QStringLiteral("the clipboard holds no key") : QStringLiteral("the operator did not go on"));
        m_step = AesStep::Done;
        return;
    }
    // A key with a line break inside would send what follows as a command
    // of its own: it is refused, and nothing is sent.
    const std::optional<QByteArray> bytes = modemBytes(key);
    // Either check refuses the key. The general text is used when only the conversion to modem
    // bytes failed, and past this point the bytes are known to exist.
    if (const QString refusal = aesKeyRefusal(key); !refusal.isEmpty() || !bytes) {
        m_ending = ended(JobOutcome::Refused, JobCause::BadInput, refusal.isEmpty() ? QStringLiteral("the key cannot be sent") : refusal);
        m_step = AesStep::Done;
        return;
    }
    ModemSession &modem = session();
    // Earlier answers are dropped, so that keyAnswered() does not take an old error for a refusal
    // of the key.
    modem.clearAnswers();
    m_sentKey = *bytes;
    for (const QByteArray &frame : {QByteArray(), QByteArray(), QByteArray("ST 0"), "AESKEY " + m_sentKey})
        modem.sendCommand(frame);
    // From here on the modem may hold the key, so an interruption counts as Failed and no longer
    // as Stopped or Refused.
    m_keySent = true;
    dialogs.clearClipboard();
    // Whatever the modem answers to the key stays out of the terminal: its
    // answers to the four frames are collected, read, then forgotten.
    m_step = AesStep::Answers;
    // The limit is counted in ticks: 1000 ms / 10 ms gives 100.
    modem.wait().waitForSettled(modem, aesAnswerWaitMs / tickMs);
}

JobResult AesKeyJob::keyAnswered() const
{
    // Only the key can be refused of the four frames; what the modem says of
    // it never holds the key itself in the result.
    const QByteArray refusal = refusalIn(session().answer());
    if (!refusal.isEmpty()) {
        JobResult result = ended(JobOutcome::Failed, JobCause::ModemRefused, QStringLiteral("the modem refused the key"));
        result.modemText = refusal;
        // An answer that repeats the key "1234" keeps its other words but shows <masked> in that
        // place. The sent key is needed for this, so it is cleared only in the Done step.
        result.modemText.replace(m_sentKey, "<masked>");
        return result;
    }
    return JobResult::done(name());
}

void AesKeyJob::act()
{
    switch (m_step) {
    // Nothing to do on a tick here; the dialog's callback moves the step on.
    case AesStep::Asking:
        return;
    case AesStep::Answers:
        m_ending = keyAnswered();
        m_step = AesStep::Done;
        return;
    case AesStep::Done:
        break;
    }
    // The answers are cleared before finish(), which gives up the session; after it session() may
    // no longer be called.
    session().clearAnswers();
    m_sentKey.fill('\0');
    m_sentKey.clear();
    finish(m_ending);
}

void AesKeyJob::timedOut()
{
    m_ending = ended(JobOutcome::Failed, JobCause::TimeOut,
                     QStringLiteral("the modem did not answer the key within %1 ms").arg(aesAnswerWaitMs));
    m_step = AesStep::Done;
}

void AesKeyJob::interrupted(Interruption why, const QString &reason)
{
    const JobOutcome outcome = m_keySent ? JobOutcome::Failed : JobOutcome::Stopped;
    switch (why) {
    case Interruption::LinkLost:
        // A link lost before the key went out is Refused, which noModemFound() accepts, so the box
        // says that no modem was detected. After the key it is Failed, and report() shows the
        // reason instead.
        m_ending = ended(m_keySent ? JobOutcome::Failed : JobOutcome::Refused, JobCause::LinkLost,
                         m_keySent ? QStringLiteral("the link closed after the key went out; the modem may not have it")
                                   : reason);
        break;
    case Interruption::Overflow: m_ending = ended(outcome, JobCause::TooMuchData, reason); break;
    case Interruption::Stop: m_ending = ended(outcome, JobCause::Interrupted, reason); break;
    }
    m_step = AesStep::Done;
}

void AesKeyJob::report(const JobResult &result)
{
    if (result.isDone()) {
        entry().dialogs().show(Dialogs::Box::Info, QStringLiteral("AES Key initialised."));
        return;
    }
    if (result.cause == JobCause::Declined)
        return;
    // The base shows boxes for a busy modem and a gate without a modem. Those results are Refused
    // and not BadInput, so neither branch below adds a second box. A run stopped by request
    // matches nothing and shows none.
    ModemJob::report(result);
    if (result.cause == JobCause::BadInput) {
        entry().eventLog().addEventError(QStringLiteral("AES KEY: ") + result.reason);
        entry().dialogs().show(Dialogs::Box::Error, result.reason);
    } else if (result.outcome == JobOutcome::Failed) {
        const QString text = QStringLiteral("The AES key was not initialised: %1.").arg(result.reason);
        entry().eventLog().addEventError(QStringLiteral("AES KEY: ") + result.reason);
        entry().dialogs().show(Dialogs::Box::Error, text);
    }
}

ModemTools::ModemTools(JobEntry &entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
    , m_version(entry)
    , m_aesKey(entry)
{
    connect(&m_version, &GateJob::finished, this, &ModemTools::versionChecked);
}

void ModemTools::getModemVersion()
{
    m_version.check(QStringLiteral("MODEM VERSION"));
}

void ModemTools::versionChecked(const JobResult &result)
{
    // A run that was refused or failed leaves the clipboard as it was; the base class has its own
    // boxes for a busy or missing modem.
    if (!result.isDone())
        return;
    const QString report = m_entry.identifier().modemInfoText();
    m_entry.dialogs().textToClipboard(report);
    m_entry.dialogs().show(Dialogs::Box::Info, report + QStringLiteral("\n\r\n\r(Info stored to clipboard!)"));
}

void ModemTools::downloadModemLog()
{
    // The download takes the conversation and passes the gate itself.
    emit logDownloadRequested();
}

} // namespace z7
