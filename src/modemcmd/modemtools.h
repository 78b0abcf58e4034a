#pragma once

#include "link/session.h"

#include <QObject>

namespace z7 {

class Dialogs;
class ModemIdentifier;
class ModemLink;

// The occasional jobs of the "modem tools..." menu. Each takes the modem
// conversation, then makes sure a modem is connected and identified.
class ModemTools : public QObject, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 10;
    static constexpr int aesAnswerWaitMs = 1000;

    ModemTools(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, QObject *parent = nullptr);

    // "Get modem version...": the report to the clipboard and in a box.
    void getModemVersion();
    // "Initial AES Key from clipboard...": sends the key on the clipboard to
    // the modem and empties the clipboard. The key goes nowhere else.
    void initialAesKey();
    bool isSendingAesKey() const { return m_session != nullptr; }
    // "Download modem log file...": hands over to the log download.
    void downloadModemLog();

signals:
    void logDownloadRequested();

private:
    enum class AesStep { Asking, Answers, Done };

    void act() override;
    void timedOut() override { act(); }
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return m_step == AesStep::Done; }
    void keyQuestionAnswered(bool yes);

    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
    ModemSession *m_session = nullptr;
    AesStep m_step = AesStep::Done;
    bool m_keySent = false;
};

} // namespace z7
