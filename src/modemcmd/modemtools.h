#pragma once

#include <QObject>

namespace z7 {

class ConversationScope;
class Dialogs;
class ModemIdentifier;
class ModemLink;

// The occasional jobs of the "modem tools..." menu. Each takes the modem
// conversation, then makes sure a modem is connected and identified.
class ModemTools : public QObject
{
    Q_OBJECT
public:
    static constexpr int aesAnswerWaitMs = 1000;

    ModemTools(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, QObject *parent = nullptr);

    // "Get modem version...": the report to the clipboard and in a box.
    void getModemVersion();
    // "Initial AES Key from clipboard...": sends the key on the clipboard to
    // the modem and empties the clipboard. The key goes nowhere else.
    void initialAesKey();
    // "Download modem log file...": hands over to the log download.
    void downloadModemLog();

signals:
    void logDownloadRequested();

private:
    bool passGate(const ConversationScope &job);

    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
};

} // namespace z7
