#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace z7 {

// How a job on the modem ended.
enum class JobOutcome : quint8 {
    Done,      // it did what it was asked
    Stopped,   // a stop request or the operator's answer ended it
    Failed,    // it began and did not get through: the modem may hold part of it
    Refused    // it ended before anything that changes the modem was sent
};

// Why a job did not end done.
enum class JobCause : quint8 {
    None,
    Busy,           // another job held the modem
    NoModem,        // no known modem answered the gate
    WrongModel,     // the settings or the image are for another model
    BadInput,       // what was to be sent did not pass the check
    LinkLost,       // the link did not open, or it closed
    TimeOut,        // the modem did not answer in time
    ModemRefused,   // the modem answered with an error
    BadAnswer,      // the modem answered something that is not the answer
    TooMuchData,    // the modem sent more than the job may hold
    File,           // a file could not be read or written
    Interrupted,    // a stop request: the operator, a signal, the program closing
    Declined        // a question was answered so that the job does not go on
};

// What one run of a job ended with: the event log's last line, the box, the
// command line's exit code and its JSON are all made from this.
struct JobResult
{
    QString job;                   // as the event log names it, "WRITE PARAMETERS"
    JobOutcome outcome = JobOutcome::Done;
    JobCause cause = JobCause::None;
    QString reason;                // why it did not end done, in words; empty when done
    QByteArray modemText;          // the modem's own answer that decided it, when it refused

    int valuesRead = 0;
    int valuesWritten = 0;         // settings the modem took
    QStringList refusedValues;     // the settings the modem refused, each "COMMAND VALUE"
    bool stored = false;           // the modem took SAP
    qint64 bytesSaved = 0;
    QString file;                  // the file the job wrote
    bool partial = false;          // the file holds only part of what the modem announced
    qint64 sectorsFlashed = 0;
    qint64 sectors = 0;

    bool isDone() const { return outcome == JobOutcome::Done; }
    // The gate found no modem to talk to: none answered, none known, or no link.
    bool noModemFound() const
    {
        return outcome == JobOutcome::Refused
               && (cause == JobCause::NoModem || cause == JobCause::LinkLost || cause == JobCause::TimeOut);
    }

    static JobResult done(const QString &job);
    static JobResult ended(const QString &job, JobOutcome outcome, JobCause cause, const QString &reason);
};

// Why a job may not go on, as a check before anything is sent finds it;
// cause None when it may.
struct Refusal
{
    JobCause cause = JobCause::None;
    QString text;

    bool refuses() const { return cause != JobCause::None; }
};

// "done", "stopped", "failed", "refused".
QString outcomeWord(JobOutcome outcome);
// "busy", "no modem", "link lost", ...; empty for None.
QString causeWord(JobCause cause);

} // namespace z7
