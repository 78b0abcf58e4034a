#pragma once

#include "link/session.h"
#include "modemcmd/gatejob.h"

#include <QObject>

namespace z7 {

// "Initial AES Key from clipboard...": sends the key on the clipboard to the
// modem and empties the clipboard; the key goes nowhere else. The run is done
// only when the modem has answered the key without an error.
class AesKeyJob : public ModemJob, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 10;
    // How long the modem may take to answer the four frames.
    static constexpr int aesAnswerWaitMs = 1000;

    explicit AesKeyJob(JobEntry &entry, QObject *parent = nullptr);

    bool start();

protected:
    void begin() override;
    void report(const JobResult &result) override;

private:
    enum class AesStep { Asking, Answers, Done };

    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return m_step == AesStep::Done; }
    void keyQuestionAnswered(bool yes);
    JobResult keyAnswered() const;

    AesStep m_step = AesStep::Done;
    bool m_keySent = false;
    QByteArray m_sentKey;   // until the modem's answer has been read
    JobResult m_ending;
};

// The occasional jobs of the "modem tools..." menu.
class ModemTools : public QObject
{
    Q_OBJECT
public:
    explicit ModemTools(JobEntry &entry, QObject *parent = nullptr);

    // "Get modem version...": the report to the clipboard and in a box.
    void getModemVersion();
    // "Initial AES Key from clipboard...".
    void initialAesKey() { m_aesKey.start(); }
    // "Download modem log file...": hands over to the log download.
    void downloadModemLog();

    GateJob &versionJob() { return m_version; }
    AesKeyJob &aesKeyJob() { return m_aesKey; }

signals:
    void logDownloadRequested();

private:
    void versionChecked(const JobResult &result);

    JobEntry &m_entry;
    GateJob m_version;
    AesKeyJob m_aesKey;
};

} // namespace z7
